/*
 * Shows 32-bit frames in an X window, through a shared memory segment where possible and over the
 * connection otherwise. Open connects, picks or creates the window and has State build an image of
 * its size; the caller then fills Pixels, calls Present and reads resizes from HandleEvents, which
 * rebuilds the image. Pixels is the image itself when the window's format matches, else a staging
 * buffer that Convert translates inside Present. X errors arrive late, so requests are checked by
 * a round trip that collects what the process-wide handler recorded.
 */
#include "platform/linux/x11_window_target.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstdio>
#include <vector>

namespace velmora::platform {

namespace {

// Xlib reports protocol errors to one process-wide handler, and the default one ends the
// process. A window of someone else's can vanish at any moment (the screen saver is dismissed),
// so errors are recorded here and read back after a round trip instead.
std::atomic<int> recordedError{0};

// Each error overwrites the one before, so the value read back is the latest since the last
// exchange. Xlib ignores the return value.
int RecordError(Display*, XErrorEvent* event) {
    recordedError.store(event->error_code);
    return 0;
}

// The static's initialiser runs once per process, however many targets are opened.
void InstallErrorHandler() {
    static const bool installed = [] {
        XSetErrorHandler(RecordError);
        return true;
    }();
    (void)installed;
}

// Waits for the server to handle everything sent so far; the first error it reported, or 0.
int SyncAndTakeError(Display* display) {
    // XSync returns only after the replies and errors for earlier requests have been processed, so
    // RecordError has run by the time the value is taken. Taking it resets it to 0 for the next
    // check.
    XSync(display, False);
    return recordedError.exchange(0);
}

// One channel of a true-colour visual: the value of each 8-bit level, already in place.
std::array<uint32_t, 256> ChannelTable(unsigned long mask) {
    std::array<uint32_t, 256> table{};
    // countr_zero of 0 would give the full width of the type, which is not a valid shift below.
    if (mask == 0) {
        return table;
    }
    // A mask of 0xF800 gives shift 11 and 5 bits.
    const int shift = std::countr_zero(mask);
    const int bits = std::popcount(mask);
    for (uint32_t level = 0; level < 256; ++level) {
        uint32_t scaled;
        if (bits >= 16) {
            // Kept apart from the next case because its right shift, 16 - bits, would turn
            // negative above 16 bits.
            scaled = level << (bits - 8);
        } else if (bits > 8) {
            // The top bits of the level are repeated at the bottom so that full stays full: with
            // 10 bits, 255 becomes 1020 | 3 = 1023.
            scaled = (level << (bits - 8)) | (level >> (16 - bits));
        } else {
            // Low bits are dropped: with 5 bits, 255 becomes 31, which a shift of 11 places at
            // 0xF800.
            scaled = level >> (8 - bits);
        }
        table[level] = static_cast<uint32_t>((static_cast<unsigned long>(scaled) << shift) & mask);
    }
    return table;
}

bool HostIsLittleEndian() {
    return std::endian::native == std::endian::little;
}

}  // namespace

// Owns the connection and all that was made on it. Open fills it step by step and may give up
// after any step, so the destructor has to cope with members still at their defaults.
struct X11WindowTarget::State {
    Display* display = nullptr;
    Window window = 0;
    // True only while there is a window of ours left to destroy; cleared once it is gone, so the
    // destructor does not destroy it again.
    bool ownWindow = false;
    Atom deleteWindow = 0;
    Visual* visual = nullptr;
    int depth = 0;
    GC gc = nullptr;
    int32_t width = 0;
    int32_t height = 0;

    // The server has the extension and has not yet refused a segment; `shmAttached` tells whether
    // the current image really uses one.
    bool shmUsable = false;
    XShmSegmentInfo shm{};
    bool shmAttached = false;
    XImage* image = nullptr;
    std::vector<char> plainData;  // the image's bytes when shared memory is not used

    // When the image stores pixels as 0x00RRGGBB words in host order, the frame buffer is the
    // image itself; otherwise frames are composed in `staging` and converted on the way out.
    bool native = false;
    bool wordOrder = false;  // 0x00RRGGBB words in host order, apart from `opaque`
    uint32_t opaque = 0;     // bits set in every pixel
    std::vector<uint32_t> staging;
    std::array<uint32_t, 256> red{}, green{}, blue{};

    // The image goes first because detaching its segment needs the connection, which is closed
    // last.
    ~State() {
        DestroyImage();
        if (display == nullptr) {
            return;
        }
        if (gc != nullptr) {
            XFreeGC(display, gc);
        }
        if (ownWindow && window != 0) {
            XDestroyWindow(display, window);
        }
        XCloseDisplay(display);
    }

