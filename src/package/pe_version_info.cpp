/*
 * Finds the version resource of a Windows executable by walking its headers directly, then
 * searches the nested version blocks for two strings. The path runs from the DOS and PE headers to
 * the section table, through three resource directory levels to the data, which is copied into
 * memory and parsed as a tree of blocks. File reads go through a view that checks them against the
 * file length, and block parsing is held within the parent's end. A failed step returns an empty
 * optional, which callers pass on. The package test builds on the resulting strings.
 */
#include "package/pe_version_info.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/cp932.h"
#include "package/byte_order.h"
#include "package/random_access_file.h"
#include "package/table_file_format.h"

namespace velmora::package {
namespace {

constexpr uint32_t kResourceVersion = 16;  // RT_VERSION
constexpr uint32_t kResourceDirectoryIndex = 2;
// A cap of 1 MiB, tested before the buffer is allocated, since the size comes from the file.
constexpr uint32_t kMaxVersionResource = 1 << 20;

// Reads pieces of the file, every one checked against its length.
class FileView {
  public:
    explicit FileView(RandomAccessFile& file) : file_(file), length_(file.Length()) {}
    // Succeeds when the whole range lies in the file and was read in full; a short read counts as
    // failure.
    bool Read(int64_t offset, void* out, size_t size) {
        return offset >= 0 && offset + static_cast<int64_t>(size) <= length_ &&
               file_.ReadAt(offset, out, size) == static_cast<int64_t>(size);
    }
    std::optional<uint32_t> U32(int64_t offset) {
        uint8_t b[4];
        return Read(offset, b, 4) ? std::optional<uint32_t>(ReadU32(b)) : std::nullopt;
    }
    std::optional<uint16_t> U16(int64_t offset) {
        uint8_t b[2];
        return Read(offset, b, 2) ? std::optional<uint16_t>(uint16_t(b[0] | b[1] << 8))
                                  : std::nullopt;
    }

