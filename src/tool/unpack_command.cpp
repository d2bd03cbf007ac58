/*
 * Takes the table file out of a package and writes it unchanged to the path given with -o. The
 * input is checked and identified by its bytes, then CopyTableFile inflates it into a temporary
 * file, and only a complete result is copied on to the output. A damaged stream therefore ends the
 * run before the output is touched.
 */
#include <cstdio>
#include <vector>

#include "base/output_file.h"
#include "package/compressed_stream.h"
#include "package/random_access_file.h"
#include "tool/subcommands.h"
#include "tool/tool_support.h"

namespace velmora::tool {
namespace {

constexpr char kHelp[] =
    "usage: velmora-tool unpack PACKAGE -o OUT.sav\n"
    "\n"
    "Writes the table file inside a .scr or .spv package to OUT.sav as it is stored (no\n"
    "renumbering, no other change). PACKAGE is only read; OUT.sav appears only when complete.\n"
    "Exit status: 0 written, 1 damaged stream or unwritable output, 2 bad arguments,\n"
    "249 corrupt package (its message names PACKAGE).\n";

}  // namespace

int RunUnpack(const std::vector<std::string>& args) {
    auto parsed = ParseCommandArgs("unpack", kHelp, args, {"-o"}, {});
    if (!parsed) {
        return parsed.error();
    }
    const ParsedArgs& a = *parsed;
    if (a.positional.size() != 1 || !a.values.contains("-o")) {
        return UsageError("unpack", "expected PACKAGE and -o OUT.sav");
    }
    std::filesystem::path package = a.positional[0];
    std::filesystem::path out = a.values.at("-o");
    if (auto problem = InputProblem(package)) {
        return Failure("unpack", *problem);
    }
    WorkFileKind kind = KindByContent(package);
    // A readable file of the wrong kind counts as a bad argument (status 2), not as a damaged
    // input (status 1).
    if (kind != WorkFileKind::Scr && kind != WorkFileKind::Spv) {
        return UsageError("unpack", package.string() + " is not a package (by its bytes)");
    }
    if (auto refused = RefuseOutputOverInput("unpack", out, {package})) {
        return *refused;
    }
    TableFileCopy copy = CopyTableFile(package);
    // The three results are tested in turn: a fatal one exits with its own code, error means a
    // file could not be read or written, and inflateResult has meaning only when neither is set.
    if (copy.fatal) {
        std::fprintf(stderr, "velmora-tool unpack: %s\n", copy.fatal->message.c_str());
        return ExitStatusOf(*copy.fatal);
    }
    if (!copy.error.empty()) {
        return Failure("unpack", copy.error);
    }
    if (copy.inflateResult != package::kInflateDone) {
        return Failure("unpack", "the compressed stream is damaged (InflateStream result " +
                                     std::to_string(copy.inflateResult) + ")");
    }
    package::RandomAccessFile table;
    if (!table.Open(copy.file->path(), package::RandomAccessFile::Mode::Read)) {
        return Failure("unpack", "cannot read " + copy.file->path().string());
    }
    auto failed = base::WriteFileReplacing(out, [&table](std::FILE* file) {
        std::vector<uint8_t> block(1 << 20);
        for (int64_t offset = 0;;) {
            int64_t n = table.ReadAt(offset, block.data(), block.size());
            // A negative count is a read error and 0 is the end of the table. The offset grows by
            // what was really read, so a short read loses nothing.
            if (n < 0) {
                return false;
            }
            if (n == 0) {
                return true;
            }
            // Fewer bytes written than read counts as failure, and false hands it to
            // WriteFileReplacing.
            if (std::fwrite(block.data(), 1, static_cast<size_t>(n), file) !=
                static_cast<size_t>(n)) {
                return false;
            }
            offset += n;
        }
    });
    if (failed) {
        return Failure("unpack", *failed);
    }
    return kExitSound;
}

}  // namespace velmora::tool
