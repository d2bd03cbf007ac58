/*
 * Turns a JSON description into a table file, a data package or a screen-saver package, chosen by
 * the ending of the output name. RunPack checks the arguments, reads the description through
 * ReadPackDescription and encodes the result in memory. The output is written last, so a bad
 * description leaves an existing file as it was.
 */
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>

#include "base/output_file.h"
#include "package/program_writer.h"
#include "package/work_writer.h"
#include "tool/pack_description.h"
#include "tool/subcommands.h"
#include "tool/tool_support.h"

namespace velmora::tool {
namespace {

constexpr char kHelp[] =
    "usage: velmora-tool pack DESCRIPTION.json -o OUT.sav|OUT.spv|OUT.scr\n"
    "\n"
    "Builds a Work from a JSON description (environment, objects with data from files or\n"
    "inline, world records with key scripts; see the README) and writes it as a table file\n"
    "(.sav), a data package (.spv) or a screen-saver package (.scr). Files named in the\n"
    "description are read relative to its folder.\n"
    "Exit status: 0 written, 1 bad description or unwritable output, 2 bad arguments.\n";

}  // namespace

int RunPack(const std::vector<std::string>& args) {
    auto parsed = ParseCommandArgs("pack", kHelp, args, {"-o"}, {});
    if (!parsed) {
        return parsed.error();
    }
    const ParsedArgs& a = *parsed;
    if (a.positional.size() != 1 || !a.values.contains("-o")) {
        return UsageError("pack", "expected DESCRIPTION.json and -o OUT");
    }
    std::filesystem::path description = a.positional[0];
    std::filesystem::path out = a.values.at("-o");
    WorkFileKind kind = KindOf(out);
    if (kind == WorkFileKind::Other) {
        return UsageError("pack", "OUT must end in .sav, .spv or .scr");
    }
    std::ifstream in(description);
    if (!in) {
        return Failure("pack", description.string() + ": cannot be read");
    }
    // With exceptions switched off, bad JSON comes back as a discarded value.
    nlohmann::json json = nlohmann::json::parse(in, nullptr, false);
    if (json.is_discarded()) {
        return Failure("pack", description.string() + ": not valid JSON");
    }
    // For a bare file name parent_path() is empty, and names in the description then resolve
    // against the current folder.
    auto read = ReadPackDescription(json, description.parent_path());
    if (!read) {
        return Failure("pack", description.string() + ": " + read.error());
    }
    const PackDescription& d = *read;
    package::Bytes bytes = package::EncodeTableFile(package::WorkTables(d.work));
    // The encoded table is the whole .sav; the two package kinds wrap these same bytes.
    if (kind != WorkFileKind::TableFile) {
        package::PackageOptions options;
        if (kind == WorkFileKind::Scr) {
            // Presence decides, not length: a program described as {} counts as given and yields
            // an empty prefix.
            options.programPrefix = d.program ? *d.program : package::ScreenSaverProgram();
        }
        bytes = package::EncodeWorkPackage(bytes, d.stream, options);
    }
    // Has to precede the write, which replaces whatever stands at out.
    if (auto refused = RefuseOutputOverInput("pack", out, {description})) {
        return *refused;
    }
    if (auto failed = base::WriteFileReplacing(out, bytes)) {
        return Failure("pack", *failed);
    }
    return kExitSound;
}

}  // namespace velmora::tool
