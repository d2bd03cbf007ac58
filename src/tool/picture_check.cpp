/*
 * Tries to load the picture of each picture object in a Work and records why a load fails.
 * CheckPictures decodes the object records, inflates tagged data and then passes the bytes to
 * NamedRefusal or HeldRefusal, depending on whether they are a file path or the picture itself.
 * Both load into a surface first and ask DecoderReason for an explanation only when that fails.
 * One memory budget is shared by the whole run.
 */
#include "tool/picture_check.h"

#include <algorithm>
#include <span>
#include <string_view>

#include "base/cp932.h"
#include "base/input_file.h"
#include "base/memory_budget.h"
#include "base/windows_path.h"
#include "package/work_words.h"
#include "render/picture_decoder.h"
#include "render/surface.h"
#include "scene/object_kind.h"
#include "scene/scene_object.h"
#include "scene/zlib_data.h"
#include "tool/section_fields.h"

namespace velmora::tool {
namespace {

// Without a zero the whole span is returned: A, B, 0, C gives "AB", and A, B gives "AB" too. The
// view points into the given bytes and must not outlive them.
std::string_view UpToZero(std::span<const std::uint8_t> bytes) {
    const auto zero = std::find(bytes.begin(), bytes.end(), std::uint8_t{0});
    return {reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::size_t>(zero - bytes.begin())};
}

// Why the decoders refuse bytes the player could not show.
std::string DecoderReason(std::span<const std::uint8_t> bytes, base::MemoryBudget& budget) {
    // Decoding can succeed although the surface load failed, and then there is no decoder error to
    // pass on.
    auto decoded = render::DecodePicture(bytes.data(), bytes.size(), &budget);
    return decoded ? "the picture cannot be made into a surface" : decoded.error();
}

// A file inside a package wrapper replaces the data for the load and for the reason alike. An
// empty result means the picture loaded.
std::string HeldRefusal(std::span<const std::uint8_t> data, base::MemoryBudget& budget) {
    if (auto wrapped = scene::PackageWrappedFile(data)) {
        data = *wrapped;
    }
    render::CSurface surface;
    surface.SetMemoryBudget(&budget);
    if (surface.LoadPictureBytes(data.data(), data.size(), 32) == 0) {
        return {};
    }
    return DecoderReason(data, budget);
}

std::string NamedRefusal(std::span<const std::uint8_t> data,
                         const std::filesystem::path& workFolder, base::MemoryBudget& budget) {
    base::WindowsPathOptions where;
    where.besideFolder = workFolder;
    const std::string_view stored = UpToZero(data);
    auto found = base::ResolveWindowsPath(stored, where);
    if (!found) {
        return "the file it names (" + base::Cp932ToUtf8(stored) + ") is missing";
    }
    render::CSurface surface;
    surface.SetMemoryBudget(&budget);
    if (surface.LoadPictureFile(found->string(), 32) == 0) {
        return {};
    }
    // The surface gave only a code, so the file is read again to get a reason in words.
    auto bytes = base::ReadRegularFile(*found);
    if (!bytes) {
        return "the file it names cannot be read: " + bytes.error();
    }
    return DecoderReason(*bytes, budget);
}

}  // namespace

std::vector<PictureVerdict> CheckPictures(const package::TableFileView& tables,
                                          const std::filesystem::path& workFolder) {
    // The types must follow the record layout, since fields 1, 2 and 3 are picked by position
    // below as name, data and kind.
    const SectionSpec* objects = FindSection(package::kObjectTableName);
    std::vector<package::FieldType> types;
    for (const FieldSpec& field : objects->fields) {
        types.push_back(field.type);
    }
    // The budget a Work gets, so that a picture is refused here as it is in the player.
    base::MemoryBudget budget;
    std::vector<PictureVerdict> verdicts;
    for (const package::TableView& table : tables.tables) {
        if (table.name != package::kObjectTableName) {
            continue;
        }
        for (const package::RecordView& record : table.records) {
            auto fields = package::DecodeRecord(record, types);
            // A record that does not decode is passed over without a verdict; the test for it must
            // come before fields is dereferenced.
            if (!fields || !scene::IsPictureKind(UpToZero((*fields)[3].bytes))) {
                continue;
            }
            std::span<const std::uint8_t> data = (*fields)[2].bytes;
            if (data.empty()) {
                continue;  // an object whose picture comes later, from a key line
            }
            PictureVerdict verdict;
            verdict.object = base::Cp932ToUtf8(UpToZero((*fields)[1].bytes));
            // Declared outside the if because data may become a view of its bytes, which are still
            // read after the block.
            std::optional<scene::InflatedData> inflated;
            if (scene::StartsWith(data.data(), data.size(), package::kCompressedDataTag)) {
                inflated = scene::InflateTagged(data.data(), data.size(),
                                                package::kCompressedDataTag.size(), &budget);
                if (!inflated) {
                    verdict.refusal = "its compressed data do not inflate";
                    verdicts.push_back(std::move(verdict));
                    continue;
                }
                data = inflated->bytes;
            }
            // Tested after inflating, as compressed data can hold a path as well.
            verdict.named = scene::IsFilePathData(data);
            verdict.refusal =
                verdict.named ? NamedRefusal(data, workFolder, budget) : HeldRefusal(data, budget);
            verdicts.push_back(std::move(verdict));
        }
    }
    return verdicts;
}

}  // namespace velmora::tool