  private:
    RandomAccessFile& file_;
    int64_t length_;
};

struct Section {
    uint32_t virtualAddress;
    uint32_t virtualSize;
    uint32_t rawSize;
    uint32_t rawOffset;
};

// Maps a relative virtual address to a file position. With a section at address 0x1000 and file
// offset 0x200, 0x1058 gives 0x200 + 0x58 = 0x258. An address past the section's raw data has no
// bytes in the file and gives nothing.
std::optional<int64_t> FileOffsetOf(const std::vector<Section>& sections, uint32_t rva) {
    for (const Section& s : sections) {
        uint32_t span = std::max(s.virtualSize, s.rawSize);
        if (rva >= s.virtualAddress && rva - s.virtualAddress < span &&
            rva - s.virtualAddress < s.rawSize) {
            return int64_t{s.rawOffset} + (rva - s.virtualAddress);
        }
    }
    return std::nullopt;
}

// The offset (within the resource section) of the entry with `id` in a resource directory, or
// of its first entry when `id` is not given.
std::optional<uint32_t> FindEntry(FileView& view, int64_t resourceBase, uint32_t directory,
                                  std::optional<uint32_t> id) {
    // A directory has a 16-byte header whose last two fields count the named and the numbered
    // entries; the 8-byte entries follow, named ones first.
    auto named = view.U16(resourceBase + directory + 12);
    auto numbered = view.U16(resourceBase + directory + 14);
    if (!named || !numbered) {
        return std::nullopt;
    }
    uint32_t count = uint32_t{*named} + *numbered;
    for (uint32_t i = 0; i < count; ++i) {
        int64_t entry = resourceBase + directory + 16 + int64_t{i} * 8;
        auto name = view.U32(entry);
        auto target = view.U32(entry + 4);
        if (!name || !target) {
            return std::nullopt;
        }
        // A set top bit in the first field marks an entry identified by a name string, which
        // cannot match a numeric id.
        if (!id || (!(*name & 0x80000000u) && *name == *id)) {
            // Returned with its top bit intact, because the caller uses that bit to tell a
            // subdirectory from a data entry.
            return *target;
        }
    }
    return std::nullopt;
}

std::optional<Bytes> VersionResource(FileView& view) {
    if (auto mz = view.U16(0); !mz || *mz != 0x5A4D) {
        return std::nullopt;
    }
    auto header = view.U32(0x3C);
    // An empty optional also compares unequal, so a failed read of the signature ends here too.
    if (!header || view.U32(*header) != 0x00004550u) {  // "PE\0\0"
        return std::nullopt;
    }
    // The 20-byte COFF header follows the 4-byte signature, and the optional header follows that.
    int64_t coff = int64_t{*header} + 4;
    auto sectionCount = view.U16(coff + 2);
    auto optionalSize = view.U16(coff + 16);
    int64_t optional = coff + 20;
    auto magic = view.U16(optional);
    if (!sectionCount || !optionalSize || !magic) {
        return std::nullopt;
    }
    int64_t directories;
    int64_t directoryCountAt;
    // PE32 and PE32+ differ in the width of some fields, which puts the directory table 16 bytes
    // later in PE32+. The entry count sits in the 4 bytes before the table in both.
    if (*magic == 0x10B) {
        directoryCountAt = optional + 92;
        directories = optional + 96;
    } else if (*magic == 0x20B) {
        directoryCountAt = optional + 108;
        directories = optional + 112;
    } else {
        return std::nullopt;
    }
    auto directoryCount = view.U32(directoryCountAt);
    // The table must have an entry 2 and that entry must end inside the optional header; otherwise
    // the read below would take section table bytes for it.
    if (!directoryCount || *directoryCount <= kResourceDirectoryIndex ||
        directories + (kResourceDirectoryIndex + 1) * 8 > optional + *optionalSize) {
        return std::nullopt;
    }
    auto resourceRva = view.U32(directories + kResourceDirectoryIndex * 8);
    std::vector<Section> sections;
    // The section table starts where the stated optional header size ends, not after a fixed
    // length.
    int64_t table = optional + *optionalSize;
    for (uint16_t i = 0; i < *sectionCount; ++i) {
        uint8_t raw[40];
        if (!view.Read(table + int64_t{i} * 40, raw, sizeof raw)) {
            return std::nullopt;
        }
        // The header stores the virtual size at 8 before the address at 12, while Section takes
        // the address first.
        sections.push_back(
            {ReadU32(raw + 12), ReadU32(raw + 8), ReadU32(raw + 16), ReadU32(raw + 20)});
    }
    if (!resourceRva || *resourceRva == 0) {
        return std::nullopt;
    }
    auto resourceBase = FileOffsetOf(sections, *resourceRva);
    if (!resourceBase) {
        return std::nullopt;
    }
    // Type, then name: subdirectories; the language level's entry is the data entry.
    uint32_t at = 0;
    // Level 0 asks for the version type, level 1 takes the first name whatever its id. Both must
    // lead to a subdirectory, and offsets count from the start of the resource data, not from the
    // current directory.
    for (int level = 0; level < 2; ++level) {
        auto entry =
            FindEntry(view, *resourceBase, at,
                      level == 0 ? std::optional<uint32_t>(kResourceVersion) : std::nullopt);
        if (!entry || !(*entry & 0x80000000u)) {
            return std::nullopt;
        }
        at = *entry & 0x7FFFFFFFu;
    }
    // Takes the first language present; the language block is chosen later, inside the version
    // data.
    auto leaf = FindEntry(view, *resourceBase, at, std::nullopt);
    if (!leaf || (*leaf & 0x80000000u)) {
        return std::nullopt;
    }
    // Unlike the directory offsets, the data entry holds a virtual address, so it needs the
    // section mapping again.
    auto dataRva = view.U32(*resourceBase + *leaf);
    auto dataSize = view.U32(*resourceBase + *leaf + 4);
    if (!dataRva || !dataSize || *dataSize > kMaxVersionResource) {
        return std::nullopt;
    }
    auto dataOffset = FileOffsetOf(sections, *dataRva);
    Bytes data(*dataSize);
    if (!dataOffset || !view.Read(*dataOffset, data.data(), data.size())) {
        return std::nullopt;
    }
    return data;
}

// One block of the version information: length, value length, type, key, value, children.
struct Block {
    size_t begin = 0;
    size_t end = 0;  // begin + length, within the data
    std::u16string key;
    size_t valueBegin = 0;
    size_t valueEnd = 0;
    size_t childrenBegin = 0;
};

size_t Align4(size_t offset) {
    return (offset + 3) & ~size_t{3};
}

// Parses the block at `begin`, which must end by `limit`. The header is three 16-bit fields,
// followed by a zero-terminated UTF-16 key.
std::optional<Block> ReadBlock(const Bytes& data, size_t begin, size_t limit) {
    if (begin + 6 > limit) {
        return std::nullopt;
    }
    size_t length = data[begin] | data[begin + 1] << 8;
    size_t valueLength = data[begin + 2] | data[begin + 3] << 8;
    bool text = (data[begin + 4] | data[begin + 5] << 8) == 1;
    // A minimum length of 6 also guarantees that FindChild moves forward with each block.
    if (length < 6 || begin + length > limit) {
        return std::nullopt;
    }
    Block block;
    block.begin = begin;
    block.end = begin + length;
    size_t at = begin + 6;
    while (true) {
        if (at + 2 > block.end) {
            return std::nullopt;
        }
        char16_t c = static_cast<char16_t>(data[at] | data[at + 1] << 8);
        at += 2;
        if (c == 0) {
            break;
        }
        block.key += c;
    }
    // Padding is counted from the block's start. For the key "ProductName", 6 + 24 bytes end at
    // 30, so the value starts at 32. Results are clamped to the block's end, so an oversized value
    // length cannot reach into a sibling.
    block.valueBegin = std::min(Align4(at - begin) + begin, block.end);
    // Text values give their length in 16-bit characters, binary values in bytes.
    block.valueEnd = std::min(block.valueBegin + valueLength * (text ? 2 : 1), block.end);
    block.childrenBegin = std::min(Align4(block.valueEnd - begin) + begin, block.end);
    return block;
}

// Ignores case for ASCII letters, so a language block written as "041104B0" matches too.
bool KeyIs(const std::u16string& key, std::string_view wanted) {
    if (key.size() != wanted.size()) {
        return false;
    }
    for (size_t i = 0; i < key.size(); ++i) {
        char16_t a = key[i];
        char b = wanted[i];
        auto lower = [](auto c) { return (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c; };
        if (lower(a) != static_cast<char16_t>(lower(b))) {
            return false;
        }
    }
    return true;
}

// Looks at direct children and returns the first match. A malformed child ends the search, as its
// length is needed to find the next one.
std::optional<Block> FindChild(const Bytes& data, const Block& parent, std::string_view key) {
    for (size_t at = parent.childrenBegin; at < parent.end;) {
        auto child = ReadBlock(data, at, parent.end);
        if (!child) {
            return std::nullopt;
        }
        if (KeyIs(child->key, key)) {
            return child;
        }
        // The padding between children belongs to neither child's length, so it is added here,
        // relative to the parent.
        at = Align4(child->end - parent.begin) + parent.begin;
    }
    return std::nullopt;
}

std::optional<std::string> StringValue(const Bytes& data, const Block& table,
                                       std::string_view key) {
    auto value = FindChild(data, table, key);
    if (!value) {
        return std::nullopt;
    }
    std::string utf16;
    // Ends at a zero character or at the value's end, whichever comes first; a leftover odd byte
    // is ignored.
    for (size_t at = value->valueBegin; at + 1 < value->valueEnd; at += 2) {
        if (data[at] == 0 && data[at + 1] == 0) {
            break;
        }
        utf16 += static_cast<char>(data[at]);
        utf16 += static_cast<char>(data[at + 1]);
    }
    return base::Utf16LeToCp932(utf16);
}

}  // namespace

std::optional<VersionStrings> ReadVersionStrings(const std::filesystem::path& path,
                                                 std::string_view languageBlock) {
    RandomAccessFile file;
    if (!file.Open(path, RandomAccessFile::Mode::Read)) {
        return std::nullopt;
    }
    FileView view(file);
    auto data = VersionResource(view);
    if (!data) {
        return std::nullopt;
    }
    auto root = ReadBlock(*data, 0, data->size());
    if (!root || !KeyIs(root->key, "VS_VERSION_INFO")) {
        return std::nullopt;
    }
    // From here the file counts as having version information: a missing string table or string
    // leaves its field empty instead of failing the call.
    VersionStrings strings;
    auto info = FindChild(*data, *root, "StringFileInfo");
    auto table = info ? FindChild(*data, *info, languageBlock) : std::nullopt;
    if (table) {
        strings.fileDescription = StringValue(*data, *table, "FileDescription");
        strings.productName = StringValue(*data, *table, "ProductName");
    }
    return strings;
}

bool IsWorkPackage(const std::filesystem::path& path) {
    auto strings = ReadVersionStrings(path);
    if (!strings || !strings->fileDescription) {
        return false;
    }
    const std::string& description = *strings->fileDescription;
    if (description != kProjectDescription && description != kScreenSaverDescription) {
        return false;
    }
    // A missing product name compares unequal to the text, so it gives false.
    return strings->productName == std::string(kScreenSaverProductName);
}

}  // namespace velmora::package
