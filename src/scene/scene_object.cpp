/*
 * Turns one stored record into live content and lets go of it again. LoadFromRecord inflates
 * tagged data, clears the object, copies in the record's texts and picks a loader by kind;
 * picture, movie and sound loaders then decide whether the data names a file on disk or holds the
 * file itself. Every return goes through Finish, so a failed load leaves an empty object with only
 * its result code. Visual kinds also get a motion path built from the same settings text. The
 * wrapper helpers work on views into the caller's bytes and copy nothing.
 */
#include "scene/scene_object.h"

#include <cstdio>
#include <fstream>

#include "base/c_numbers.h"
#include "base/input_file.h"
#include "package/work_words.h"
#include "scene/content_budget.h"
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

// Without a zero byte, find gives npos and the whole span is returned, so the data needs no
// terminator.
std::string_view UpToZero(std::span<const uint8_t> data) {
    std::string_view all(reinterpret_cast<const char*>(data.data()), data.size());
    return all.substr(0, all.find('\0'));
}

// Little-endian and byte by byte, so p needs no alignment: 10 01 00 00 (hex) gives 272. The caller
// must make sure that four bytes are there.
uint32_t ReadU32(const uint8_t* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

bool Readable(const std::string& path) {
    return !base::RegularFileProblem(path).has_value();
}

}  // namespace

// `C:\pics\a.bmp` passes, while `pics\a.bmp` has no colon and is handled as embedded content.
bool IsFilePathData(std::span<const uint8_t> data) {
    std::string_view head = UpToZero(data);
    return Contains(head, ":") && Contains(head, "\\") && Contains(head, ".");
}

// Walks the wrapper: a 73-byte header, two zero-terminated strings, 16 bytes, one more string, a
// 32-bit length, then the file. With the strings "a", "b" and "c" the length sits at 73 + 2 + 2 +
// 16 + 2 = 95 and the file starts at 99. The result points into `data` and lives no longer than it
// does.
std::optional<std::span<const uint8_t>> PackageWrappedFile(std::span<const uint8_t> data) {
    constexpr size_t kHeaderEnd = 73;
    bool wrapped = false;
    // Steps from string to string through the header; a string that starts inside it may run past
    // its end and still count.
    for (size_t start = 0; start < kHeaderEnd && start < data.size();) {
        std::string_view string = UpToZero(data.subspan(start));
        if (Contains(string, "Package"))
            wrapped = true;
        start += string.size() + 1;
    }
    if (!wrapped || data.size() <= kHeaderEnd)
        return std::nullopt;
    size_t at = kHeaderEnd;
    // A string without its terminator moves `at` one past the end and fails here. Ending exactly
    // at the end is accepted, and the next step then finds nothing to read.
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
    // `at` is within the data here, so the subtraction cannot wrap, whereas adding a huge length
    // to `at` could on a 32-bit size_t.
    if (length > data.size() - at)
        return std::nullopt;
    return data.subspan(at, length);
}

std::span<const uint8_t> RiffWrappedFile(std::span<const uint8_t> data) {
    std::string_view all(reinterpret_cast<const char*>(data.data()), data.size());
    const size_t riff = all.find("RIFF");
    // Data that begins with the tag is already the bare file, and data without the tag is left for
    // the media loader to judge.
    if (riff == 0 || riff == std::string_view::npos)
        return data;
    // There is no room for a length field before the tag, so everything from the tag on is taken.
    if (riff < 4)
        return data.subspan(riff);
    // The length stored before the embedded file; a damaged one cannot reach past the data.
    const uint32_t length = ReadU32(data.data() + riff - 4);
    return data.subspan(riff, std::min<size_t>(length, data.size() - riff));
}

CSceneObject::CSceneObject(const SceneContext& context) : context_(&context) {}

CSceneObject::~CSceneObject() {
    Clear();
}

// Brings every field but the context pointer back to its unloaded state, so the object can be
// loaded again. The picture goes before its reservation, which keeps the bytes counted until they
// are really freed.
void CSceneObject::Clear() {
    movie.reset();
    picture.reset();
    pictureReservation.Reset();
    sound.reset();
    text.reset();
    clock.reset();
    sequence.reset();
    motion.reset();
    id = 0;
    name.clear();
    kind.clear();
    otherData.clear();
    sourcePath.reset();
    objectKind = kNone;
    subFolders = 0;
    blackTransparent = 0;
    loadResult = object_result::kNotLoaded;
}