    void DestroyImage() {
        if (image == nullptr) {
            return;
        }
        if (shmAttached) {
            XShmDetach(display, &shm);
            // Waits until the server has handled the detach before the memory is unmapped here,
            // and drops any error from it.
            SyncAndTakeError(display);
            shmdt(shm.shmaddr);
            shmAttached = false;
        }
        image->data = nullptr;  // the bytes are not Xlib's to free
        XDestroyImage(image);
        image = nullptr;
        plainData.clear();
    }

    // Leaves `image` set only on success; on each failure the segment and the image are released
    // again so that CreateImage can fall back to CreatePlainImage.
    bool CreateSharedImage() {
        image = XShmCreateImage(display, visual, static_cast<unsigned>(depth), ZPixmap, nullptr,
                                &shm, static_cast<unsigned>(width), static_cast<unsigned>(height));
        if (image == nullptr) {
            return false;
        }
        // The row length comes from Xlib, as rows may be padded beyond width times pixel size.
        const size_t size = static_cast<size_t>(image->bytes_per_line) * image->height;
        shm.shmid = shmget(IPC_PRIVATE, size, IPC_CREAT | 0600);
        if (shm.shmid >= 0) {
            void* address = shmat(shm.shmid, nullptr, 0);
            if (address != reinterpret_cast<void*>(-1)) {
                shm.shmaddr = image->data = static_cast<char*>(address);
                shm.readOnly = False;
                // Clears errors of earlier requests, so that the check after XShmAttach speaks of
                // the attach alone. A refusal comes back as an X error and not through the return
                // value.
                SyncAndTakeError(display);
                XShmAttach(display, &shm);
                const bool attached = SyncAndTakeError(display) == 0;
                // Marked for removal now, so the segment goes away with the last user even if
                // this process is killed.
                shmctl(shm.shmid, IPC_RMID, nullptr);
                if (attached) {
                    shmAttached = true;
                    return true;
                }
                shmdt(address);
            } else {
                shmctl(shm.shmid, IPC_RMID, nullptr);
            }
        }
        image->data = nullptr;
        XDestroyImage(image);
        image = nullptr;
        return false;
    }

    bool CreatePlainImage() {
        // With a pad of 32 and a row length of 0, Xlib works out rows rounded up to 4 bytes: 3
        // pixels of 16 bits take 8 bytes, not 6.
        image = XCreateImage(display, visual, static_cast<unsigned>(depth), ZPixmap, 0, nullptr,
                             static_cast<unsigned>(width), static_cast<unsigned>(height), 32, 0);
        if (image == nullptr) {
            return false;
        }
        plainData.assign(static_cast<size_t>(image->bytes_per_line) * image->height, 0);
        image->data = plainData.data();
        return true;
    }

    // Rebuilds the image for the current `width` and `height` and decides how pixels travel.
    // Earlier results of Pixels and Pitch are invalid afterwards.
    bool CreateImage() {
        DestroyImage();
        // A server on another machine (or one that refuses the segment) cannot share memory;
        // it is not tried again after the first refusal.
        if (shmUsable && !CreateSharedImage()) {
            shmUsable = false;
        }
        if (image == nullptr && !CreatePlainImage()) {
            return false;
        }
        if (shmAttached) {
            std::fill_n(image->data, static_cast<size_t>(image->bytes_per_line) * image->height, 0);
        }
        const int hostOrder = HostIsLittleEndian() ? LSBFirst : MSBFirst;
        // A visual with more bits than its colours (32-bit windows with alpha) shows through
        // under a compositor unless those bits are all set.
        const unsigned long colours = image->red_mask | image->green_mask | image->blue_mask;
        // Depth 32 is handled apart because shifting a 32-bit long by 32 is undefined. Depth 24
        // with 8-bit colours leaves `opaque` at 0; depth 32 with the same colours gives
        // 0xFF000000.
        const unsigned long depthBits = depth >= 32 ? 0xFFFFFFFFul : (1ul << depth) - 1;
        opaque = static_cast<uint32_t>(depthBits & ~colours);
        wordOrder = image->bits_per_pixel == 32 && image->red_mask == 0xFF0000 &&
                    image->green_mask == 0xFF00 && image->blue_mask == 0xFF &&
                    image->byte_order == hostOrder;
        // Extra bits rule out drawing straight into the image, since the caller writes 0x00RRGGBB
        // and something must still set them.
        native = wordOrder && opaque == 0;
        if (native) {
            staging.clear();
        } else {
            staging.assign(static_cast<size_t>(width) * height, 0);
            red = ChannelTable(image->red_mask);
            green = ChannelTable(image->green_mask);
            blue = ChannelTable(image->blue_mask);
        }
        return true;
    }

