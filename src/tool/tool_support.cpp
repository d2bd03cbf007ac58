/*
 * Holds what the subcommands share: argument parsing, error printing with exit statuses, temporary
 * files, telling file kinds apart and getting at the table file inside an input. Parsing and
 * refusals hand back a ready exit status, so a command only has to return it. CopyTableFile ties
 * the file helpers together: it creates a TemporaryFile, asks KindByContent what the input is,
 * then inflates or copies it into that file. The temporary file belongs to the returned object and
 * is removed with it.
 */
#include "tool/tool_support.h"

#include <openssl/evp.h>

#include <cerrno>
#include <cstdio>
#include <random>

#include "base/file_copy.h"
#include "base/file_errors.h"
#include "base/input_file.h"
#include "base/output_file.h"
#include "base/temp_file_list.h"
#include "base/work_folder.h"
#include "package/random_access_file.h"
#include "package/work_writer.h"
#include "tool/subcommands.h"

namespace velmora::tool {
namespace {

namespace fs = std::filesystem;

fs::path& StoredProgramPath() {
    // A static inside a function is set up on first use, so the path can be asked for at any time;
    // until SetProgramPath runs it is the bare name.
    static fs::path path = "velmora-tool";
    return path;
}

std::string RandomSuffix() {
    std::random_device random;
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "%08x", static_cast<unsigned>(random()));
    return suffix;
}

}  // namespace

void SetProgramPath(const char* argv0) {
    std::error_code error;
    // The link names the running binary even when argv0 is a bare name that the shell found
    // through PATH. argv0 made absolute stands in when the link cannot be read.
    fs::path self = fs::read_symlink("/proc/self/exe", error);
    StoredProgramPath() = error ? fs::absolute(argv0, error) : self;
}

const fs::path& ProgramPath() {
    return StoredProgramPath();
}

package::PackageSettings ToolPackageSettings(const fs::path& input) {
    std::error_code error;
    fs::path full = fs::absolute(input, error);
    // If no absolute path can be formed, messages name the file as it was typed.
    return {.programPath = error ? input : full};
}

base::Expected<ParsedArgs> ParseArgs(const std::vector<std::string>& args,
                                     std::initializer_list<std::string_view> valued,
                                     std::initializer_list<std::string_view> flags) {
    ParsedArgs parsed;
    auto listed = [](std::initializer_list<std::string_view> list, std::string_view arg) {
        for (std::string_view item : list) {
            if (item == arg) {
                return true;
            }
        }
        return false;
    };
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Asking for help does not end the loop, so a bad argument after it is still reported as
        // an error.
        if (arg == "--help" || arg == "-h") {
            parsed.help = true;
        } else if (listed(valued, arg)) {
            if (i + 1 >= args.size()) {
                return base::Unexpected{"option " + arg + " needs a value"};
            }
            // The next argument is taken whatever it looks like, so "-o --help" stores "--help" as
            // the value and does not ask for help. An option given twice keeps its last value.
            parsed.values[arg] = args[++i];
        } else if (listed(flags, arg)) {
            parsed.flags.insert(arg);
        } else if (arg.size() > 1 && arg[0] == '-') {
            // Tested after the known options, so only unlisted ones get here. A lone "-" and an
            // empty argument are too short for this test and count as positional.
            return base::Unexpected{"unknown option " + arg};
        } else {
            parsed.positional.push_back(arg);
        }
    }
    return parsed;
}

base::Expected<ParsedArgs, int> ParseCommandArgs(std::string_view command, const char* help,
                                                 const std::vector<std::string>& args,
                                                 std::initializer_list<std::string_view> valued,
                                                 std::initializer_list<std::string_view> flags) {
    auto parsed = ParseArgs(args, valued, flags);
    if (!parsed) {
        return base::Unexpected{UsageError(command, parsed.error())};
    }
    // Help travels the error path with status 0: the caller returns parsed.error() in both cases
    // and need not tell them apart.
    if (parsed->help) {
        std::fputs(help, stdout);
        return base::Unexpected{kExitSound};
    }
    return std::move(parsed).value();
}

