// check opens every picture a Work holds or names as the player does and tells why one is refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../package/table_test_support.h"
#include "package/object_data_writer.h"
#include "package/work_writer.h"
#include "tool_process.h"

namespace velmora::package {
namespace {

namespace fs = std::filesystem;

void PutLe(Bytes& b, std::size_t at, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
    }
}

// A 24-bit BMP of width x height grey pixels: the 14-byte file header, the 40-byte info header,
// rows padded to 4 bytes.
Bytes Bmp(std::uint32_t width, std::uint32_t height) {
    const std::uint32_t stride = (width * 3 + 3) / 4 * 4;
    Bytes bmp(54 + static_cast<std::size_t>(stride) * height, 0x80);
    bmp[0] = 'B';
    bmp[1] = 'M';
    PutLe(bmp, 2, static_cast<std::uint32_t>(bmp.size()), 4);
    PutLe(bmp, 6, 0, 4);
    PutLe(bmp, 10, 54, 4);
    PutLe(bmp, 14, 40, 4);
    PutLe(bmp, 18, width, 4);
    PutLe(bmp, 22, height, 4);
    PutLe(bmp, 26, 1, 2);   // planes
    PutLe(bmp, 28, 24, 2);  // bits per pixel; the compression word follows at 30
    for (std::size_t at = 30; at < 54; ++at) {
        bmp[at] = 0;
    }
    return bmp;
}
Bytes WithField(Bytes bmp, std::size_t at, std::uint32_t v) {
    PutLe(bmp, at, v, 2);
    return bmp;
}
Bytes CutBy(Bytes bytes, std::size_t n) {
    bytes.resize(bytes.size() - n);
    return bytes;
}
Bytes Named(const std::string& path) {
    return ToBytes(path);  // the writer adds the zero
}

TEST(CheckPicturesTest, ARefusedPictureIsListedWithItsReason) {
    testing::TempFolder temp;
    const fs::path dir = temp.path();
    // Named files are looked for by their name in the Work's folder when their path leads nowhere.
    ASSERT_TRUE(WriteFileBytes(dir / "seven.bmp", WithField(Bmp(2, 2), 28, 7)));
    ASSERT_TRUE(WriteFileBytes(dir / "fine.bmp", Bmp(3, 1)));
    struct Case {
        const char* object;
        Bytes data;
        const char* line;  // nullptr: shown, not listed
    };
    const Case cases[] = {
        {"whole", Bmp(2, 2), nullptr},
        {"cut", CutBy(Bmp(4, 4), 12),
         "picture \"cut\" (held): refused: the BMP's pixel rows are cut short"},
        {"compression9", CompressedObjectData(WithField(Bmp(2, 2), 30, 9)),
         "picture \"compression9\" (held): refused: the BMP's compression 9 is not known"},
        {"gone", Named("C:\\pictures\\gone.bmp"),
         "picture \"gone\" (named): refused: the file it names (C:\\pictures\\gone.bmp) is "
         "missing"},
        {"seven", Named("C:\\pictures\\seven.bmp"),
         "picture \"seven\" (named): refused: the BMP's 7 bits per pixel are not known"},
        {"fine", Named("C:\\pictures\\fine.bmp"), nullptr},
    };
    WorkContent work;
    std::size_t refused = 0;
    for (const Case& c : cases) {
        work.objects->push_back({.id = static_cast<int32_t>(work.objects->size()),
                                 .name = c.object,
                                 .data = c.data,
                                 .kind = "bmp"});
        refused += c.line != nullptr ? 1 : 0;
    }
    const Bytes table = EncodeTableFile(WorkTables(work));
    ASSERT_TRUE(WriteFileBytes(dir / "w.sav", table));
    ASSERT_TRUE(WriteFileBytes(dir / "w.spv", EncodeWorkPackage(table)));
    const std::string summary = "pictures: " + std::to_string(std::size(cases)) + ", " +
                                std::to_string(refused) + " refused";
    for (const char* file : {"w.sav", "w.spv"}) {
        SCOPED_TRACE(file);
        const ToolResult check = RunTool({"check", (dir / file).string()}, dir);
        // A Work whose pictures are refused still plays: the exit status is the container's.
        EXPECT_EQ(check.status, 0) << check.out << check.err;
        for (const Case& c : cases) {
            const std::string object = "picture \"" + std::string(c.object) + "\"";
            if (c.line == nullptr) {
                EXPECT_EQ(check.out.find(object), std::string::npos) << check.out;
            } else {
                EXPECT_NE(check.out.find(std::string(c.line) + "\n"), std::string::npos)
                    << check.out;
            }
        }
        EXPECT_NE(check.out.find(summary + "\n"), std::string::npos) << check.out;
    }
}

}  // namespace
}  // namespace velmora::package