    // Copies `staging` into the image, row by row because the two may have different row lengths.
    // Needed only when `native` is false.
    void Convert() {
        if (wordOrder) {
            for (int32_t y = 0; y < height; ++y) {
                const uint32_t* in = staging.data() + static_cast<size_t>(y) * width;
                auto* out = reinterpret_cast<uint32_t*>(image->data + static_cast<size_t>(y) *
                                                                          image->bytes_per_line);
                for (int32_t x = 0; x < width; ++x) {
                    out[x] = in[x] | opaque;
                }
            }
            return;
        }
        const int bytes = image->bits_per_pixel / 8;
        const bool lsbFirst = image->byte_order == LSBFirst;
        for (int32_t y = 0; y < height; ++y) {
            const uint32_t* in = staging.data() + static_cast<size_t>(y) * width;
            auto* out = reinterpret_cast<uint8_t*>(image->data) +
                        static_cast<size_t>(y) * image->bytes_per_line;
            for (int32_t x = 0; x < width; ++x) {
                const uint32_t p = in[x];
                // In a 5-6-5 visual 0xFF8000 becomes 0xF800 | 0x0400 | 0 = 0xFC00.
                const uint32_t v =
                    red[(p >> 16) & 0xFF] | green[(p >> 8) & 0xFF] | blue[p & 0xFF] | opaque;
                for (int k = 0; k < bytes; ++k) {
                    // Writing byte by byte follows the image's order whatever the host's, and also
                    // suits 3-byte pixels. 0xFC00 is stored as 00 FC when the low byte comes
                    // first, as FC 00 otherwise.
                    const int byte = lsbFirst ? k : bytes - 1 - k;
                    out[k] = static_cast<uint8_t>(v >> (8 * byte));
                }
                out += bytes;
            }
        }
    }
};

X11WindowTarget::X11WindowTarget(std::unique_ptr<State> state) : state_(std::move(state)) {}

X11WindowTarget::~X11WindowTarget() = default;

// Each early return destroys `state`, which releases whatever has been acquired up to then.
base::Expected<std::unique_ptr<X11WindowTarget>> X11WindowTarget::Open(
    const std::string& displayName, const X11WindowRequest& request) {
    InstallErrorHandler();
    auto state = std::make_unique<State>();
    state->display = XOpenDisplay(displayName.empty() ? nullptr : displayName.c_str());
    if (state->display == nullptr) {
        const char* shown = displayName.empty() ? XDisplayName(nullptr) : displayName.c_str();
        return base::Unexpected{std::string("cannot open the X display \"") + (shown ? shown : "") +
                                "\""};
    }
    Display* display = state->display;
    const int screen = DefaultScreen(display);
    // Starts from a clean record, so that the check of the window below is not failed by an older
    // error.
    SyncAndTakeError(display);

    switch (request.kind) {
        case X11WindowRequest::Kind::Foreign:
            state->window = static_cast<Window>(request.windowId);
            break;
        case X11WindowRequest::Kind::Root:
            state->window = RootWindow(display, screen);
            break;
        case X11WindowRequest::Kind::Own: {
            const unsigned width = static_cast<unsigned>(request.width > 0 ? request.width : 640);
            const unsigned height =
                static_cast<unsigned>(request.height > 0 ? request.height : 480);
            state->window =
                XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, width, height, 0,
                                    BlackPixel(display, screen), BlackPixel(display, screen));
            state->ownWindow = true;
            XStoreName(display, state->window, request.title.c_str());
            const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
            XChangeProperty(display, state->window, XInternAtom(display, "_NET_WM_NAME", False),
                            utf8, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(request.title.data()),
                            static_cast<int>(request.title.size()));
            state->deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
            XSetWMProtocols(display, state->window, &state->deleteWindow, 1);
            break;
        }
    }

    XWindowAttributes attributes{};
    // A bad foreign id or a failed creation shows up only here, as the requests above do not wait
    // for the server.
    if (XGetWindowAttributes(display, state->window, &attributes) == 0 ||
        SyncAndTakeError(display) != 0) {
        char id[32];
        std::snprintf(id, sizeof id, "0x%lx", static_cast<unsigned long>(state->window));
        // The id names no usable window, so the destructor must not try to destroy it.
        state->ownWindow = false;
        return base::Unexpected{std::string("there is no X window ") + id};
    }
    // ChannelTable relies on fixed colour masks, which palette visuals do not have.
    if (attributes.visual == nullptr || attributes.visual->c_class != TrueColor) {
        return base::Unexpected{std::string("the window's visual is not a true-colour visual")};
    }
    state->visual = attributes.visual;
    state->depth = attributes.depth;
    state->width = attributes.width;
    state->height = attributes.height;

