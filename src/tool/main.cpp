/*
 * Starts the tool, hands its arguments to one subcommand and clears temporary files around it.
 * main installs the termination cleanup and sets the program path before RunCommand looks up the
 * first argument among Subcommands(); the status it returns becomes the exit status.
 */
#include <cstdio>
#include <string>
#include <vector>

#include "base/temp_file_list.h"
#include "base/termination_cleanup.h"
#include "tool/subcommands.h"
#include "tool/tool_support.h"

namespace {

void PrintOverview(std::FILE* out) {
    std::fprintf(out, "usage: velmora-tool COMMAND [ARGUMENTS]\n\ncommands:\n");
    for (const auto& command : velmora::tool::Subcommands()) {
        // The precision limits each field to its size(), so no terminating zero is relied on; the
        // casts are there because * reads an int.
        std::fprintf(out, "  %-10.*s %.*s\n", static_cast<int>(command.name.size()),
                     command.name.data(), static_cast<int>(command.summary.size()),
                     command.summary.data());
    }
    std::fprintf(out, "\n'velmora-tool COMMAND --help' describes one command.\n");
}

int RunCommand(int argc, char** argv) {
    if (argc < 2) {
        PrintOverview(stderr);
        return velmora::tool::kExitUsage;
    }
    std::string name = argv[1];
    if (name == "--help" || name == "-h" || name == "help") {
        PrintOverview(stdout);
        return velmora::tool::kExitSound;
    }
    if (name == "--version") {
        std::printf("velmora-tool %s\n", VELMORA_VERSION);
        return velmora::tool::kExitSound;
    }
    // What a run killed by SIGKILL left (partial caches, staging copies) goes first.
    velmora::base::PurgeLeftoverTempFiles();
    for (const auto& command : velmora::tool::Subcommands()) {
        if (command.name == name) {
            // With argc 2 both pointers are equal and the command gets an empty list.
            return command.run(std::vector<std::string>(argv + 2, argv + argc));
        }
    }
    std::fprintf(stderr, "velmora-tool: unknown command '%s'\n\n", name.c_str());
    PrintOverview(stderr);
    return velmora::tool::kExitUsage;
}

}  // namespace

int main(int argc, char** argv) {
    velmora::base::TerminationCleanup::Install();
    velmora::tool::SetProgramPath(argc > 0 ? argv[0] : "velmora-tool");
    int status = RunCommand(argc, argv);
    // Runs after the command whatever its outcome, so the status is kept in a variable first.
    velmora::base::ProcessTempFileList().PurgeTempFiles();
    return status;
}
