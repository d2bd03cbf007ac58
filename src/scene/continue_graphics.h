#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/memory_budget.h"
#include "base/windows_path.h"
#include "render/rect.h"
#include "render/surface.h"

namespace velmora::scene {

// A picture sequence ("連続画像"): the numbered pictures of a folder, or a set of pictures stored
// in the Work ("CONG" blob), shown one after another.
class CContinueGraphics {
  public:
    using Bytes = std::vector<uint8_t>;

    std::vector<std::unique_ptr<render::CSurface>> pictures;
    std::vector<std::string> names;  // folder sequences: the file of each picture (UTF-8)
    std::string folderPath;          // folder sequences: the stored path (cp932)
    // Embedded sequences: entries not decoded yet (a slot is empty once decoded). None for
    // folder sequences.
    std::optional<std::vector<std::optional<Bytes>>> pendingEntries;
    uint8_t originKeys = 1;
    int32_t frameTime = 1000;
    uint8_t blackTransparent = 0;
    int32_t currentIndex = 0;
    uint8_t subFolders = 0;
    // The Work's budget the decoded pictures count against (not owned; none: unbounded).
    base::MemoryBudget* budget = nullptr;

    // 0 loaded; 5 when no picture of the folder could be loaded.
    int32_t LoadFolder(const std::string& path, bool black, uint8_t origin, int32_t time,
                       int32_t colourDepth, const base::WindowsPathOptions& paths);
    // 0 loaded; 1 when the data is not a "CONG" blob or its pictures pass the budget.
    int32_t LoadBlob(const uint8_t* data, size_t size, bool black, uint8_t origin, int32_t time);

    // The picture of slot i, decoding a pending entry; an empty (1 x 1 black) picture for an
    // entry that cannot be decoded or a slot beyond the entries. None only for folder sequences
    // asked for a picture they do not have.
    render::CSurface* Picture(int32_t i);
    int32_t Draw(render::CSurface& canvas, const render::Rect& destination,
                 const render::Rect& source, bool transparent, float opacity, int32_t index,
                 int32_t effectType, int32_t effectProgress);
    int32_t PictureWidth(int32_t i);
    int32_t PictureHeight(int32_t i);
    int32_t Count() const { return static_cast<int32_t>(pictures.size()) + emptyTail_; }

    // The folder sort key: the last five decimal digits of a path, -1 without digits.
    static int32_t SortKey(std::string_view path);

    static constexpr int kMaxFolderDepth = 64;
    // Directory entries one folder pattern may look at, over all its folders: a pattern over a
    // huge tree must not take minutes.
    static constexpr int64_t kMaxFolderEntries = 100'000;
    int64_t maxFolderEntries = kMaxFolderEntries;

  private:
    // The empty pictures after the last slot (skipped entries, slots asked for beyond the
    // entries) share one picture instead of one each: a blob of millions of empty entries must
    // cost what its bytes hold.
    render::CSurface* SharedEmptyPicture();

    int32_t emptyTail_ = 0;
    std::unique_ptr<render::CSurface> sharedEmpty_;
    std::vector<base::BudgetReservation> reservations_;
    bool overBudget_ = false;
};

}  // namespace velmora::scene