int UsageError(std::string_view command, std::string_view message) {
    // A string_view need not end in a null byte, so the lengths are passed along with the
    // pointers.
    std::fprintf(stderr, "velmora-tool %.*s: %.*s\nTry 'velmora-tool %.*s --help'.\n",
                 static_cast<int>(command.size()), command.data(), static_cast<int>(message.size()),
                 message.data(), static_cast<int>(command.size()), command.data());
    return kExitUsage;
}

int Failure(std::string_view command, std::string_view message) {
    std::fprintf(stderr, "velmora-tool %.*s: %.*s\n", static_cast<int>(command.size()),
                 command.data(), static_cast<int>(message.size()), message.data());
    return kExitFailed;
}

base::Expected<TemporaryFile> TemporaryFile::Create(std::string_view stem) {
    auto folder = base::PrivateWorkFolder();
    if (!folder) {
        return base::Unexpected{folder.error().message};
    }
    // A name that cannot be created is given up for a new random one. The limit ends the loop when
    // the cause is the folder and not a name clash.
    for (int attempt = 0; attempt < 16; ++attempt) {
        fs::path name = *folder / ("tool-" + std::string(stem) + "-" + RandomSuffix());
        package::RandomAccessFile file;
        if (file.Open(name, package::RandomAccessFile::Mode::CreateExclusive)) {
            // Listed, so that what a run killed by SIGKILL leaves goes with the next run.
            base::OpenProcessTempFileList();
            base::ProcessTempFileList().AddTempFile(name);
            return TemporaryFile(name);
        }
    }
    return base::Unexpected{std::string("cannot create a temporary file in the work folder")};
}

TemporaryFile::TemporaryFile(fs::path path)
    : path_(std::move(path)), removeOnSignal_(base::TerminationCleanup::RemoveOnSignal(path_)) {}

TemporaryFile::TemporaryFile(TemporaryFile&& other) noexcept
    : path_(std::move(other.path_)), removeOnSignal_(std::move(other.removeOnSignal_)) {
    // A moved-from path has no specified value. Clearing it marks this object as owning nothing,
    // so its destructor does not delete the file the new owner holds.
    other.path_.clear();
}

TemporaryFile::~TemporaryFile() {
    if (!path_.empty()) {
        std::error_code error;
        fs::remove(path_, error);
    }
}