    // Only structure events: a resize, the end of the window. Another client's choice of events
    // on its own window is not disturbed, since each client selects its own.
    XSelectInput(display, state->window, StructureNotifyMask);
    XGCValues values{};
    values.graphics_exposures = False;
    state->gc = XCreateGC(display, state->window, GCGraphicsExposures, &values);
    state->shmUsable = XShmQueryExtension(display) == True;
    if (!state->CreateImage()) {
        return base::Unexpected{"cannot make a frame buffer of " + std::to_string(state->width) +
                                " x " + std::to_string(state->height) + " pixels"};
    }
    if (state->ownWindow) {
        XMapWindow(display, state->window);
    }
    // Collects errors from selecting events, making the context and mapping, none of which report
    // failure themselves.
    if (SyncAndTakeError(display) != 0) {
        return base::Unexpected{std::string("the X window cannot be drawn into")};
    }
    return std::unique_ptr<X11WindowTarget>(new X11WindowTarget(std::move(state)));
}

unsigned long X11WindowTarget::WindowId() const {
    return state_->window;
}
int32_t X11WindowTarget::Width() const {
    return state_->width;
}
int32_t X11WindowTarget::Height() const {
    return state_->height;
}
int32_t X11WindowTarget::Depth() const {
    return state_->depth;
}
bool X11WindowTarget::UsesSharedMemory() const {
    return state_->shmAttached;
}

uint32_t* X11WindowTarget::Pixels() {
    if (state_->native) {
        return reinterpret_cast<uint32_t*>(state_->image->data);
    }
    return state_->staging.data();
}

// The image's rows may be padded, while `staging` is packed at 4 bytes a pixel; callers must step
// by this value.
int32_t X11WindowTarget::Pitch() const {
    return state_->native ? state_->image->bytes_per_line : state_->width * 4;
}

X11WindowEvents X11WindowTarget::HandleEvents() {
    State& s = *state_;
    bool closed = false;
    // Only the last size counts: 640 x 480 to 700 x 500 and back within one call is Unchanged, and
    // so is a mere move, which also sends ConfigureNotify.
    int32_t width = s.width;
    int32_t height = s.height;
    while (XPending(s.display) > 0) {
        XEvent event;
        XNextEvent(s.display, &event);
        if (event.type == ConfigureNotify && event.xconfigure.window == s.window) {
            width = event.xconfigure.width;
            height = event.xconfigure.height;
        } else if (event.type == DestroyNotify && event.xdestroywindow.window == s.window) {
            closed = true;
        } else if (event.type == ClientMessage && s.ownWindow &&
                   static_cast<Atom>(event.xclient.data.l[0]) == s.deleteWindow) {
            closed = true;
        }
    }
    // Closing wins over a resize seen in the same call, so no image is built for a window that is
    // gone.
    if (closed) {
        if (s.ownWindow) {
            XDestroyWindow(s.display, s.window);
        }
        s.ownWindow = false;
        return X11WindowEvents::Closed;
    }
    if (width == s.width && height == s.height) {
        return X11WindowEvents::Unchanged;
    }
    s.width = width;
    s.height = height;
    // Without an image there is nothing to draw into, so this failure is reported as Closed too.
    if (!s.CreateImage()) {
        return X11WindowEvents::Closed;
    }
    return X11WindowEvents::Resized;
}

void X11WindowTarget::WaitForEvents(int32_t milliseconds) {
    // Events Xlib has already read into its queue no longer make the socket readable, so poll
    // alone could sleep past them. XPending also flushes requests not yet sent.
    if (XPending(state_->display) > 0) {
        return;
    }
    pollfd descriptor{ConnectionNumber(state_->display), POLLIN, 0};
    // A negative timeout would make poll wait without limit; it is turned into no wait.
    poll(&descriptor, 1, milliseconds < 0 ? 0 : milliseconds);
}

bool X11WindowTarget::Present() {
    State& s = *state_;
    if (!s.native) {
        s.Convert();
    }
    const auto width = static_cast<unsigned>(s.width);
    const auto height = static_cast<unsigned>(s.height);
    if (s.shmAttached) {
        // The last argument asks for no completion event, so the round trip below is what tells
        // that the server has finished reading.
        XShmPutImage(s.display, s.window, s.gc, s.image, 0, 0, 0, 0, width, height, False);
    } else {
        XPutImage(s.display, s.window, s.gc, s.image, 0, 0, 0, 0, width, height);
    }
    // The round trip also keeps the next frame from being written into the shared segment
    // while the server still reads this one.
    return SyncAndTakeError(s.display) == 0;
}

}  // namespace velmora::platform
