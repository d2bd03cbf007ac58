/*
 * Turns a stored record into one scene object: LoadFromRecord inflates tagged data, takes over the
 * settings, picks a content type from the kind word and passes the bytes to the loader for that
 * kind. The bytes may be the content itself, a wrapper around it or the path of a file, and the
 * loaders look at them to tell which. A picture, movie or sound record without data gives an
 * object that has a kind but no content, which LoadContentFile can fill later. Both ways of
 * loading end in Finish, so a failed load leaves only its result code behind. The active
 * alternative of content_ decides the object's kind, and the size getters read from it.
 */
#include "scene/scene_object.h"

#include <cstdio>
#include <fstream>

#include "base/c_numbers.h"
#include "base/input_file.h"
#include "package/work_words.h"
#include "scene/content_budget.h"
#include "scene/context_media.h"
#include "scene/object_kind.h"
#include "scene/truncate.h"
#include "scene/zlib_data.h"

namespace velmora::scene {
namespace {

constexpr std::string_view kMoveTypeWord = "GraphicMoveType";
constexpr std::string_view kContinueGraphicsWord = "ContinueGraphics(";

bool Contains(std::string_view text, std::string_view word) {
    return text.find(word) != std::string_view::npos;
}

// When there is no zero, find gives npos and the view covers all of the data, so an unterminated
// string still ends at the last byte.
std::string_view UpToZero(std::span<const uint8_t> data) {
    std::string_view all(reinterpret_cast<const char*>(data.data()), data.size());
    return all.substr(0, all.find('\0'));
}

// Reads little-endian, byte by byte, so p needs no alignment. The caller must have checked that
// four bytes are there.
uint32_t ReadU32(const uint8_t* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

bool Readable(const std::string& path) {
    return !base::RegularFileProblem(path).has_value();
}

}  // namespace

// The text C:\art\sky.bmp passes; sky.bmp alone lacks the colon and the backslash, so the loaders
// treat it as content bytes.
bool IsFilePathData(std::span<const uint8_t> data) {
    std::string_view head = UpToZero(data);
    return Contains(head, ":") && Contains(head, "\\") && Contains(head, ".");
}

// Walks the wrapper: from offset 73 come two zero-ended strings, 16 bytes that are skipped, a
// third string, a four-byte length and then the file. With the strings "a", "b" and "c", the third
// string starts at 93, the length at 95 and the file at 99.
std::optional<std::span<const uint8_t>> PackageWrappedFile(std::span<const uint8_t> data) {
    constexpr size_t kHeaderEnd = 73;
    bool wrapped = false;
    // Looks at each string that starts before offset 73, though the last may run past it. The step
    // is at least 1, so empty strings cannot stall the loop.
    for (size_t start = 0; start < kHeaderEnd && start < data.size();) {
        std::string_view string = UpToZero(data.subspan(start));
        if (Contains(string, "Package"))
            wrapped = true;
        start += string.size() + 1;
    }
    if (!wrapped || data.size() <= kHeaderEnd)
        return std::nullopt;
    size_t at = kHeaderEnd;
    // Moves past one string and its zero. An unterminated string puts the position one beyond the
    // data, which the second test reports as a failure.
    auto skipString = [&] {
        if (at >= data.size())
            return false;
        at += UpToZero(data.subspan(at)).size() + 1;
        return at <= data.size();
    };
    if (!skipString() || !skipString())
        return std::nullopt;
    at += 16;
    if (at > data.size() || !skipString() || at + 4 > data.size())
        return std::nullopt;
    const uint32_t length = ReadU32(data.data() + at);
    at += 4;
    // Compares with the bytes that remain instead of adding length to the position, so a huge
    // length cannot overflow the sum.
    if (length > data.size() - at)
        return std::nullopt;
    return data.subspan(at, length);
}

// Data that starts with RIFF is already a plain file, and data without the word is handed on
// whole. With fewer than four bytes before the word there is no room for a length, so everything
// from RIFF onwards is taken.
std::span<const uint8_t> RiffWrappedFile(std::span<const uint8_t> data) {
    std::string_view all(reinterpret_cast<const char*>(data.data()), data.size());
    const size_t riff = all.find("RIFF");
    if (riff == 0 || riff == std::string_view::npos)
        return data;
    if (riff < 4)
        return data.subspan(riff);
    // The length stored before the embedded file; a damaged one cannot reach past the data.
    const uint32_t length = ReadU32(data.data() + riff - 4);
    return data.subspan(riff, std::min<size_t>(length, data.size() - riff));
}

// ContentKind() is the variant's index minus one, so monostate at index 0 gives kNone. These
// checks stop the build if the enum and the variant's order drift apart.
static_assert(std::is_same_v<std::variant_alternative_t<CSceneObject::kPicture + 1, ObjectContent>,
                             PictureContent>);
static_assert(std::is_same_v<std::variant_alternative_t<CSceneObject::kMovie + 1, ObjectContent>,
                             std::unique_ptr<media::CMovie>>);
static_assert(std::is_same_v<std::variant_alternative_t<CSceneObject::kSound + 1, ObjectContent>,
                             std::unique_ptr<media::CSound>>);
static_assert(std::is_same_v<std::variant_alternative_t<CSceneObject::kText + 1, ObjectContent>,
                             std::unique_ptr<CTextObject>>);
static_assert(std::is_same_v<std::variant_alternative_t<CSceneObject::kClock + 1, ObjectContent>,
                             std::unique_ptr<CClockObject>>);
static_assert(std::is_same_v<std::variant_alternative_t<CSceneObject::kSequence + 1, ObjectContent>,
                             std::unique_ptr<CContinueGraphics>>);

CSceneObject::CSceneObject(const SceneContext& context) : context_(&context) {}

CSceneObject::~CSceneObject() {
    Clear();
}

// Puts back every member except context_, so the object can be loaded again with the same context.
void CSceneObject::Clear() {
    content_ = std::monostate{};
    motion_.reset();
    id_ = 0;
    name_.clear();
    kind_.clear();
    otherData_.clear();
    sourcePath_.reset();
    subFolders_ = 0;
    blackTransparent_ = 0;
    loadResult_ = object_result::kNotLoaded;
}

// The code is stored after Clear(), because Clear() itself sets the result to kNotLoaded and would
// overwrite it.
int32_t CSceneObject::Finish(int32_t code) {
    if (code != 0)
        Clear();
    loadResult_ = code;
    return code;
}

// "ContinueGraphics(3,50)," gives {3, 50} and "ContinueGraphics(3)," gives {3, 100}, because the
// character after the number is not a comma.
std::pair<int32_t, int32_t> CSceneObject::ReadContinueGraphics(std::string_view settings) {
    const size_t at = settings.find(kContinueGraphicsWord);
    if (at == std::string_view::npos)
        return {0, 100};
    std::string_view rest = settings.substr(at + kContinueGraphicsWord.size());
    size_t consumed = 0;
    const int32_t x = static_cast<int32_t>(base::StrToL(rest, 10, &consumed));
    if (consumed >= rest.size() || rest[consumed] != ',')
        return {x, 100};
    return {x, base::AtoI(rest.substr(consumed + 1))};
}

// The default setting is added to otherData_ itself, so OtherData() reports it too. A path that
// LoadFromRecord has already made is kept and configured again from the same text.
void CSceneObject::EnsureMotionPath() {
    if (!Contains(otherData_, kMoveTypeWord))
        otherData_ += "GraphicMoveType1,";
    if (!motion_)
        motion_ = std::make_unique<CMotionPath>();
    motion_->Configure(otherData_);
}

std::optional<std::string> CSceneObject::ResolveDataPath(std::span<const uint8_t> data) const {
    auto found = base::ResolveWindowsPath(UpToZero(data), context_->paths);
    if (!found)
        return std::nullopt;
    return found->string();
}

// Each kind's branch sets the content alternative even when there is no data, so that
// ContentKind() is right for an object still waiting for its file. The kind word is compared after
// inflating and clearing, and picture and movie words are reduced to "bmp" and "avi".
int32_t CSceneObject::LoadFromRecord(int32_t recordId, std::string_view recordName,
                                     std::span<const uint8_t> data, std::string_view recordKind,
                                     std::string_view recordOtherData) {
    // The inflated bytes count against the budget until the content is built from them.
    std::optional<InflatedData> inflated;
    if (StartsWith(data.data(), data.size(), package::kCompressedDataTag)) {
        inflated = InflateTagged(data.data(), data.size(), package::kCompressedDataTag.size(),
                                 context_->budget);
        if (!inflated) {
            Clear();
            return Finish(object_result::kNotInflated);
        }
        // From here data points into inflated, which therefore has to live until the loaders below
        // have returned.
        data = inflated->bytes;
    }
    // The record's texts may be parts of this object's own strings: copy them first.
    std::string newName(recordName), newKind(recordKind), newOther(recordOtherData);
    Clear();
    id_ = recordId;
    name_ = std::move(newName);
    kind_ = std::move(newKind);
    otherData_ = std::move(newOther);
    // Runs for every kind, so a sound has a motion path only if its settings name one; the visual
    // kinds get theirs from EnsureMotionPath() in any case.
    if (Contains(otherData_, kMoveTypeWord)) {
        motion_ = std::make_unique<CMotionPath>();
        motion_->Configure(otherData_);
    }
    // Both flags must be set before the branches below, since the text, clock and sequence loaders
    // are given them.
    blackTransparent_ = Contains(otherData_, package::kBlackTransparentWord) ? 1 : 0;
    subFolders_ = Contains(otherData_, package::kSubFolderWord) ? 1 : 0;

    if (IsPictureKind(kind_)) {
        kind_ = "bmp";
        content_.emplace<PictureContent>();
        if (!data.empty()) {
            if (int32_t code = LoadPicture(data); code != 0)
                return Finish(code);
        }
        EnsureMotionPath();
    } else if (kind_ == "wav") {
        content_.emplace<std::unique_ptr<media::CSound>>();
        if (!data.empty()) {
            if (int32_t code = LoadSound(data); code != 0)
                return Finish(code);
        }
    } else if (IsMovieKind(kind_)) {
        kind_ = "avi";
        content_.emplace<std::unique_ptr<media::CMovie>>();
        if (!data.empty()) {
            if (int32_t code = LoadMovie(data); code != 0)
                return Finish(code);
        }
        EnsureMotionPath();
    } else if (kind_ == package::kTextKind) {
        // Unlike a picture or movie, a text or clock cannot wait for its content: LoadContentFile
        // has no case for it, so a record without data fails.
        if (data.empty())
            return Finish(object_result::kUnreadable);
        auto& text =
            content_.emplace<std::unique_ptr<CTextObject>>(std::make_unique<CTextObject>());
        // Handed over before the load, so that the budget is known when the text's picture is
        // made.
        text->SetMemoryBudget(context_->budget);
        if (int32_t code = text->LoadText(data.data(), data.size(), blackTransparent_); code != 0) {
            return Finish(code);
        }
        EnsureMotionPath();
    } else if (kind_ == package::kClockKind) {
        if (data.empty())
            return Finish(object_result::kUnreadable);
        auto& clock =
            content_.emplace<std::unique_ptr<CClockObject>>(std::make_unique<CClockObject>());
        clock->SetMemoryBudget(context_->budget);
        if (int32_t code = clock->LoadClock(data.data(), data.size(), blackTransparent_);
            code != 0) {
            return Finish(code);
        }
        EnsureMotionPath();
    } else if (kind_ == package::kSequenceKind) {
        content_.emplace<std::unique_ptr<CContinueGraphics>>();
        if (!data.empty()) {
            if (int32_t code = LoadSequence(data); code != 0)
                return Finish(code);
        }
        EnsureMotionPath();
    }
    // A kind word that matches no branch also ends here: the load succeeds and the object keeps
    // its name and settings, with ContentKind() at kNone.
    return Finish(object_result::kLoaded);
}

// The kind comes from the earlier LoadFromRecord or SetContent. Text, clock, sequence and empty
// objects fall to the default and fail as unreadable, which clears them.
int32_t CSceneObject::LoadContentFile(const std::string& path) {
    int32_t code = object_result::kUnreadable;
    switch (ContentKind()) {
        case kPicture:
            code = LoadPictureFile(path);
            break;
        case kMovie: {
            media::CMovie* movie = NewMovie();
            code = movie ? movie->OpenFile(path) : media::movie_result::kNoDisplay;
            break;
        }
        case kSound: {
            media::CSound* sound = NewSound();
            code = sound ? sound->OpenFile(path) : media::sound_result::kCannotPlay;
            break;
        }
        default:
            break;
    }
    // Set only on success and before Finish(), which leaves the members alone when the code is 0.
    if (code == 0)
        sourcePath_ = path;
    return Finish(code);
}

// Held() does not fit here, because the picture's alternative is a struct that pairs the surface
// with its reservation, not a bare pointer.
render::CSurface* CSceneObject::Picture() const {
    const auto* held = std::get_if<PictureContent>(&content_);
    return held ? held->surface.get() : nullptr;
}

// The path test comes first, then the package wrapper, and whatever is left is decoded as a
// picture file's bytes. Failures to decode bytes all become kUnreadable, while LoadPictureFile
// passes on the surface's own code.
int32_t CSceneObject::LoadPicture(std::span<const uint8_t> data) {
    if (IsFilePathData(data)) {
        std::optional<std::string> path = ResolveDataPath(data);
        if (!path || !Readable(*path))
            return object_result::kUnreadable;
        sourcePath_ = *path;
        return LoadPictureFile(*path);
    }
    auto& picture = content_.emplace<PictureContent>().surface;
    picture = std::make_unique<render::CSurface>();
    // A wrapped picture is decoded with depth 0, which leaves the choice to the surface; the other
    // two routes ask for the display's depth.
    if (auto wrapped = PackageWrappedFile(data)) {
        return KeepPictureInBudget(
            picture->LoadPictureBytes(wrapped->data(), wrapped->size(), 0) == 0
                ? 0
                : object_result::kUnreadable,
            object_result::kUnreadable);
    }
    return KeepPictureInBudget(
        picture->LoadPictureBytes(data.data(), data.size(), context_->colourDepth) == 0
            ? 0
            : object_result::kUnreadable,
        object_result::kUnreadable);
}

int32_t CSceneObject::LoadPictureFile(const std::string& path) {
    auto& picture = content_.emplace<PictureContent>().surface;
    picture = std::make_unique<render::CSurface>();
    return KeepPictureInBudget(picture->LoadPictureFile(path, context_->colourDepth),
                               render::surface_result::kFileOrMemory);
}

// The bytes are reserved after decoding, when the surface exists and its size is known. A refusal
// leaves the decoded picture in content_ until the caller's Finish() clears it.
int32_t CSceneObject::KeepPictureInBudget(int32_t code, int32_t refused) {
    if (code != 0)
        return code;
    // std::get throws if another alternative is active, so a successful code may be passed only
    // while content_ holds the picture.
    auto& picture = std::get<PictureContent>(content_);
    picture.reservation = ReservePicture(context_->budget, *picture.surface);
    return picture.reservation.Held() ? 0 : refused;
}

// Shared by LoadMovie and LoadSound, as both players offer OpenFile and OpenBytes. A path that
// does not resolve to a readable file fails before the player is asked to open it.
template <typename Media>
int32_t CSceneObject::OpenMediaData(Media& media, std::span<const uint8_t> data) {
    if (IsFilePathData(data)) {
        std::optional<std::string> path = ResolveDataPath(data);
        if (!path || !Readable(*path))
            return object_result::kUnreadable;
        sourcePath_ = *path;
        return media.OpenFile(*path);
    }
    std::span<const uint8_t> file = RiffWrappedFile(data);
    return media.OpenBytes(file.data(), file.size());
}

// Replaces the content there was. The returned pointer still belongs to content_ and is valid only
// until the content is next replaced; it is null when no player could be made, and the callers
// turn that into an error code.
media::CMovie* CSceneObject::NewMovie() {
    return content_.emplace<std::unique_ptr<media::CMovie>>(MakeMovie(*context_)).get();
}

media::CSound* CSceneObject::NewSound() {
    return content_.emplace<std::unique_ptr<media::CSound>>(MakeSound(*context_)).get();
}

int32_t CSceneObject::LoadMovie(std::span<const uint8_t> data) {
    media::CMovie* movie = NewMovie();
    return movie ? OpenMediaData(*movie, data) : media::movie_result::kNoDisplay;
}

int32_t CSceneObject::LoadSound(std::span<const uint8_t> data) {
    media::CSound* sound = NewSound();
    return sound ? OpenMediaData(*sound, data) : media::sound_result::kCannotPlay;
}

// Data that starts with "CONG" is a blob holding the sequence; anything else is read as a folder's
// path, up to its first zero.
int32_t CSceneObject::LoadSequence(std::span<const uint8_t> data) {
    auto& sequence =
        content_.emplace<std::unique_ptr<CContinueGraphics>>(std::make_unique<CContinueGraphics>());
    // Has to run before EnsureMotionPath(), which adds text to otherData_ and would make this test
    // fail. At 100.0 ms per frame the setting becomes "ContinueGraphics(0,100),", and the call
    // below reads it back like a stored one.
    if (otherData_.empty()) {
        char setting[64];
        std::snprintf(setting, sizeof setting, "ContinueGraphics(%d,%d),", 0,
                      Trunc32(context_->msPerFrame));
        otherData_ = setting;
    }
    sequence->subFolders = subFolders_;
    sequence->budget = context_->budget;
    auto [originKeys, frameTime] = ReadContinueGraphics(otherData_);
    int32_t code;
    if (StartsWith(data.data(), data.size(), "CONG")) {
        // Only the low byte of the first number is used, so 257 counts as 1.
        code = sequence->LoadBlob(data.data(), data.size(), blackTransparent_,
                                  static_cast<uint8_t>(originKeys), frameTime);
    } else {
        code = sequence->LoadFolder(std::string(UpToZero(data)), blackTransparent_,
                                    static_cast<uint8_t>(originKeys), frameTime,
                                    context_->colourDepth, context_->paths);
    }
    if (code != 0)
        return code;
    sequence->originKeys = static_cast<uint8_t>(originKeys);
    sequence->frameTime = frameTime;
    sourcePath_ = sequence->folderPath;
    return 0;
}

// Gives -1 for a sound, for an object of no kind and for a kind whose content is not there yet,
// since each getter then returns null.
int32_t CSceneObject::ContentWidth() const {
    if (const media::CMovie* movie = Movie())
        return movie->Width();
    if (const render::CSurface* picture = Picture())
        return picture->Width();
    if (const CTextObject* text = Text())
        return text->Width();
    if (const CClockObject* clock = Clock())
        return clock->Width();
    // The size is that of the sequence's current picture, so it can change as currentIndex moves.
    if (CContinueGraphics* sequence = Sequence())
        return sequence->PictureWidth(sequence->currentIndex);
    return -1;
}

int32_t CSceneObject::ContentHeight() const {
    if (const media::CMovie* movie = Movie())
        return movie->Height();
    if (const render::CSurface* picture = Picture())
        return picture->Height();
    if (const CTextObject* text = Text())
        return text->Height();
    if (const CClockObject* clock = Clock())
        return clock->Height();
    if (CContinueGraphics* sequence = Sequence())
        return sequence->PictureHeight(sequence->currentIndex);
    return -1;
}

}  // namespace velmora::scene
