#include "scene/continue_graphics.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <system_error>

#include "base/cp932.h"
#include "base/path.h"
#include "package/work_words.h"
#include "scene/content_budget.h"
#include "scene/exchange_order.h"
#include "scene/object_kind.h"
#include "scene/zlib_data.h"

namespace velmora::scene {
namespace {

namespace fs = std::filesystem;

// One black pixel that fills the slot of an entry that could not be decoded, so later pictures
// keep their index.
std::unique_ptr<render::CSurface> EmptyPicture() {
    auto picture = std::make_unique<render::CSurface>();
    picture->CreateBlank(1, 1, 16);
    picture->FillColour(0);
    return picture;
}

// Folder then its subfolders, depth first, each folder before those below it; a folder reached
// twice (through a link) is listed once. Every entry looked at counts against `entriesLeft`.
void CollectFolders(const fs::path& folder, bool recurse, int depth, std::set<fs::path>& seen,
                    int64_t& entriesLeft, std::vector<fs::path>& out) {
    std::error_code error;
    fs::path canonical = fs::canonical(folder, error);
    if (error || !seen.insert(canonical).second)
        return;
    out.push_back(folder);
    // A folder at the depth limit is still listed; only its subfolders are left out.
    if (!recurse || depth >= CContinueGraphics::kMaxFolderDepth)
        return;
    std::vector<fs::path> children;
    for (fs::directory_iterator it(folder, error), end; !error && it != end && entriesLeft > 0;
         it.increment(error)) {
        --entriesLeft;
        if (it->is_directory(error))
            children.push_back(it->path());
    }
    // Directory iteration has no defined order, so sorting makes the sequence the same on each
    // run.
    std::sort(children.begin(), children.end());
    for (const fs::path& child : children)
        CollectFolders(child, true, depth + 1, seen, entriesLeft, out);
}

}  // namespace

// Joins all the digits of the path, not just those of the file name, and keeps the last five:
// "v2/img123456.bmp" gives 2123456 and then 23456. Five digits always fit std::stoi. A path
// without digits gets -1 and sorts before the numbered ones.
int32_t CContinueGraphics::SortKey(std::string_view path) {
    std::string digits;
    for (char c : path) {
        if (c >= '0' && c <= '9')
            digits += c;
    }
    if (digits.empty())
        return -1;
    if (digits.size() > 5)
        digits = digits.substr(digits.size() - 5);
    return std::stoi(digits);
}

int32_t CContinueGraphics::LoadFolder(const std::string& path, bool black, uint8_t origin,
                                      int32_t time, int32_t colourDepth,
                                      const base::WindowsPathOptions& paths) {
    originKeys = origin;
    frameTime = time;
    folderPath = path;
    blackTransparent = black;
    pictures.clear();
    names.clear();
    reservations_.clear();
    overBudget_ = false;

    const base::PathParts parts = base::SplitWindowsPath(path);
    const std::string storedFolder = parts.drive + parts.folder;
    const std::string pattern = base::Cp932ToUtf8(parts.baseName + parts.extension);
    std::optional<fs::path> folder = storedFolder.empty()
                                         ? std::optional<fs::path>(paths.besideFolder)
                                         : base::ResolveWindowsPath(storedFolder, paths);
    std::error_code error;
    if (!folder || folder->empty() || !fs::is_directory(*folder, error))
        return 5;

    std::vector<fs::path> folders;
    std::set<fs::path> seen;
    int64_t entriesLeft = maxFolderEntries;
    CollectFolders(*folder, subFolders != 0, 0, seen, entriesLeft, folders);

    struct Entry {
        std::unique_ptr<render::CSurface> picture;
        std::string name;
        int32_t key;
    };
    std::vector<Entry> entries;
    for (const fs::path& at : folders) {
        std::vector<fs::path> files;
        for (fs::directory_iterator it(at, error), end; !error && it != end && entriesLeft > 0;
             it.increment(error)) {
            --entriesLeft;
            const std::string name = it->path().filename().string();
            if (!it->is_regular_file(error) || !base::MatchWindowsPattern(pattern, name))
                continue;
            if (!IsPictureKind(it->path().extension().string()))
                continue;
            files.push_back(it->path());
        }
        std::sort(files.begin(), files.end());
        // The key is read from the path as the Work names it: the stored folder, any subfolders
        // below it, and the file name (digits of where the folder happens to lie here do not
        // count).
        const std::string below = fs::relative(at, *folder, error).string();
        for (const fs::path& file : files) {
            auto picture = std::make_unique<render::CSurface>();
            if (picture->LoadPictureFile(file.string(), colourDepth) != 0)
                continue;
            base::BudgetReservation reservation = ReservePicture(budget, *picture);
            if (!reservation.Held())
                return 5;  // the sequence would pass the Work's budget: it is not built
            reservations_.push_back(std::move(reservation));
            std::string keyed =
                storedFolder + (below == "." ? "" : below) + file.filename().string();
            entries.push_back({std::move(picture), file.string(), SortKey(keyed)});
        }
    }
    if (entries.empty())
        return 5;
    ExchangeOrder(entries, [](const Entry& entry) { return entry.key; });
    for (Entry& entry : entries) {
        pictures.push_back(std::move(entry.picture));
        names.push_back(std::move(entry.name));
    }
    return 0;
}

// After the tag and a 32-bit count, each entry is a 32-bit length followed by that many bytes.
// Returns 1 for a wrong tag or when the budget runs out, otherwise 0.
int32_t CContinueGraphics::LoadBlob(const uint8_t* data, size_t size, bool black, uint8_t origin,
                                    int32_t time) {
    originKeys = origin;
    frameTime = time;
    blackTransparent = black;
    if (!StartsWith(data, size, "CONG") || size < 8)
        return 1;
    const uint32_t count = uint32_t{data[4]} | uint32_t{data[5]} << 8 | uint32_t{data[6]} << 16 |
                           uint32_t{data[7]} << 24;
    pictures.clear();
    names.clear();
    reservations_.clear();
    emptyTail_ = 0;
    overBudget_ = false;
    // The presence of this list, even an empty one, is what makes Picture decode entries and hand
    // out placeholders instead of returning null.
    pendingEntries.emplace();
    // Only the entries the blob really holds count: a damaged count must not make slots.
    size_t at = 8;
    int32_t walked = 0;
    for (uint32_t n = 0; n < count && at + 4 <= size; ++n) {
        const uint32_t length = uint32_t{data[at]} | uint32_t{data[at + 1]} << 8 |
                                uint32_t{data[at + 2]} << 16 | uint32_t{data[at + 3]} << 24;
        at += 4;
        // A length beyond the remaining bytes ends the walk, and the entries before it are kept.
        if (length > size - at)
            break;
        ++walked;
        // An empty entry is counted in `walked` but gets no slot, so the entries after it move
        // down by one.
        if (length == 0)
            continue;
        pendingEntries->emplace_back(Bytes(data + at, data + at + length));
        at += length;
    }
    pictures.resize(pendingEntries->size());
    // Runs to `walked`, not to the number of slots. With three entries, the second empty, there
    // are two slots, and Picture(2) records an empty tail of one.
    for (int32_t i = 0; i < walked && !overBudget_; ++i)
        Picture(i);
    return overBudget_ ? 1 : 0;
}

render::CSurface* CContinueGraphics::SharedEmptyPicture() {
    if (!sharedEmpty_)
        sharedEmpty_ = EmptyPicture();
    return sharedEmpty_.get();
}

// Without pending entries this is a plain lookup that gives null for a missing picture. With them,
// an index from 0 up gets a surface: the decoded picture, a placeholder in its slot, or the shared
// empty picture past the slots. The surface stays owned by this object.
render::CSurface* CContinueGraphics::Picture(int32_t i) {
    if (i < 0)
        return nullptr;
    const size_t slot = static_cast<size_t>(i);
    const bool exists = slot < pictures.size() && pictures[slot];
    if (!pendingEntries || exists)
        return exists ? pictures[slot].get() : nullptr;
    if (slot < pendingEntries->size() && (*pendingEntries)[slot]) {
        Bytes& buffer = *(*pendingEntries)[slot];
        auto picture = std::make_unique<render::CSurface>();
        bool loaded = false;
        if (StartsWith(buffer.data(), buffer.size(), package::kCompressedEntryTag)) {
            // The inflated copy lives only inside this branch, so it is gone before the picture
            // itself is charged to the budget.
            if (auto file =
                    InflateTagged(buffer.data(), buffer.size(), package::kCompressedEntryTag.size(),
                                  budget, &overBudget_)) {
                loaded = picture->LoadPictureBytes(file->bytes.data(), file->bytes.size(), 0) == 0;
            }
        } else {
            loaded = picture->LoadPictureBytes(buffer.data(), buffer.size(), 0) == 0;
        }
        if (loaded) {
            base::BudgetReservation reservation = ReservePicture(budget, *picture);
            if (reservation.Held()) {
                reservations_.push_back(std::move(reservation));
            } else {
                overBudget_ = true;
                loaded = false;
            }
        }
        // A failure is stored as a placeholder too, so the entry is not decoded again, and its
        // encoded bytes are released either way.
        pictures[slot] = loaded ? std::move(picture) : EmptyPicture();
        (*pendingEntries)[slot].reset();
        return pictures[slot].get();
    }
    if (slot < pictures.size()) {
        pictures[slot] = EmptyPicture();
        return pictures[slot].get();
    }
    // The tail only grows: it is set to reach the highest index asked for, as if empty pictures
    // followed the slots.
    if (i >= Count())
        emptyTail_ = i + 1 - static_cast<int32_t>(pictures.size());
    return SharedEmptyPicture();
}

// An index out of range draws the first picture, and the index really used is kept in
// currentIndex. With nothing to draw the result is 0.
int32_t CContinueGraphics::Draw(render::CSurface& canvas, const render::Rect& destination,
                                const render::Rect& source, bool transparent, float opacity,
                                int32_t index, int32_t effectType, int32_t effectProgress) {
    if (Count() == 0)
        return 0;
    if (index < 0 || index >= Count())
        index = 0;
    currentIndex = index;
    render::CSurface* picture = Picture(index);
    if (!picture)
        return 0;
    return picture->DrawSurface(canvas, destination, source, transparent, 0, 0, opacity, effectType,
                                effectProgress);
}

// Picks the picture by the same rule as Draw, so the size matches what is drawn; 1 stands in when
// there is none.
int32_t CContinueGraphics::PictureWidth(int32_t i) {
    if (Count() == 0)
        return 1;
    if (i < 0 || i >= Count())
        i = 0;
    render::CSurface* picture = Picture(i);
    return picture ? picture->Width() : 1;
}

// Must follow the same index rule as PictureWidth, or the two sizes could come from different
// pictures.
int32_t CContinueGraphics::PictureHeight(int32_t i) {
    if (Count() == 0)
        return 1;
    if (i < 0 || i >= Count())
        i = 0;
    render::CSurface* picture = Picture(i);
    return picture ? picture->Height() : 1;
}

}  // namespace velmora::scene
