#pragma once

#include "player/presentation_layout.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/settings_store.h"

namespace velmora::player {

// Where the desktop player keeps its per-user values: the store's organisation and application
// names, the two sections and the value names. Other programs and earlier runs read these exact
// names, so they never change.
namespace setting {
inline constexpr std::string_view kOrganisation = "Local AppWizard-Generated Applications";
inline constexpr std::string_view kApplication = "Velmora";
inline constexpr std::string_view kSection = "Settings";
inline constexpr std::string_view kRecentSection = "Recent File List";

inline constexpr std::string_view kGraphicFrameTime = "GraphicFrameTime";
inline constexpr std::string_view kPlayLoopFlag = "PlayLoopFlag";
inline constexpr std::string_view kGraphicFilesSubFolder = "GraphicFilesSubFolder";
inline constexpr std::string_view kStatusBarView = "StatusBarView";
inline constexpr std::string_view kCtrlDlgView = "CtrlDlgView";
inline constexpr std::string_view kCtrlDialogOptionFlag = "CtrlDialogOptionFlag";
inline constexpr std::string_view kCtrlDlgRectPrefix = "QV CCtrlDlg Rect";
inline constexpr std::string_view kCVelmoraDocFiles = "CVelmoraDocFiles";
inline constexpr std::string_view kPreviewPages = "PreviewPages";
// How full screen and the screen saver enlarge a canvas (a ScreenScaling value).
inline constexpr std::string_view kFullScreenScaling = "FullScreenScaling";

inline constexpr uint32_t kDefaultGraphicFrameTime = 1000;
inline constexpr int kAbsentRectValue = -5000;
inline constexpr int kRecentFileCount = 7;
}  // namespace setting

// The control bar's last window rectangle in screen pixels; a value that was never stored reads
// as setting::kAbsentRectValue.
struct CtrlDlgRect {
    int left = setting::kAbsentRectValue;
    int top = setting::kAbsentRectValue;
    int right = setting::kAbsentRectValue;
    int bottom = setting::kAbsentRectValue;
};

struct ScreenPoint {
    int x = 0;
    int y = 0;
    bool operator==(const ScreenPoint&) const = default;
};

// The position at which the control bar reappears, or nothing when it keeps its default place:
// a value is missing, the stored corner lies within 30 pixels of the screen's right or bottom
// edge (or beyond), or the stored size is below 30 pixels either way.
// The stored "FullScreenScaling" value as a scaling: Nearest when absent or unknown.
ScreenScaling ScreenScalingFromSetting(std::optional<int32_t> stored);

std::optional<ScreenPoint> RestoredCtrlDlgPosition(const CtrlDlgRect& rect, int screenWidth,
                                                   int screenHeight);

// Typed access to the stored values with their defaults. Every setter writes through at once.
class StoredSettings {
  public:
    explicit StoredSettings(platform::SettingsStore& store) : store_(store) {}

    uint32_t GraphicFrameTime() const;
    void SetGraphicFrameTime(uint32_t ms);
    bool PlayLoopFlag() const;
    void SetPlayLoopFlag(bool on);
    bool GraphicFilesSubFolder() const;
    void SetGraphicFilesSubFolder(bool on);
    // Nearest unless a known other way was stored.
    ScreenScaling FullScreenScaling() const;
    void SetFullScreenScaling(ScreenScaling scaling);
    bool StatusBarView() const;
    void SetStatusBarView(bool shown);
    bool CtrlDlgView() const;
    void SetCtrlDlgView(bool shown);
    bool CtrlDialogOptionFlag() const;
    void SetCtrlDialogOptionFlag(bool extended);
    CtrlDlgRect ReadCtrlDlgRect() const;
    void WriteCtrlDlgRect(const CtrlDlgRect& rect);
    // The folder of the last file picked in the Open dialog, with its trailing separator.
    std::string CVelmoraDocFiles() const;
    void SetCVelmoraDocFiles(std::string_view folder);
    int PreviewPages() const;
    void SetPreviewPages(int pages);

    // Any value of the "Settings" section by name, for the Open dialog's profile entry.
    std::string ReadString(std::string_view section, std::string_view name) const;
    void WriteString(std::string_view section, std::string_view name, std::string_view value);

    // The recent-file list, most recent first ("File1").
    std::vector<std::string> RecentFiles() const;
    void WriteRecentFiles(const std::vector<std::string>& files);

  private:
    bool ReadFlag(std::string_view name, bool fallback) const;
    void WriteFlag(std::string_view name, bool on);

    platform::SettingsStore& store_;
};

// The recent-file list of the File menu: at most setting::kRecentFileCount paths, the most recent
// first. Adding a path that is already listed moves it to the front.
class RecentFileList {
  public:
    explicit RecentFileList(std::vector<std::string> files = {});

    void Add(std::string_view path);
    const std::vector<std::string>& Files() const { return files_; }

  private:
    std::vector<std::string> files_;
};

}  // namespace velmora::player
