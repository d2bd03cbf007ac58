/*
 * Maps typed settings onto named integers and strings in the settings store and supplies a default
 * when a value is absent. StoredSettings keeps no copy, so each getter asks the store again and
 * each setter passes its value straight on. RecentFileList is separate and works in memory: its
 * contents reach the store when a caller passes them to WriteRecentFiles.
 */
#include "player/stored_settings.h"

#include <algorithm>

namespace velmora::player {

namespace {

// Joins prefix and side with a space, as in "QV CCtrlDlg Rect left". Reading and writing both
// build the name here, so they cannot drift apart.
std::string RectName(std::string_view side) {
    std::string name(setting::kCtrlDlgRectPrefix);
    name += ' ';
    name += side;
    return name;
}

// Numbering starts at 1, so list index 0 is stored as "File1".
std::string RecentName(int index) {
    return "File" + std::to_string(index);
}

}  // namespace

ScreenScaling ScreenScalingFromSetting(std::optional<int32_t> stored) {
    // Going through the known values keeps an unknown stored number from becoming an invalid enum
    // value.
    switch (stored.value_or(0)) {
        case static_cast<int32_t>(ScreenScaling::WholeMultiples):
            return ScreenScaling::WholeMultiples;
        case static_cast<int32_t>(ScreenScaling::Smooth):
            return ScreenScaling::Smooth;
        default:
            return ScreenScaling::Nearest;
    }
}

std::optional<ScreenPoint> RestoredCtrlDlgPosition(const CtrlDlgRect& rect, int screenWidth,
                                                   int screenHeight) {
    for (int v : {rect.left, rect.top, rect.right, rect.bottom}) {
        // One missing side is enough to reject the whole rectangle.
        if (v == setting::kAbsentRectValue) {
            return std::nullopt;
        }
    }
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    // On a screen 1920 wide, a left edge of 1890 is still accepted and 1891 is not. The size is
    // used for this check alone; just the corner is returned.
    if (rect.left + 30 > screenWidth || rect.top + 30 > screenHeight || width < 30 || height < 30) {
        return std::nullopt;
    }
    return ScreenPoint{rect.left, rect.top};
}

bool StoredSettings::ReadFlag(std::string_view name, bool fallback) const {
    // Any stored non-zero number counts as true, although WriteFlag stores 1 or 0.
    return store_.ReadInt(setting::kSection, name).value_or(fallback ? 1 : 0) != 0;
}

void StoredSettings::WriteFlag(std::string_view name, bool on) {
    store_.WriteInt(setting::kSection, name, on ? 1 : 0);
}

uint32_t StoredSettings::GraphicFrameTime() const {
    auto v = store_.ReadInt(setting::kSection, setting::kGraphicFrameTime);
    // A stored 0 is returned as 0; the default of 1000 applies just when the value is absent.
    return v ? static_cast<uint32_t>(*v) : setting::kDefaultGraphicFrameTime;
}

void StoredSettings::SetGraphicFrameTime(uint32_t ms) {
    // The store holds signed numbers, so a time above 2147483647 is stored as negative, and the
    // cast in GraphicFrameTime restores it.
    store_.WriteInt(setting::kSection, setting::kGraphicFrameTime, static_cast<int32_t>(ms));
}

bool StoredSettings::PlayLoopFlag() const {
    return ReadFlag(setting::kPlayLoopFlag, true);
}
void StoredSettings::SetPlayLoopFlag(bool on) {
    WriteFlag(setting::kPlayLoopFlag, on);
}

bool StoredSettings::GraphicFilesSubFolder() const {
    return ReadFlag(setting::kGraphicFilesSubFolder, true);
}
void StoredSettings::SetGraphicFilesSubFolder(bool on) {
    WriteFlag(setting::kGraphicFilesSubFolder, on);
}

ScreenScaling StoredSettings::FullScreenScaling() const {
    return ScreenScalingFromSetting(store_.ReadInt(setting::kSection, setting::kFullScreenScaling));
}
void StoredSettings::SetFullScreenScaling(ScreenScaling scaling) {
    store_.WriteInt(setting::kSection, setting::kFullScreenScaling, static_cast<int32_t>(scaling));
}

bool StoredSettings::StatusBarView() const {
    return ReadFlag(setting::kStatusBarView, true);
}
void StoredSettings::SetStatusBarView(bool shown) {
    WriteFlag(setting::kStatusBarView, shown);
}

bool StoredSettings::CtrlDlgView() const {
    return ReadFlag(setting::kCtrlDlgView, true);
}
void StoredSettings::SetCtrlDlgView(bool shown) {
    WriteFlag(setting::kCtrlDlgView, shown);
}

bool StoredSettings::CtrlDialogOptionFlag() const {
    // This flag is off until stored, unlike the other flags here, which start on.
    return ReadFlag(setting::kCtrlDialogOptionFlag, false);
}
void StoredSettings::SetCtrlDialogOptionFlag(bool extended) {
    WriteFlag(setting::kCtrlDialogOptionFlag, extended);
}

CtrlDlgRect StoredSettings::ReadCtrlDlgRect() const {
    // Each side falls back on its own, so a partly stored rectangle comes back with the marker in
    // the missing sides, and RestoredCtrlDlgPosition then refuses it.
    auto read = [&](std::string_view side) {
        return store_.ReadInt(setting::kSection, RectName(side))
            .value_or(setting::kAbsentRectValue);
    };
    return CtrlDlgRect{read("left"), read("top"), read("right"), read("bottom")};
}

void StoredSettings::WriteCtrlDlgRect(const CtrlDlgRect& rect) {
    store_.WriteInt(setting::kSection, RectName("left"), rect.left);
    store_.WriteInt(setting::kSection, RectName("top"), rect.top);
    store_.WriteInt(setting::kSection, RectName("right"), rect.right);
    store_.WriteInt(setting::kSection, RectName("bottom"), rect.bottom);
}

std::string StoredSettings::CVelmoraDocFiles() const {
    return ReadString(setting::kSection, setting::kCVelmoraDocFiles);
}

void StoredSettings::SetCVelmoraDocFiles(std::string_view folder) {
    WriteString(setting::kSection, setting::kCVelmoraDocFiles, folder);
}

int StoredSettings::PreviewPages() const {
    // An absent value and a stored 0 look the same to the caller.
    return store_.ReadInt(setting::kSection, setting::kPreviewPages).value_or(0);
}

void StoredSettings::SetPreviewPages(int pages) {
    store_.WriteInt(setting::kSection, setting::kPreviewPages, pages);
}

std::string StoredSettings::ReadString(std::string_view section, std::string_view name) const {
    // Absent and stored-but-empty strings both come back empty. The section is passed on as given,
    // not fixed to "Settings".
    return store_.ReadString(section, name).value_or(std::string());
}

void StoredSettings::WriteString(std::string_view section, std::string_view name,
                                 std::string_view value) {
    store_.WriteString(section, name, value);
}

std::vector<std::string> StoredSettings::RecentFiles() const {
    std::vector<std::string> files;
    for (int i = 1; i <= setting::kRecentFileCount; ++i) {
        auto path = store_.ReadString(setting::kRecentSection, RecentName(i));
        // Gaps are skipped rather than ending the list: with just "File1" and "File3" stored, the
        // result has two entries.
        if (path && !path->empty()) {
            files.push_back(*path);
        }
    }
    return files;
}

void StoredSettings::WriteRecentFiles(const std::vector<std::string>& files) {
    // Walks all seven slots whatever the list's length: slots past its end are removed, so a
    // shorter list leaves no old entries behind, and paths beyond the seventh are not written.
    for (int i = 1; i <= setting::kRecentFileCount; ++i) {
        const size_t index = static_cast<size_t>(i - 1);
        if (index < files.size()) {
            store_.WriteString(setting::kRecentSection, RecentName(i), files[index]);
        } else {
            store_.Remove(setting::kRecentSection, RecentName(i));
        }
    }
}

RecentFileList::RecentFileList(std::vector<std::string> files) : files_(std::move(files)) {
    // Cuts from the back, where the oldest paths are. Duplicates or empty strings in the given
    // list are kept as they are.
    if (files_.size() > static_cast<size_t>(setting::kRecentFileCount)) {
        files_.resize(setting::kRecentFileCount);
    }
}

void RecentFileList::Add(std::string_view path) {
    if (path.empty()) {
        return;
    }
    // Removing equal entries before inserting keeps the path from appearing twice. The comparison
    // is exact, so two spellings of one file count as different paths.
    std::erase(files_, path);
    files_.insert(files_.begin(), std::string(path));
    // Adding a new path to a full list of seven makes eight, and the oldest drops off; moving a
    // listed path forward loses nothing.
    if (files_.size() > static_cast<size_t>(setting::kRecentFileCount)) {
        files_.resize(setting::kRecentFileCount);
    }
}

}  // namespace velmora::player
