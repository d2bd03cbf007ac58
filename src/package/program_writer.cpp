/*
 * Builds a minimal Windows executable image in memory, with headers and, if asked for, one
 * resource section carrying version information. The version data is made first, from the
 * innermost strings outwards, because each enclosing block stores the length of its contents. It
 * is then wrapped in a resource directory, and the headers are written last from the finished
 * size. The layout matches what the version reader in pe_version_info.cpp walks through.
 */
#include "package/program_writer.h"

#include <cstring>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "base/cp932.h"
#include "package/byte_order.h"

namespace velmora::package {
namespace {

constexpr uint32_t kFileAlignment = 0x200;
constexpr uint32_t kResourceRva = 0x1000;

void AppendU16(Bytes& out, uint16_t v) {
    AppendByte(out, static_cast<uint8_t>(v));
    AppendByte(out, static_cast<uint8_t>(v >> 8));
}

void PadTo(Bytes& out, size_t alignment) {
    while (out.size() % alignment != 0) {
        AppendByte(out, 0);
    }
}

// UTF-8 to UTF-16LE code units (the writer's own texts are valid UTF-8).
std::u16string Utf16(std::string_view utf8) {
    std::u16string out;
    for (size_t i = 0; i < utf8.size();) {
        auto c = static_cast<unsigned char>(utf8[i]);
        uint32_t code = c;
        // The lead byte tells how many bytes follow and how many of its own bits count. For C3 A9,
        // one byte follows: 3 << 6 | 0x29 gives 0xE9.
        size_t extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        if (extra > 0) {
            code = c & (0x3F >> extra);
        }
        for (size_t k = 1; k <= extra && i + k < utf8.size(); ++k) {
            code = code << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        }
        i += extra + 1;
        if (code >= 0x10000) {
            // Codes above 16 bits become a surrogate pair: 0x1F600 leaves 0xF600, giving D83D and
            // DE00.
            code -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (code >> 10));
            out += static_cast<char16_t>(0xDC00 + (code & 0x3FF));
        } else {
            out += static_cast<char16_t>(code);
        }
    }
    return out;
}

void AppendUtf16(Bytes& out, const std::u16string& text) {
    for (char16_t c : text) {
        AppendU16(out, static_cast<uint16_t>(c));
    }
    AppendU16(out, 0);
}

// One version-information block; `valueLength` in bytes for binary values, in characters for
// text values.
Bytes VersionBlock(std::string_view key, const Bytes& value, uint16_t valueLength, bool text,
                   const std::vector<Bytes>& children) {
    // Room for the header, filled in at the end when the total length is known.
    Bytes block(6);
    AppendUtf16(block, Utf16(key));
    PadTo(block, 4);
    AppendBytes(block, value);
    for (const Bytes& child : children) {
        // Padding goes before each child, so it counts in the parent's length but not in the
        // previous child's.
        PadTo(block, 4);
        AppendBytes(block, child);
    }
    block[0] = static_cast<uint8_t>(block.size());
    block[1] = static_cast<uint8_t>(block.size() >> 8);
    block[2] = static_cast<uint8_t>(valueLength);
    block[3] = static_cast<uint8_t>(valueLength >> 8);
    block[4] = text ? 1 : 0;
    return block;
}

Bytes StringBlock(std::string_view key, const std::string& cp932) {
    std::u16string text = Utf16(base::Cp932ToUtf8(cp932));
    Bytes value;
    AppendUtf16(value, text);
    // The length is in characters and includes the terminating zero.
    return VersionBlock(key, value, static_cast<uint16_t>(text.size() + 1), true, {});
}

Bytes VersionInformation(const ProgramVersion& version) {
    Bytes fixed;
    // Thirteen 32-bit words, 52 bytes, starting with the signature of the fixed file information.
    for (uint32_t word : {0xFEEF04BDu, 0x00010000u, 0x00010000u, 0u, 0x00010000u, 0u, 0x3Fu, 0u,
                          0x40004u, 0x1u, 0u, 0u, 0u}) {
        AppendU32(fixed, word);
    }
    Bytes table = VersionBlock(version.languageBlock, {}, 0, true,
                               {StringBlock("FileDescription", version.fileDescription),
                                StringBlock("ProductName", version.productName)});
    Bytes strings = VersionBlock("StringFileInfo", {}, 0, true, {table});
    Bytes translation;
    AppendU16(translation, 0x0411);
    AppendU16(translation, 0x04B0);
    Bytes var = VersionBlock("Translation", translation, 4, false, {});
    Bytes vars = VersionBlock("VarFileInfo", {}, 0, true, {var});
    return VersionBlock("VS_VERSION_INFO", fixed, static_cast<uint16_t>(fixed.size()), false,
                        {strings, vars});
}

// Resource section: type 16 -> name 1 -> language 0x411 -> data entry -> the version data.
Bytes ResourceSection(const Bytes& versionInfo) {
    Bytes out;
    // Writes a directory with a single numbered entry: a 16-byte header and 8 bytes of entry, 0x18
    // in all. The fixed offsets below rely on that size.
    auto directory = [&](uint32_t id, uint32_t target) {
        for (int i = 0; i < 3; ++i) {
            AppendU32(out, 0);
        }
        AppendU16(out, 0);
        AppendU16(out, 1);
        AppendU32(out, id);
        AppendU32(out, target);
    };
    // The directories lie at 0, 0x18 and 0x30, the data entry at 0x48 and, after its 16 bytes, the
    // version data at 0x58. The top bit marks a target that is another directory.
    directory(16, 0x80000000u | 0x18);
    directory(1, 0x80000000u | 0x30);
    directory(0x411, 0x48);
    // The data entry takes a virtual address, so the section's address is added to the offset.
    AppendU32(out, kResourceRva + 0x58);
    AppendU32(out, static_cast<uint32_t>(versionInfo.size()));
    AppendU32(out, 0);
    AppendU32(out, 0);
    AppendBytes(out, versionInfo);
    return out;
}

}  // namespace

