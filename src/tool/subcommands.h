#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace velmora::tool {

// Exit statuses shared by the subcommands.
inline constexpr int kExitSound = 0;
inline constexpr int kExitFailed = 1;  // the input is damaged or an output cannot be written
inline constexpr int kExitUsage = 2;   // bad arguments

// One subcommand: its name, a one-line summary for the overview, and its entry point, which gets
// the arguments after the name.
struct Subcommand {
    std::string_view name;
    std::string_view summary;
    int (*run)(const std::vector<std::string>& args);
};

// Every subcommand, in the order the overview lists them. A new one is a file of its own with
// its Run function, declared here and added to the table in subcommands.cpp.
const std::vector<Subcommand>& Subcommands();

int RunCheck(const std::vector<std::string>& args);
int RunUnpack(const std::vector<std::string>& args);
int RunDump(const std::vector<std::string>& args);
int RunPack(const std::vector<std::string>& args);
int RunInfo(const std::vector<std::string>& args);
int RunRender(const std::vector<std::string>& args);
int RunThumbnail(const std::vector<std::string>& args);
int RunExport(const std::vector<std::string>& args);

}  // namespace velmora::tool
