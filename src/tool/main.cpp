#include <cstdio>
#include <string>
#include <vector>

#include "tool/subcommands.h"
#include "tool/tool_support.h"

namespace {

void PrintOverview(std::FILE* out) {
    std::fprintf(out, "usage: velmora-tool COMMAND [ARGUMENTS]\n\ncommands:\n");
    for (const auto& command : velmora::tool::Subcommands()) {
        std::fprintf(out, "  %-10.*s %.*s\n", static_cast<int>(command.name.size()),
                     command.name.data(), static_cast<int>(command.summary.size()),
                     command.summary.data());
    }
    std::fprintf(out, "\n'velmora-tool COMMAND --help' describes one command.\n");
}

}  // namespace

int main(int argc, char** argv) {
    velmora::tool::SetProgramPath(argc > 0 ? argv[0] : "velmora-tool");
    if (argc < 2) {
        PrintOverview(stderr);
        return velmora::tool::kExitUsage;
    }
    std::string name = argv[1];
    if (name == "--help" || name == "-h" || name == "help") {
        PrintOverview(stdout);
        return velmora::tool::kExitSound;
    }
    for (const auto& command : velmora::tool::Subcommands()) {
        if (command.name == name) {
            return command.run(std::vector<std::string>(argv + 2, argv + argc));
        }
    }
    std::fprintf(stderr, "velmora-tool: unknown command '%s'\n\n", name.c_str());
    PrintOverview(stderr);
    return velmora::tool::kExitUsage;
}
