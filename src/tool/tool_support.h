#pragma once

#include <filesystem>
#include <initializer_list>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/expected.h"
#include "base/termination_cleanup.h"
#include "package/work_package.h"

namespace velmora::tool {

// The running program's full path.
void SetProgramPath(const char* argv0);
const std::filesystem::path& ProgramPath();
// The package settings of a command that reads `input`: the corrupt-package message names the
// file the user gave (the tool is not the damaged program).
package::PackageSettings ToolPackageSettings(const std::filesystem::path& input);

struct ParsedArgs {
    std::vector<std::string> positional;
    std::map<std::string, std::string, std::less<>> values;
    std::set<std::string, std::less<>> flags;
    bool help = false;
};
// Options in `valued` take the next argument, those in `flags` stand alone, "--help" and "-h"
// ask for help; any other argument starting with '-' is an error (the message).
base::Expected<ParsedArgs> ParseArgs(const std::vector<std::string>& args,
                                     std::initializer_list<std::string_view> valued,
                                     std::initializer_list<std::string_view> flags);
// The arguments of `command` as ParseArgs reads them. A bad argument or a request for help is
// answered here (the usage error on stderr, or `help` on stdout) and gives the exit status.
base::Expected<ParsedArgs, int> ParseCommandArgs(std::string_view command, const char* help,
                                                 const std::vector<std::string>& args,
                                                 std::initializer_list<std::string_view> valued,
                                                 std::initializer_list<std::string_view> flags);

// Print "velmora-tool COMMAND: MESSAGE" to stderr and give the exit status (2 and 1).
int UsageError(std::string_view command, std::string_view message);
int Failure(std::string_view command, std::string_view message);

// A file of the private work folder that is removed when the object goes, or when the tool is
// ended by a signal.
class TemporaryFile {
  public:
    static base::Expected<TemporaryFile> Create(std::string_view stem);
    TemporaryFile(TemporaryFile&& other) noexcept;
    TemporaryFile& operator=(TemporaryFile&&) = delete;
    ~TemporaryFile();
    const std::filesystem::path& path() const { return path_; }

  private:
    explicit TemporaryFile(std::filesystem::path path);
    std::filesystem::path path_;
    base::TerminationCleanup::Registration removeOnSignal_;
};

enum class WorkFileKind { TableFile, Spv, Scr, Other };
// The kind a file name asks for (the format `pack` writes).
WorkFileKind KindOf(const std::filesystem::path& file);
// What a file is by its bytes, whatever its name: a table file (its magic, or empty: a table file
// without tables), a package (its trailer or doubled marker; Scr when it is a program), or Other.
WorkFileKind KindByContent(const std::filesystem::path& file);
// Why `file` cannot be read as an input (missing, a folder, a device), naming it; nothing when
// it can.
std::optional<std::string> InputProblem(const std::filesystem::path& file);

// The table file of a .sav, .spv or .scr in a temporary file: a working copy, or the inflated
// package; the user's file is only read. A corrupt package gives its fatal result.
struct TableFileCopy {
    std::optional<TemporaryFile> file;
    int inflateResult = 0;
    std::optional<base::Fatal> fatal;
    std::string error;  // a file that cannot be read or copied
};
TableFileCopy CopyTableFile(const std::filesystem::path& work);

// The exit status of a command whose output `output` would replace one of its `inputs` (also
// through a link): the refusal is printed. Nothing when the output may be written.
std::optional<int> RefuseOutputOverInput(std::string_view command,
                                         const std::filesystem::path& output,
                                         std::initializer_list<std::filesystem::path> inputs);

std::string Sha256Hex(std::span<const uint8_t> bytes);

// The process exit status of a fatal result (-7 is 249).
inline int ExitStatusOf(const base::Fatal& fatal) {
    return fatal.exitCode & 0xFF;
}

}  // namespace velmora::tool