Bytes ScreenSaverProgram(const ProgramVersion& version) {
    Bytes resources =
        version.withVersionInfo ? ResourceSection(VersionInformation(version)) : Bytes{};
    Bytes out(0x40);
    out[0] = 'M';
    out[1] = 'Z';
    // The PE header follows directly after the 0x40-byte DOS header.
    StoreU32(out.data() + 0x3C, 0x40);
    AppendBytes(out, std::string_view("PE\0\0", 4));
    uint16_t optionalSize = version.pe32plus ? 240 : 224;
    AppendU16(out, version.pe32plus ? 0x8664 : 0x14C);
    // Without version information there is no section and the resource directory entry stays zero,
    // so ReadVersionStrings finds nothing.
    AppendU16(out, resources.empty() ? 0 : 1);
    AppendU32(out, 0);
    AppendU32(out, 0);
    AppendU32(out, 0);
    AppendU16(out, optionalSize);
    AppendU16(out, 0x0102);
    size_t optional = out.size();
    out.resize(optional + optionalSize);
    // Valid until `out` grows again, so the writes through `o` must come before the section header
    // is appended.
    uint8_t* o = out.data() + optional;
    o[0] = 0x0B;  // 0x10B, or 0x20B for PE32+
    o[1] = version.pe32plus ? 0x02 : 0x01;
    StoreU32(o + 32, 0x1000);                 // section alignment
    StoreU32(o + 36, kFileAlignment);         // file alignment
    StoreU32(o + 56, kResourceRva + 0x1000);  // size of image
    StoreU32(o + 60, kFileAlignment);         // size of headers
    size_t directories = version.pe32plus ? 112 : 96;
    StoreU32(o + directories - 4, 16);  // number of data directories
    if (!resources.empty()) {
        // Entry 2 of the data directories, 8 bytes each, is the resource table.
        StoreU32(o + directories + 2 * 8, kResourceRva);
        StoreU32(o + directories + 2 * 8 + 4, static_cast<uint32_t>(resources.size()));
        Bytes section(40);
        std::memcpy(section.data(), ".rsrc", 5);
        StoreU32(section.data() + 8, static_cast<uint32_t>(resources.size()));
        StoreU32(section.data() + 12, kResourceRva);
        // Rounds up to the file alignment: 0x358 bytes become 0x400.
        uint32_t raw =
            (static_cast<uint32_t>(resources.size()) + kFileAlignment - 1) & ~(kFileAlignment - 1);
        StoreU32(section.data() + 16, raw);
        // The section's data starts at 0x200, because the headers take less than that and are
        // padded to it below.
        StoreU32(section.data() + 20, kFileAlignment);
        StoreU32(section.data() + 36, 0x40000040u);
        AppendBytes(out, section);
    }
    PadTo(out, kFileAlignment);
    AppendBytes(out, resources);
    return out;
}

}  // namespace velmora::package