// Clear sets loadResult to kNotLoaded, so the code has to be stored after it; the other way round
// the reason for the failure would be lost.
int32_t CSceneObject::Finish(int32_t code) {
    if (code != 0)
        Clear();
    loadResult = code;
    return code;
}

// "ContinueGraphics(3,50)," gives {3, 50}: the first number stops at the comma and the second is
// read from behind it. "ContinueGraphics(3)" gives {3, 100}.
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

// The default is appended to otherData itself, so a second call finds the word and does not add it
// again. An existing path is configured anew instead of being replaced.
void CSceneObject::EnsureMotionPath() {
    if (!Contains(otherData, kMoveTypeWord))
        otherData += "GraphicMoveType1,";
    if (!motion)
        motion = std::make_unique<CMotionPath>();
    motion->Configure(otherData);
}

std::optional<std::string> CSceneObject::ResolveDataPath(std::span<const uint8_t> data) const {
    auto found = base::ResolveWindowsPath(UpToZero(data), context_->paths);
    if (!found)
        return std::nullopt;
    return found->string();
}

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
        // From here `data` points into `inflated`, which is therefore declared at function scope
        // and must outlive the loaders below.
        data = inflated->bytes;
    }
    // The record's texts may be parts of this object's own strings: copy them first.
    std::string newName(recordName), newKind(recordKind), newOther(recordOtherData);
    Clear();
    id = recordId;
    name = std::move(newName);
    kind = std::move(newKind);
    otherData = std::move(newOther);
    // This applies to all kinds: a sound gets a path only if its settings name a move type, while
    // visual kinds are completed by EnsureMotionPath below.
    if (Contains(otherData, kMoveTypeWord)) {
        motion = std::make_unique<CMotionPath>();
        motion->Configure(otherData);
    }
    blackTransparent = Contains(otherData, package::kBlackTransparentWord) ? 1 : 0;
    subFolders = Contains(otherData, package::kSubFolderWord) ? 1 : 0;

    if (IsPictureKind(kind)) {
        kind = "bmp";
        // Empty data is no error for a picture: the object gets its kind and path but no content,
        // and its size reads as -1. Sound, movie and sequence behave alike; text and clock refuse
        // empty data.
        if (!data.empty()) {
            if (int32_t code = LoadPicture(data); code != 0)
                return Finish(code);
        }
        objectKind = kPicture;
        EnsureMotionPath();
    } else if (kind == "wav") {
        if (!data.empty()) {
            if (int32_t code = LoadSound(data); code != 0)
                return Finish(code);
        }
        objectKind = kSound;
    } else if (IsMovieKind(kind)) {
        kind = "avi";
        if (!data.empty()) {
            if (int32_t code = LoadMovie(data); code != 0)
                return Finish(code);
        }
        objectKind = kMovie;
        EnsureMotionPath();
    } else if (kind == package::kTextKind) {
        if (data.empty())
            return Finish(object_result::kUnreadable);
        text = std::make_unique<CTextObject>();
        if (int32_t code = text->LoadText(data.data(), data.size(), blackTransparent); code != 0) {
            return Finish(code);
        }
        objectKind = kText;
        EnsureMotionPath();
    } else if (kind == package::kClockKind) {
        if (data.empty())
            return Finish(object_result::kUnreadable);
        clock = std::make_unique<CClockObject>();
        if (int32_t code = clock->LoadClock(data.data(), data.size(), blackTransparent);
            code != 0) {
            return Finish(code);
        }
        objectKind = kClock;
        EnsureMotionPath();
    } else if (kind == package::kSequenceKind) {
        objectKind = kSequence;
        if (!data.empty()) {
            if (int32_t code = LoadSequence(data); code != 0)
                return Finish(code);
        }
        // Must follow LoadSequence, which writes its default timing only into an empty otherData;
        // the move type added here would keep that from happening.
        EnsureMotionPath();
    }
    // A kind that matches no branch also ends here: it loads successfully with objectKind still
    // kNone.
    return Finish(object_result::kLoaded);
}