WorkFileKind KindOf(const fs::path& file) {
    std::string extension = file.extension().string();
    for (char& c : extension) {
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    if (extension == ".sav") {
        return WorkFileKind::TableFile;
    }
    if (extension == ".spv") {
        return WorkFileKind::Spv;
    }
    if (extension == ".scr") {
        return WorkFileKind::Scr;
    }
    return WorkFileKind::Other;
}

// Goes from the surest sign to the weakest: the leading bytes, then the trailer, then the name,
// and the full package check only when none of these has settled it.
WorkFileKind KindByContent(const fs::path& file) {
    package::RandomAccessFile in;
    if (!in.Open(file, package::RandomAccessFile::Mode::Read)) {
        return WorkFileKind::Other;
    }
    int64_t length = in.Length();
    // Zeroed so that the comparison with "MZ" at the end also works on a file shorter than four
    // bytes.
    uint8_t head[4] = {};
    if (length == 0) {
        return WorkFileKind::TableFile;
    }
    if (in.ReadAt(0, head, sizeof head) == sizeof head && head[0] == 0x77 && head[1] == 0x77 &&
        head[2] == 0x11 && head[3] == 0x11) {
        return WorkFileKind::TableFile;
    }
    // A package: it ends with the trailer, or its doubled marker is found. A damaged file named
    // as a package or table file is still read as one, so that its damage is what the user
    // hears about.
    uint8_t tail[3] = {};
    // The length test comes first, so the offset length - 3 cannot be negative.
    const bool trailer = length >= 7 && in.ReadAt(length - 3, tail, 3) == 3 && tail[0] == 'E' &&
                         tail[1] == 'N' && tail[2] == 'D';
    const WorkFileKind named = KindOf(file);
    // The trailer outweighs the name: a package renamed to .sav goes on to the package kinds
    // below.
    if (named == WorkFileKind::TableFile && !trailer) {
        return WorkFileKind::TableFile;  // a damaged one: its damage is reported
    }
    // The check runs only for a file with neither a trailer nor a package name; a result from it
    // means that the file was refused as a package.
    if (!trailer && named != WorkFileKind::Scr && named != WorkFileKind::Spv &&
        package::CheckPackage(file, package::PackageSettings{}).has_value()) {
        return WorkFileKind::Other;
    }
    // "MZ" opens a Windows program, so a screen saver renamed to .spv still counts as Scr. Without
    // those bytes the .scr name is enough.
    return (head[0] == 'M' && head[1] == 'Z') || named == WorkFileKind::Scr ? WorkFileKind::Scr
                                                                            : WorkFileKind::Spv;
}

std::optional<std::string> InputProblem(const fs::path& file) {
    return base::RegularFileProblem(file);
}

TableFileCopy CopyTableFile(const fs::path& work) {
    TableFileCopy copy;
    auto temporary = TemporaryFile::Create(work.stem().string());
    if (!temporary) {
        copy.error = temporary.error();
        return copy;
    }
    // Handed over before the input is looked at, so copy.file being set does not mean success:
    // callers must look at fatal, error and inflateResult first.
    copy.file.emplace(std::move(temporary).value());
    WorkFileKind kind = KindByContent(work);
    if (kind == WorkFileKind::Spv || kind == WorkFileKind::Scr) {
        // A corrupt package returns here, before the target is opened for writing. Kinds other
        // than Spv and Scr, Other included, skip this branch and are copied byte for byte.
        if (auto fatal = package::CheckPackage(work, ToolPackageSettings(work))) {
            copy.fatal = fatal;
            return copy;
        }
        package::RandomAccessFile target;
        if (!target.Open(copy.file->path(), package::RandomAccessFile::Mode::CreateTruncate)) {
            copy.error = "cannot write " + copy.file->path().string();
            return copy;
        }
        package::ExtractOutcome outcome =
            package::InflatePackageTo(work, target, ToolPackageSettings(work));
        copy.fatal = outcome.fatal;
        copy.inflateResult = outcome.inflateResult;
        return copy;
    }
    // Into the file made for it, never through a link put in its place.
    std::FILE* target =
        base::OpenFileNoFollow(copy.file->path(), base::OpenForWriting::TruncateOrCreate);
    if (target == nullptr) {
        copy.error = base::DescribeFileError(errno, copy.file->path());
        return copy;
    }
    auto problem = base::CopyRegularFileInto(work, target, copy.file->path());
    // fclose writes out what is still buffered, so a full disk may show only here. An earlier
    // problem is kept, since it is nearer the cause.
    if (std::fclose(target) != 0 && !problem) {
        problem = base::DescribeFileError(errno, copy.file->path());
    }
    if (problem) {
        copy.error = *problem;
    }
    return copy;
}

std::optional<int> RefuseOutputOverInput(std::string_view command, const fs::path& output,
                                         std::initializer_list<fs::path> inputs) {
    if (auto problem = base::OutputOverwritesInput(output, inputs)) {
        return Failure(command, *problem);
    }
    return std::nullopt;
}

std::string Sha256Hex(std::span<const uint8_t> bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // EVP_Digest sets length to the digest's real size, 32 bytes for SHA-256 in a buffer sized for
    // the largest digest, which gives 64 hex digits.
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) {
        char pair[3];
        // The zero padding keeps two digits for each byte: 10 becomes "0a".
        std::snprintf(pair, sizeof pair, "%02x", digest[i]);
        hex += pair;
    }
    return hex;
}

}  // namespace velmora::tool
