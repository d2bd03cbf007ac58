#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "base/memory_budget.h"
#include "media/movie.h"
#include "media/sound.h"
#include "render/surface.h"
#include "scene/clock_object.h"
#include "scene/continue_graphics.h"
#include "scene/motion_path.h"
#include "scene/scene_context.h"
#include "scene/text_object.h"

namespace velmora::scene {

// Load results of CSceneObject::LoadFromRecord (other non-zero values come from the picture,
// movie and sound loaders).
namespace object_result {
inline constexpr int32_t kLoaded = 0;
inline constexpr int32_t kUnreadable = 1;   // missing or unreadable file or data, text without data
inline constexpr int32_t kNotInflated = 5;  // "圧縮データ" that does not inflate; empty folder
inline constexpr int32_t kNotLoaded = 255;
}  // namespace object_result

// The picture of a picture object, with its decoded bytes held from the Work's budget while
// the picture lives.
struct PictureContent {
    std::unique_ptr<render::CSurface> surface;
    base::BudgetReservation reservation;
};

// What an object shows or plays, one alternative per kind in the order of
// CSceneObject::ObjectKind after "none". A kind whose record held no data yet keeps an empty
// pointer: the object is of that kind without content.
using ObjectContent =
    std::variant<std::monostate, PictureContent, std::unique_ptr<media::CMovie>,
                 std::unique_ptr<media::CSound>, std::unique_ptr<CTextObject>,
                 std::unique_ptr<CClockObject>, std::unique_ptr<CContinueGraphics>>;

// One object of a Work's object table: a picture, movie, sound, text, clock or picture sequence,
// with its settings and its motion path.
class CSceneObject {
  public:
    enum ObjectKind : int32_t {
        kNone = -1,
        kPicture = 0,
        kMovie = 1,
        kSound = 2,
        kText = 3,
        kClock = 4,
        kSequence = 5,
    };

    // `context` (not owned) must outlive the object; it gives the frame duration, the display
    // depth and where stored paths are looked for.
    explicit CSceneObject(const SceneContext& context);
    virtual ~CSceneObject();
    CSceneObject(const CSceneObject&) = delete;
    CSceneObject& operator=(const CSceneObject&) = delete;

    // Builds the object from the record's values (texts in cp932). 0 on success, also kept in
    // LoadResult(); on any other result the object is cleared.
    int32_t LoadFromRecord(int32_t recordId, std::string_view recordName,
                           std::span<const uint8_t> data, std::string_view recordKind,
                           std::string_view recordOtherData);
    // Fills a picture, movie or sound object built from a record without data with the content
    // of the file at `path` (UTF-8). 0 on success, also kept in LoadResult(); on any other result
    // (another kind: object_result::kUnreadable) the object is cleared.
    int32_t LoadContentFile(const std::string& path);
    // Puts content made elsewhere in the object's place (a player the caller prepared).
    void SetContent(ObjectContent content) { content_ = std::move(content); }
    void Clear();
    // Every visual object moves: without a setting of its own on a spline path.
    void EnsureMotionPath();
    int32_t ContentWidth() const;
    int32_t ContentHeight() const;

    // The "ContinueGraphics(X,T)," setting: X = 0 and T = 100 when absent, T = 100 without a
    // comma after X.
    static std::pair<int32_t, int32_t> ReadContinueGraphics(std::string_view settings);

    int32_t Id() const { return id_; }
    const std::string& Name() const { return name_; }
    const std::string& Kind() const { return kind_; }
    const std::string& OtherData() const { return otherData_; }
    // The file that was loaded (UTF-8), or the folder.
    const std::optional<std::string>& SourcePath() const { return sourcePath_; }
    ObjectKind ContentKind() const {
        return static_cast<ObjectKind>(static_cast<int32_t>(content_.index()) - 1);
    }
    // The content of its kind, or null (another kind, or a kind without content).
    render::CSurface* Picture() const;
    media::CMovie* Movie() const { return Held<media::CMovie>(); }
    media::CSound* Sound() const { return Held<media::CSound>(); }
    CTextObject* Text() const { return Held<CTextObject>(); }
    CClockObject* Clock() const { return Held<CClockObject>(); }
    CContinueGraphics* Sequence() const { return Held<CContinueGraphics>(); }
    bool SubFolders() const { return subFolders_ != 0; }
    bool BlackTransparent() const { return blackTransparent_ != 0; }
    const CMotionPath* Motion() const { return motion_.get(); }
    int32_t LoadResult() const { return loadResult_; }

    const SceneContext& Context() const { return *context_; }

  protected:
    int32_t LoadPicture(std::span<const uint8_t> data);
    // Decodes the picture file at `path` into the object's picture and keeps its bytes against
    // the budget.
    int32_t LoadPictureFile(const std::string& path);
    // Keeps the decoded picture's bytes against the budget: `code` when they fit (or the load
    // already failed), else `refused`.
    int32_t KeepPictureInBudget(int32_t code, int32_t refused);
    int32_t LoadMovie(std::span<const uint8_t> data);
    int32_t LoadSound(std::span<const uint8_t> data);
    int32_t LoadSequence(std::span<const uint8_t> data);
    // The resolved file a path-shaped data names, or nothing ("missing").
    std::optional<std::string> ResolveDataPath(std::span<const uint8_t> data) const;

  private:
    int32_t Finish(int32_t code);
    // The object's new players, playing through the context's media services and counting
    // against the Work's budget; none without services.
    media::CMovie* NewMovie();
    media::CSound* NewSound();
    // A movie or sound opened from the file the data names, or from the bytes it holds.
    template <typename Media>
    int32_t OpenMediaData(Media& media, std::span<const uint8_t> data);
    template <typename Content>
    Content* Held() const {
        const auto* held = std::get_if<std::unique_ptr<Content>>(&content_);
        return held ? held->get() : nullptr;
    }

    int32_t id_ = 0;
    std::string name_;
    std::string kind_;
    std::string otherData_;
    std::optional<std::string> sourcePath_;
    ObjectContent content_;
    uint8_t subFolders_ = 0;
    uint8_t blackTransparent_ = 0;
    std::unique_ptr<CMotionPath> motion_;
    int32_t loadResult_ = object_result::kNotLoaded;
    const SceneContext* context_;
};

// The data counts as a file path when its bytes up to the first zero hold ':', '\' and '.'.
bool IsFilePathData(std::span<const uint8_t> data);
// The embedded picture of a package wrapper, or nothing when the data is not one (or is cut).
std::optional<std::span<const uint8_t>> PackageWrappedFile(std::span<const uint8_t> data);
// The embedded file of a RIFF wrapper, or the whole data.
std::span<const uint8_t> RiffWrappedFile(std::span<const uint8_t> data);

}  // namespace velmora::scene
