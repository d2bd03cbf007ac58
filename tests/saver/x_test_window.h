#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A plain X window for the screen saver tests, made on $DISPLAY the way a saver daemon makes
// the window it hands to a screen saver: created and mapped by someone else.
class XTestWindow {
  public:
    // With `withAlpha` the window has a 32-bit visual with an alpha channel, as compositing
    // clients make them (none when the server offers no such visual: Ok() is false then).
    XTestWindow(int width, int height, bool withAlpha = false);
    ~XTestWindow();
    XTestWindow(const XTestWindow&) = delete;
    XTestWindow& operator=(const XTestWindow&) = delete;

    bool Ok() const { return window_ != 0; }
    unsigned long Id() const { return window_; }
    // "0x..." as a saver daemon writes it.
    std::string HexId() const;

    void Resize(int width, int height);
    // Back to the window's own white background.
    void Clear();
    void Destroy();

    // The window's pixels as 0x00RRGGBB, read back from the server.
    struct Grab {
        int width = 0;
        int height = 0;
        std::vector<uint32_t> pixels;
        uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
    };
    Grab Read() const { return ReadWindow(window_); }
    // Another client's window on the same display.
    Grab ReadWindow(unsigned long window) const;
    // A top-level window of another client by its name; 0 when there is none.
    unsigned long FindWindowNamed(const std::string& name) const;
    int ScreenWidth() const;
    int ScreenHeight() const;

    // The pixel value as the server stores it, all bits.
    unsigned long RawPixel(int x, int y) const;

    // True when the server offers shared memory images.
    bool ServerHasSharedMemory() const;
    int Depth() const;

  private:
    struct _XDisplay* display_ = nullptr;
    unsigned long window_ = 0;
};

// Colours a 16-bit visual keeps exactly are used by the tests; this rounds any colour the way
// such a visual stores it, so one expectation serves every depth.
uint32_t AsStoredAtDepth(uint32_t colour, int depth);
