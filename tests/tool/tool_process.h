#pragma once

// Runs the built velmora-tool as a user runs it, for the tests of this folder.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <string>
#include <vector>

#include "package/work_writer.h"

extern char** environ;

namespace velmora::package {

struct ToolResult {
    int status = -1;  // the exit code, or -1 when the tool did not start or end normally
    std::string out;
    std::string err;
};

inline std::string FileText(const std::filesystem::path& path) {
    auto bytes = ReadFileBytes(path);
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

// Runs the tool with `args`; stdout and stderr are captured through files in `folder`.
inline ToolResult RunTool(std::vector<std::string> args, const std::filesystem::path& folder) {
    args.insert(args.begin(), VELMORA_TOOL_PATH);
    std::vector<char*> argv;
    for (std::string& arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    std::filesystem::path out = folder / "stdout.txt";
    std::filesystem::path err = folder / "stderr.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    ToolResult result;
    int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    EXPECT_EQ(spawned, 0);
    if (spawned == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    result.out = FileText(out);
    result.err = FileText(err);
    return result;
}

}  // namespace velmora::package
