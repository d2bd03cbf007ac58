/*
 * Lists the sizes that one X output offers, read through RandR over a display connection of its
 * own. Open makes the connection and turns away servers that lack the calls the listing needs, so
 * EnumDisplayModes uses them without checking again. Each enumeration asks the server anew and
 * frees the structures it was given before it returns.
 */
#include "platform/linux/xrandr_display_modes.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>
#include <utility>

namespace velmora::platform {

// Owns the X connection: the destructor closes it, so the early returns in Open need no cleanup of
// their own.
struct XRandRDisplayModes::Connection {
    Display* display = nullptr;
    ~Connection() {
        if (display != nullptr) {
            XCloseDisplay(display);
        }
    }
};

std::unique_ptr<XRandRDisplayModes> XRandRDisplayModes::Open(const std::string& displayName) {
    auto connection = std::make_unique<Connection>();
    connection->display = XOpenDisplay(displayName.empty() ? nullptr : displayName.c_str());
    if (connection->display == nullptr) {
        return nullptr;
    }
    int eventBase = 0;
    int errorBase = 0;
    int major = 0;
    int minor = 0;
    // XRRGetScreenResourcesCurrent and XRRGetOutputPrimary, which the enumeration calls, came with
    // RandR 1.3. So 1.2 is refused here, while 1.3 and 2.0 pass.
    if (!XRRQueryExtension(connection->display, &eventBase, &errorBase) ||
        !XRRQueryVersion(connection->display, &major, &minor) || major < 1 ||
        (major == 1 && minor < 3)) {
        return nullptr;
    }
    return std::unique_ptr<XRandRDisplayModes>(new XRandRDisplayModes(std::move(connection)));
}

XRandRDisplayModes::XRandRDisplayModes(std::unique_ptr<Connection> connection)
    : connection_(std::move(connection)) {}

XRandRDisplayModes::~XRandRDisplayModes() = default;

std::vector<ReportedDisplayMode> XRandRDisplayModes::EnumDisplayModes() {
    std::vector<ReportedDisplayMode> modes;
    Display* display = connection_->display;
    const Window root = DefaultRootWindow(display);
    XRRScreenResources* resources = XRRGetScreenResourcesCurrent(display, root);
    if (resources == nullptr) {
        return modes;
    }
    RROutput output = XRRGetOutputPrimary(display, root);
    XRROutputInfo* info = output != None ? XRRGetOutputInfo(display, resources, output) : nullptr;
    // The primary output may be unset or unplugged. Its info is freed and set back to null because
    // the loop below takes null to mean that the search is still on.
    if (info == nullptr || info->connection != RR_Connected) {
        if (info != nullptr) {
            XRRFreeOutputInfo(info);
            info = nullptr;
        }
        for (int i = 0; i < resources->noutput && info == nullptr; ++i) {
            XRROutputInfo* candidate = XRRGetOutputInfo(display, resources, resources->outputs[i]);
            if (candidate != nullptr && candidate->connection == RR_Connected &&
                candidate->nmode > 0) {
                // Ownership moves to info, which ends the loop and is freed after use; a candidate
                // that is passed over is freed at once.
                info = candidate;
            } else if (candidate != nullptr) {
                XRRFreeOutputInfo(candidate);
            }
        }
    }
    if (info != nullptr) {
        std::vector<std::pair<std::int32_t, std::int32_t>> sizes;
        // The output lists only mode ids, and the sizes stand in the screen-wide table. With the
        // output's ids in the outer loop, the result keeps the output's order rather than the
        // table's.
        for (int m = 0; m < info->nmode; ++m) {
            for (int k = 0; k < resources->nmode; ++k) {
                const XRRModeInfo& mode = resources->modes[k];
                if (mode.id != info->modes[m]) {
                    continue;
                }
                const std::pair<std::int32_t, std::int32_t> size{
                    static_cast<std::int32_t>(mode.width), static_cast<std::int32_t>(mode.height)};
                // Modes that differ only in refresh rate share a size: 1920x1080 at 60 and 50 Hz
                // plus 1280x720 leave two sizes, hence six reported modes.
                if (std::find(sizes.begin(), sizes.end(), size) == sizes.end()) {
                    sizes.push_back(size);
                }
            }
        }
        for (const auto& [width, height] : sizes) {
            for (const std::int32_t bits : {16, 24, 32}) {
                modes.push_back(ReportedDisplayMode{width, height, bits});
            }
        }
        XRRFreeOutputInfo(info);
    }
    XRRFreeScreenResources(resources);
    return modes;
}

}  // namespace velmora::platform
