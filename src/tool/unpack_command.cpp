#include <cstdio>

#include "package/compressed_stream.h"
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
    "249 corrupt package (its message names this program).\n";

}  // namespace

int RunUnpack(const std::vector<std::string>& args) {
    auto parsed = ParseCommandArgs("unpack", kHelp, args, {"-o"}, {});
    if (auto* status = std::get_if<int>(&parsed)) {
        return *status;
    }
    const ParsedArgs& a = std::get<ParsedArgs>(parsed);
    if (a.positional.size() != 1 || !a.values.contains("-o")) {
        return UsageError("unpack", "expected PACKAGE and -o OUT.sav");
    }
    std::filesystem::path package = a.positional[0];
    std::filesystem::path out = a.values.at("-o");
    WorkFileKind kind = KindOf(package);
    if (kind != WorkFileKind::Scr && kind != WorkFileKind::Spv) {
        return UsageError("unpack", package.string() + " is not a .scr or .spv package");
    }
    std::error_code error;
    if (!std::filesystem::is_regular_file(package, error)) {
        return Failure("unpack", package.string() + ": no such file");
    }
    if (std::filesystem::equivalent(package, out, error)) {
        return UsageError("unpack", "OUT must not be the package itself");
    }
    TableFileCopy copy = CopyTableFile(package);
    if (copy.fatal) {
        std::fprintf(stderr, "%s\n", copy.fatal->message.c_str());
        return ExitStatusOf(*copy.fatal);
    }
    if (!copy.error.empty()) {
        return Failure("unpack", copy.error);
    }
    if (copy.inflateResult != package::kInflateDone) {
        return Failure("unpack", "the compressed stream is damaged (InflateStream result " +
                                     std::to_string(copy.inflateResult) + ")");
    }
    std::filesystem::path temporary = out.string() + ".part";
    std::filesystem::copy_file(copy.file->path(), temporary,
                               std::filesystem::copy_options::overwrite_existing, error);
    if (!error) {
        std::filesystem::rename(temporary, out, error);
    }
    if (error) {
        std::filesystem::remove(temporary, error);
        return Failure("unpack", "cannot write " + out.string());
    }
    return kExitSound;
}

}  // namespace velmora::tool
