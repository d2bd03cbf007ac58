/*
 * Judges a file one layer at a time and prints a verdict line for each layer it reaches. The bytes
 * choose the route: a package passes its marker and stream checks before its table file is copied
 * out, while a bare table file goes straight to the table check, where both routes end. A layer
 * that fails stops the run when the next one cannot be reached through it. The exit status comes
 * from these checks, and the pictures, looked at last, only add lines to the report.
 */
#include <cstdio>

#include "package/compressed_stream.h"
#include "package/pe_version_info.h"
#include "package/table_file_reader.h"
#include "package/work_writer.h"
#include "tool/picture_check.h"
#include "tool/subcommands.h"
#include "tool/tool_support.h"

namespace velmora::tool {
namespace {

constexpr char kHelp[] =
    "usage: velmora-tool check FILE\n"
    "\n"
    "Tells whether FILE is an intact Work, telling a table file and a package by their bytes\n"
    "(not by the name): for a screen-saver program whether it was made by the authoring tool,\n"
    "for a package whether its markers are in place and its compressed stream inflates, for a\n"
    "table file whether its tables read (an empty file is a table file without tables).\n"
    "Each picture the Work holds or names is opened as the player opens it; one it cannot show\n"
    "is listed with the reason. Such a picture does not change the exit status: the player\n"
    "plays the Work without it.\n"
    "The file is only read.\n"
    "Exit status: 0 intact, 1 damaged or not a Work, 2 bad arguments.\n";

// Returns nothing, so a refused picture cannot reach the exit status. With five pictures and one
// refusal it prints the refusal and then "pictures: 5, 1 refused".
void ReportPictures(const package::TableFileView& tables, const std::filesystem::path& workFolder) {
    const std::vector<PictureVerdict> verdicts = CheckPictures(tables, workFolder);
    std::size_t refused = 0;
    for (const PictureVerdict& verdict : verdicts) {
        if (!verdict.refusal.empty()) {
            ++refused;
            std::printf("picture \"%s\" (%s): refused: %s\n", verdict.object.c_str(),
                        verdict.named ? "named" : "held", verdict.refusal.c_str());
        }
    }
    if (!verdicts.empty()) {
        std::printf("pictures: %zu, %zu refused\n", verdicts.size(), refused);
    }
}

// `workFolder` is where the Work's named files are looked for: the folder of the file the user
// gave, also when the table file is a copy taken out of a package.
int CheckTableFile(const std::filesystem::path& file, const std::filesystem::path& workFolder) {
    auto bytes = package::ReadFileBytes(file);
    if (!bytes) {
        std::printf("table file: cannot be read\n");
        return kExitFailed;
    }
    // A failure here leaves no tables to look at, so the check ends. A damaged single table is
    // kept in the view with its own error, and the loop below goes on to name each such table.
    auto view = package::ParseTableFile(*bytes);
    if (!view) {
        std::printf("table file: damaged (%s)\n", view.error().c_str());
        return kExitFailed;
    }
    bool sound = true;
    for (const package::TableView& table : view->tables) {
        if (!table.error.empty()) {
            std::printf("table file: damaged table (%s)\n", table.error.c_str());
            sound = false;
        }
    }
    if (sound) {
        std::printf("table file: intact, %zu tables\n", view->tables.size());
    }
    // Runs even after a damaged table, since the tables that did read may still name pictures.
    ReportPictures(*view, workFolder);
    return sound ? kExitSound : kExitFailed;
}

// The path is made absolute first because a bare name such as "a.scr" has an empty parent path.
// The overload with an error code reports failure through it instead of throwing.
std::filesystem::path WorkFolder(const std::filesystem::path& file) {
    std::error_code error;
    return std::filesystem::absolute(file, error).parent_path();
}

int CheckPackageFile(const std::filesystem::path& file, bool screenSaver) {
    bool sound = true;
    // A program that is not a Work package does not end the check here: its markers and stream are
    // still reported, and `sound` turns the result into a failure at the end.
    if (screenSaver) {
        bool work = package::IsWorkPackage(file);
        std::printf("work package: %s\n", work ? "yes" : "no");
        sound = work;
    }
    if (auto fatal = package::CheckPackage(file, ToolPackageSettings(file))) {
        std::printf("package markers: damaged\n");
        return kExitFailed;
    }
    std::printf("package markers: intact\n");
    // The copy can fail in three ways, tested in turn before its file is used: a fatal condition,
    // an error text, and a stream that did not inflate.
    TableFileCopy copy = CopyTableFile(file);
    if (copy.fatal) {
        std::printf("package trailer: damaged\n");
        return kExitFailed;
    }
    if (!copy.error.empty()) {
        return Failure("check", copy.error);
    }
    if (copy.inflateResult != package::kInflateDone) {
        std::printf("compressed stream: damaged (InflateStream result %d)\n", copy.inflateResult);
        return kExitFailed;
    }
    std::error_code error;
    std::printf("compressed stream: inflates to %ju bytes\n",
                static_cast<uintmax_t>(std::filesystem::file_size(copy.file->path(), error)));
    // `copy` has to stay alive through this call, as the path being checked comes from the file it
    // holds. The named pictures are looked for beside the original.
    return sound ? CheckTableFile(copy.file->path(), WorkFolder(file)) : kExitFailed;
}

}  // namespace

int RunCheck(const std::vector<std::string>& args) {
    auto parsed = ParseCommandArgs("check", kHelp, args, {}, {});
    if (!parsed) {
        return parsed.error();
    }
    const ParsedArgs& a = *parsed;
    if (a.positional.size() != 1) {
        return UsageError("check", "expected one FILE");
    }
    std::filesystem::path file = a.positional[0];
    if (auto problem = InputProblem(file)) {
        return Failure("check", *problem);
    }
    std::printf("file: %s\n", file.c_str());
    // Both package kinds take the same route; the flag only adds the question whether the program
    // is a Work package.
    switch (KindByContent(file)) {
        case WorkFileKind::Scr:
            return CheckPackageFile(file, true);
        case WorkFileKind::Spv:
            return CheckPackageFile(file, false);
        case WorkFileKind::TableFile:
            return CheckTableFile(file, WorkFolder(file));
        case WorkFileKind::Other:
            break;
    }
    std::printf("not a Work: neither a table file nor a package (by its bytes)\n");
    return kExitFailed;
}

}  // namespace velmora::tool
