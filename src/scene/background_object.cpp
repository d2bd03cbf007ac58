#include "scene/background_object.h"

#include <system_error>

#include "base/file_time.h"
#include "base/output_file.h"
#include "base/temp_file_list.h"
#include "base/work_folder.h"
#include "package/table_file_recordset.h"
#include "package/work_words.h"
#include "scene/colour.h"
#include "scene/truncate.h"

namespace velmora::scene {
namespace {

namespace fs = std::filesystem;

// Little-endian whatever the host: bytes 01 02 00 00 give 513. The caller must have checked that
// four bytes are there.
uint32_t ReadU32(const uint8_t* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

// The content block of a picture, movie or screen-saver background.
struct ContentBlock {
    bool embedded = false;
    // A view into the record's data, not a copy, so the block must not outlive that data.
    std::span<const uint8_t> content;  // the path (without its zero) or the file
    uint8_t displayMode = 0;
    uint32_t colour = 0;
};

// The layout is a flag byte, then either a 32-bit length with that many file bytes or a
// zero-terminated path, then a mode byte and four colour bytes. For example 00 'a' 00 01 FF 00 00
// 00 is the path "a", tiled, in red. Data that ends early gives nullopt.
std::optional<ContentBlock> ReadContentBlock(std::span<const uint8_t> data) {
    if (data.empty())
        return std::nullopt;
    ContentBlock block;
    block.embedded = data[0] != 0;
    size_t at = 1;
    if (block.embedded) {
        if (at + 4 > data.size())
            return std::nullopt;
        const uint32_t length = ReadU32(data.data() + at);
        at += 4;
        // Compared with the bytes left instead of adding to `at`, so that a huge length cannot
        // wrap the sum.
        if (length > data.size() - at)
            return std::nullopt;
        block.content = data.subspan(at, length);
        at += length;
    } else {
        size_t end = at;
        while (end < data.size() && data[end] != 0)
            ++end;
        // A path without its zero is refused, which also keeps `end + 1` within the data.
        if (end >= data.size())
            return std::nullopt;
        block.content = data.subspan(at, end - at);
        at = end + 1;
    }
    if (at + 5 > data.size())
        return std::nullopt;
    block.displayMode = data[at];
    block.colour = ReadU32(data.data() + at + 1) & 0xFFFFFF;
    return block;
}

}  // namespace

CBackgroundObject::CBackgroundObject(const SceneContext& context) : CSceneObject(context) {}

// Kind 0 is a real kind, the colour, so "not a background" has to be tested as a negative result.
int32_t CBackgroundObject::BackgroundKindOf(std::string_view kindText) {
    if (kindText == package::kBackgroundColourKind)
        return kColour;
    if (kindText == package::kBackgroundPictureKind)
        return kPictureBackground;
    if (kindText == package::kBackgroundMovieKind)
        return kMovieBackground;
    if (kindText == package::kBackgroundScreenSaverKind)
        return kScreenSaver;
    return -1;
}

// Leaves fileError as it is, so a message from WriteScreenSaver is still there after the fallback.
void CBackgroundObject::UseDefault() {
    Clear();
    backgroundKind = kColour;
    fillColour = 0;
    if (canvasBitmap)
        canvasBitmap->FillColour(0);
}

// Only the first background record is tried: if its content does not load, later ones are not
// looked at and Build's false is returned.
bool CBackgroundObject::CreateFromWork(const fs::path& tableFile, int32_t displayDepth) {
    int32_t recordId = 0;
    std::string recordName, recordKind, recordOther;
    package::Bytes recordData;
    bool found = false;
    try {
        package::TableFileRecordset objects;
        // The row's columns arrive through these pointers, which is how the loop below sees a new
        // recordKind after each move.
        objects.OpenTable(tableFile, package::kObjectTableName,
                          {&recordId, &recordName, &recordData, &recordKind, &recordOther});
        objects.MoveFirst();
        while (!objects.IsEOF() && BackgroundKindOf(recordKind) < 0)
            objects.MoveNext();
        // Set last inside the try, so an exception from opening or moving leaves it false and
        // leads to the default.
        found = !objects.IsEOF();
    } catch (const package::TableFileError&) {
    } catch (const package::NoCurrentRecord&) {
    }
    // Built once the cursor, and the table data it keeps in memory, are gone: the background's
    // canvas and picture need not stand beside them.
    if (found)
        return Build(recordKind, recordId, recordName, recordData, recordOther, displayDepth);
    // Called for the canvas bitmap it creates; with no data the colour kind fails its size check.
    Build(package::kBackgroundColourKind, 0, {}, {}, {}, displayDepth);
    UseDefault();
    return false;
}

bool CBackgroundObject::CreateFromData(std::string_view kindText, std::span<const uint8_t> data) {
    return Build(kindText, 0, {}, data, {}, 0);
}

bool CBackgroundObject::Build(std::string_view kindText, int32_t recordId,
                              std::string_view recordName, std::span<const uint8_t> data,
                              std::string_view recordOtherData, int32_t depth) {
    const SceneContext& context = Context();
    displayMode = kCentred;
    backgroundKind = kColour;
    fillColour = 0;
    filePath.clear();
    moviePosition = -1;
    canvasBitmap = std::make_unique<render::CSurface>();
    canvasBitmap->CreateBlank(context.contentWidth, context.contentHeight, depth);

    const int32_t kindNumber = BackgroundKindOf(kindText);
    if (kindNumber == kColour) {
        if (data.size() < 4) {
            UseDefault();
            return false;
        }
        fillColour = ReadU32(data.data()) & 0xFFFFFF;
        canvasBitmap->FillColour(ColourToPixel(fillColour));
        return true;
    }
    std::optional<ContentBlock> block = kindNumber > 0 ? ReadContentBlock(data) : std::nullopt;
    if (!block) {
        UseDefault();
        return false;
    }
    bool loaded = false;
    if (kindNumber == kScreenSaver) {
        if (block->embedded) {
            loaded = WriteScreenSaver(block->content);
        } else {
            auto found = base::ResolveWindowsPath(
                std::string_view(reinterpret_cast<const char*>(block->content.data()),
                                 block->content.size()),
                context.paths);
            filePath = found ? found->string()
                             : std::string(reinterpret_cast<const char*>(block->content.data()),
                                           block->content.size());
            loaded = true;
        }
    } else {
        std::vector<uint8_t> content(block->content.begin(), block->content.end());
        if (!block->embedded)
            content.push_back(0);
        const std::string_view asKind = kindNumber == kPictureBackground ? "bmp" : "avi";
        loaded = LoadFromRecord(recordId, recordName, content, asKind, recordOtherData) == 0;
        if (loaded && !block->embedded)
            filePath = SourcePath().value_or("");
    }
    if (!loaded) {
        UseDefault();
        return false;
    }
    displayMode = block->displayMode;
    fillColour = block->colour;
    canvasBitmap->FillColour(ColourToPixel(fillColour));
    if (kindNumber == kPictureBackground)
        RenderPicture();
    backgroundKind = static_cast<uint8_t>(kindNumber);
    return true;
}

bool CBackgroundObject::WriteScreenSaver(std::span<const uint8_t> file) {
    const SceneContext& context = Context();
    auto folder = base::PrivateWorkFolder();
    if (!folder) {
        fileError = folder.error().message;
        return false;
    }
    const fs::path program =
        context.programPath.empty() ? fs::path("velmora") : context.programPath;
    const fs::path target =
        *folder / (program.stem().string() + "scr" + program.extension().string());
    std::error_code error;
    const auto programSize = fs::file_size(program, error);
    const bool programKnown = !error;
    // Only a file of ours is reused: a link in its place is replaced, never run or followed.
    const bool existingIsFile = fs::symlink_status(target, error).type() == fs::file_type::regular;
    const auto existingSize = existingIsFile ? fs::file_size(target, error) : 0;
    if (existingIsFile && !error && programKnown && existingSize == programSize) {
        filePath = target.string();
        return true;
    }
    base::ProcessTempFileList().AddTempFile(target);
    if (auto problem = base::WriteFileReplacing(target, file)) {
        fileError = "cannot write " + *problem;
        return false;
    }
    if (programKnown) {
        if (auto seconds = base::FileModifiedSeconds(program)) {
            base::SetFileModifiedSeconds(target, *seconds);
        }
        fs::permissions(target, fs::status(program, error).permissions(), error);
    }
    filePath = target.string();
    return true;
}

// Works out where content of pw by ph goes and calls drawAt once for each place, so pictures and
// movies share the same display modes.
void CBackgroundObject::RenderContent(int32_t pw, int32_t ph,
                                      const std::function<void(const render::Rect&)>& drawAt) {
    const int32_t cw = canvasBitmap->Width(), ch = canvasBitmap->Height();
    switch (displayMode) {
        case kStretched:
            drawAt({0, 0, cw, ch});
            break;
        case kTiled:
            // A zero step would keep the loops below from ending.
            if (pw <= 0 || ph <= 0)
                break;
            // 64-bit counters cannot overflow when a large tile is added. Tiles keep their full
            // size at the edges: 100 wide on a canvas of 250 starts at 0, 100 and 200, the last
            // reaching past the edge.
            for (int64_t y = 0; y < ch; y += ph) {
                for (int64_t x = 0; x < cw; x += pw) {
                    drawAt({static_cast<int32_t>(x), static_cast<int32_t>(y), pw, ph});
                }
            }
            break;
        default:
            // Also taken for mode bytes outside the enum. Content larger than the canvas gets a
            // negative corner: 200 on 100 starts at 50 - 100 = -50.
            drawAt({cw / 2 - pw / 2, ch / 2 - ph / 2, pw, ph});
            break;
    }
}

void CBackgroundObject::RenderPicture() {
    render::CSurface* picture = Picture();
    if (!picture || picture->IsEmpty() || canvasBitmap->IsEmpty())
        return;
    const render::Rect whole{0, 0, picture->Width(), picture->Height()};
    RenderContent(whole.w, whole.h,
                  [&](const render::Rect& at) { picture->DrawSurface(*canvasBitmap, at, whole); });
}

void CBackgroundObject::RenderMovieFrame() {
    media::CMovie* movie = Movie();
    if (!movie || canvasBitmap->IsEmpty())
        return;
    const render::Rect whole{0, 0, movie->Width(), movie->Height()};
    RenderContent(whole.w, whole.h, [&](const render::Rect& at) {
        movie->DrawFrame(*canvasBitmap, at, whole, false, moviePosition, 1.0f, 0, 0);
    });
}

void CBackgroundObject::DrawFrame(int32_t frame, render::CSurface& canvas, int32_t x, int32_t y,
                                  double scale) {
    if (!canvasBitmap || canvasBitmap->IsEmpty())
        return;
    if (media::CMovie* movie = Movie(); backgroundKind == kMovieBackground && movie) {
        const int32_t length = movie->Length();
        const int64_t time = Trunc32(frame * Context().msPerFrame);
        const int32_t position = length > 0 ? static_cast<int32_t>(time % length) : 0;
        if (position != moviePosition) {
            moviePosition = position;
            RenderMovieFrame();
        }
    }
    const int32_t cw = canvasBitmap->Width(), ch = canvasBitmap->Height();
    canvasBitmap->DrawSurface(canvas, {x, y, Trunc32(cw * scale), Trunc32(ch * scale)},
                              {0, 0, cw, ch});
}

}  // namespace velmora::scene
