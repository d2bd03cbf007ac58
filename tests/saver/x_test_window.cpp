/*
 * Makes and maps an X window over a connection of its own, changes it on request and reads pixels
 * back from the server as 8-bit channels. When the constructor cannot finish, window_ stays 0; the
 * methods that talk to the server do not check for a missing display, so Ok() has to be asked
 * first. Methods that change the window end in XSync(), so the server has processed the request
 * before they return and other clients can see its effect. AsStoredAtDepth() widens levels with
 * the same rounding as To8Bits(), which lets expected and read colours be compared for equality.
 */
#include "x_test_window.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <bit>
#include <cstdio>

namespace {

// Takes one channel out of a pixel and scales it to 0..255, rounding to nearest. With mask 0xF800
// the shift is 11 and top is 31, so a stored 8 becomes (2040 + 15) / 31 = 66. The mask must be one
// unbroken run of bits and not 0, since top would then be 0 as a divisor.
uint32_t To8Bits(unsigned long pixel, unsigned long mask) {
    const int shift = std::countr_zero(mask);
    const int bits = std::popcount(mask);
    const unsigned long value = (pixel & mask) >> shift;
    const unsigned long top = (1ul << bits) - 1;
    return static_cast<uint32_t>((value * 255 + top / 2) / top);
}

}  // namespace

XTestWindow::XTestWindow(int width, int height, bool withAlpha) {
    display_ = XOpenDisplay(nullptr);
    if (display_ == nullptr) {
        return;
    }
    const int screen = DefaultScreen(display_);
    if (withAlpha) {
        XVisualInfo info{};
        if (XMatchVisualInfo(display_, screen, 32, TrueColor, &info) == 0) {
            // The display stays open here and the destructor closes it; window_ is still 0, so
            // Ok() is false.
            return;
        }
        XSetWindowAttributes attributes{};
        // A window whose visual differs from its parent's needs its own colormap and border pixel.
        // The defaults come from the parent, and the server would refuse the window with BadMatch.
        attributes.colormap =
            XCreateColormap(display_, RootWindow(display_, screen), info.visual, AllocNone);
        attributes.border_pixel = 0;
        attributes.background_pixel = 0xFFFFFFFF;
        window_ = XCreateWindow(display_, RootWindow(display_, screen), 0, 0,
                                static_cast<unsigned>(width), static_cast<unsigned>(height), 0, 32,
                                InputOutput, info.visual, CWColormap | CWBorderPixel | CWBackPixel,
                                &attributes);
    } else {
        window_ =
            XCreateSimpleWindow(display_, RootWindow(display_, screen), 0, 0,
                                static_cast<unsigned>(width), static_cast<unsigned>(height), 0,
                                WhitePixel(display_, screen), WhitePixel(display_, screen));
    }
    // Selected before mapping, as otherwise MapNotify might never be delivered and the loop below
    // would wait forever.
    XSelectInput(display_, window_, StructureNotifyMask);
    XMapWindow(display_, window_);
    XEvent event;
    do {
        XNextEvent(display_, &event);
    } while (event.type != MapNotify);
    XSync(display_, False);
}

XTestWindow::~XTestWindow() {
    if (display_ != nullptr) {
        Destroy();
        XCloseDisplay(display_);
    }
}

std::string XTestWindow::HexId() const {
    char text[32];
    std::snprintf(text, sizeof text, "0x%lx", window_);
    return text;
}

void XTestWindow::Resize(int width, int height) {
    XResizeWindow(display_, window_, static_cast<unsigned>(width), static_cast<unsigned>(height));
    XSync(display_, False);
}

void XTestWindow::Clear() {
    XClearWindow(display_, window_);
    XSync(display_, False);
}

void XTestWindow::Destroy() {
    if (window_ != 0) {
        XDestroyWindow(display_, window_);
        XSync(display_, False);
        // Makes a second call do nothing, including the one from the destructor, so the id is not
        // destroyed twice.
        window_ = 0;
    }
}

XTestWindow::Grab XTestWindow::ReadWindow(unsigned long window) const {
    Grab grab;
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display_, window, &attributes) == 0) {
        return grab;
    }
    XImage* image = XGetImage(display_, window, 0, 0, static_cast<unsigned>(attributes.width),
                              static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (image == nullptr) {
        return grab;
    }
    // The size is set only once the image has arrived, so a failed read returns a grab of 0 by 0.
    grab.width = attributes.width;
    grab.height = attributes.height;
    grab.pixels.resize(static_cast<size_t>(grab.width) * grab.height);
    for (int y = 0; y < grab.height; ++y) {
        for (int x = 0; x < grab.width; ++x) {
            const unsigned long p = XGetPixel(image, x, y);
            // The image's own masks say where each channel lies, and XGetPixel() takes care of
            // byte order and pixel size. Alpha bits lie outside the three masks and are lost here;
            // RawPixel() keeps them.
            grab.pixels[static_cast<size_t>(y) * grab.width + x] =
                To8Bits(p, image->red_mask) << 16 | To8Bits(p, image->green_mask) << 8 |
                To8Bits(p, image->blue_mask);
        }
    }
    XDestroyImage(image);
    return grab;
}

unsigned long XTestWindow::RawPixel(int x, int y) const {
    XImage* image = XGetImage(display_, window_, x, y, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr) {
        return 0;
    }
    const unsigned long pixel = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    return pixel;
}

bool XTestWindow::ServerHasSharedMemory() const {
    int opcode = 0, event = 0, error = 0;
    return XQueryExtension(display_, "MIT-SHM", &opcode, &event, &error) == True;
}

unsigned long XTestWindow::FindWindowNamed(const std::string& name) const {
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    unsigned long found = 0;
    // Lists direct children of the root only, so a window that a window manager has put inside a
    // frame is not found.
    if (XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count) == 0) {
        return 0;
    }
    for (unsigned i = 0; i < count && found == 0; ++i) {
        char* title = nullptr;
        if (XFetchName(display_, children[i], &title) != 0 && title != nullptr) {
            if (name == title) {
                found = children[i];
            }
            // Xlib allocates the title for the caller, so it is freed whether or not it matched.
            XFree(title);
        }
    }
    XFree(children);
    return found;
}

int XTestWindow::ScreenWidth() const {
    return DisplayWidth(display_, DefaultScreen(display_));
}
int XTestWindow::ScreenHeight() const {
    return DisplayHeight(display_, DefaultScreen(display_));
}

int XTestWindow::Depth() const {
    // This is the screen's depth, which a plain window takes over from the root; a window made
    // with alpha has 32 whatever this returns.
    return DefaultDepth(display_, DefaultScreen(display_));
}

uint32_t AsStoredAtDepth(uint32_t colour, int depth) {
    if (depth > 16) {
        return colour;
    }
    // Storing cuts the low bits off, while widening rounds: 200 in 5 bits is 25 and comes back as
    // 206, in 6 bits it is 50 and comes back as 202.
    auto keep = [](uint32_t level, int bits) {
        const uint32_t top = (1u << bits) - 1;
        const uint32_t stored = level >> (8 - bits);
        return (stored * 255 + top / 2) / top;
    };
    // Depth 16 gives green the extra bit; at depth 15 all three channels have 5.
    const int greenBits = depth == 16 ? 6 : 5;
    return keep(colour >> 16 & 0xFF, 5) << 16 | keep(colour >> 8 & 0xFF, greenBits) << 8 |
           keep(colour & 0xFF, 5);
}
