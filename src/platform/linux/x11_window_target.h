#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "base/expected.h"

namespace velmora::platform {

// The window an X11 target draws into.
struct X11WindowRequest {
    enum class Kind {
        Foreign,  // a window someone else made and mapped (a screen saver's, a preview's)
        Root,     // the screen's root window
        Own,      // an ordinary top-level window of our own, for trying things out
    };
    Kind kind = Kind::Own;
    unsigned long windowId = 0;  // Kind::Foreign
    int32_t width = 640;         // Kind::Own: the first size
    int32_t height = 480;
    std::string title = "Velmora";  // Kind::Own, UTF-8
};

// What HandleEvents saw since the previous call.
enum class X11WindowEvents {
    Unchanged,
    Resized,  // Width(), Height(), Pixels() and Pitch() have changed
    Closed,   // the window was destroyed, or our own window was closed by the user
};

// Frames for one X window. The frame buffer always has the window's size and holds 0x00RRGGBB
// pixels; Present converts them when the window's visual stores pixels another way (16-bit,
// packed 24-bit, other channel orders) and sends them with shared memory when the server
// offers it. A window that belongs to someone else is only drawn into: it is never mapped,
// moved or resized from here, and only its structure events are watched.
class X11WindowTarget {
  public:
    // Connects to `displayName` (empty: $DISPLAY) and takes the requested window; the reason
    // when the display or the window cannot be used.
    static base::Expected<std::unique_ptr<X11WindowTarget>> Open(const std::string& displayName,
                                                                 const X11WindowRequest& request);
    ~X11WindowTarget();
    X11WindowTarget(const X11WindowTarget&) = delete;
    X11WindowTarget& operator=(const X11WindowTarget&) = delete;

    unsigned long WindowId() const;
    int32_t Width() const;
    int32_t Height() const;
    int32_t Depth() const;
    bool UsesSharedMemory() const;

    // The frame buffer of the window's size; valid until the next Resized.
    uint32_t* Pixels();
    int32_t Pitch() const;  // bytes from one row to the next

    // Reads every pending event; a run of resizes gives one new buffer of the last size.
    X11WindowEvents HandleEvents();
    // Waits until an event arrives, `milliseconds` pass or a signal interrupts the wait.
    void WaitForEvents(int32_t milliseconds);
    // Sends the whole frame buffer to the window and waits until the server has taken it.
    // False when the window is gone.
    bool Present();

  private:
    struct State;
    explicit X11WindowTarget(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

}  // namespace velmora::platform