// A file's own load code is passed on, while a failure to decode embedded bytes is reported as
// kUnreadable. The members set on the way need no undoing here, since the caller's Finish clears
// them.
int32_t CSceneObject::LoadPicture(std::span<const uint8_t> data) {
    if (IsFilePathData(data)) {
        std::optional<std::string> path = ResolveDataPath(data);
        if (!path || !Readable(*path))
            return object_result::kUnreadable;
        picture = std::make_unique<render::CSurface>();
        sourcePath = *path;
        return KeepPictureInBudget(picture->LoadPictureFile(*path, context_->colourDepth),
                                   render::surface_result::kFileOrMemory);
    }
    picture = std::make_unique<render::CSurface>();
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

// The reservation is made from the decoded surface, so it comes after the load. On refusal the
// picture stays in place until Finish clears it.
int32_t CSceneObject::KeepPictureInBudget(int32_t code, int32_t refused) {
    if (code != 0)
        return code;
    pictureReservation = ReservePicture(context_->budget, *picture);
    return pictureReservation.Held() ? 0 : refused;
}

template <typename Media>
int32_t CSceneObject::OpenMediaData(Media& media, std::span<const uint8_t> data) {
    if (IsFilePathData(data)) {
        std::optional<std::string> path = ResolveDataPath(data);
        if (!path || !Readable(*path))
            return object_result::kUnreadable;
        sourcePath = *path;
        return media.OpenFile(*path);
    }
    std::span<const uint8_t> file = RiffWrappedFile(data);
    return media.OpenBytes(file.data(), file.size());
}

int32_t CSceneObject::LoadMovie(std::span<const uint8_t> data) {
    movie = std::make_unique<media::CMovie>();
    // Set before opening, so that the buffers reserved while opening are counted.
    movie->SetMemoryBudget(context_->budget);
    return OpenMediaData(*movie, data);
}

int32_t CSceneObject::LoadSound(std::span<const uint8_t> data) {
    sound = std::make_unique<media::CSound>();
    sound->SetMemoryBudget(context_->budget);
    return OpenMediaData(*sound, data);
}

int32_t CSceneObject::LoadSequence(std::span<const uint8_t> data) {
    sequence = std::make_unique<CContinueGraphics>();
    // Only a wholly empty text gets this default: 100.0 ms per frame writes
    // "ContinueGraphics(0,100),". Other settings without the word fall back to {0, 100} in
    // ReadContinueGraphics.
    if (otherData.empty()) {
        char setting[64];
        std::snprintf(setting, sizeof setting, "ContinueGraphics(%d,%d),", 0,
                      Trunc32(context_->msPerFrame));
        otherData = setting;
    }
    sequence->subFolders = subFolders;
    sequence->budget = context_->budget;
    auto [originKeys, frameTime] = ReadContinueGraphics(otherData);
    int32_t code;
    // Data without the tag is taken as a folder path up to its first zero. In both calls only the
    // low eight bits of the first setting survive, so 257 becomes 1.
    if (StartsWith(data.data(), data.size(), "CONG")) {
        code = sequence->LoadBlob(data.data(), data.size(), blackTransparent,
                                  static_cast<uint8_t>(originKeys), frameTime);
    } else {
        code = sequence->LoadFolder(std::string(UpToZero(data)), blackTransparent,
                                    static_cast<uint8_t>(originKeys), frameTime,
                                    context_->colourDepth, context_->paths);
    }
    if (code != 0)
        return code;
    sequence->originKeys = static_cast<uint8_t>(originKeys);
    sequence->frameTime = frameTime;
    sourcePath = sequence->folderPath;
    return 0;
}

// LoadFromRecord builds at most one kind of content, so the order of the tests does not matter
// after a load. A sequence answers for its current picture, so its size can change as it advances.
// Sounds and empty objects give -1.
int32_t CSceneObject::ContentWidth() const {
    if (movie)
        return movie->Width();
    if (picture)
        return picture->Width();
    if (text)
        return text->Width();
    if (clock)
        return clock->Width();
    if (sequence)
        return sequence->PictureWidth(sequence->currentIndex);
    return -1;
}

int32_t CSceneObject::ContentHeight() const {
    if (movie)
        return movie->Height();
    if (picture)
        return picture->Height();
    if (text)
        return text->Height();
    if (clock)
        return clock->Height();
    if (sequence)
        return sequence->PictureHeight(sequence->currentIndex);
    return -1;
}

}  // namespace velmora::scene
