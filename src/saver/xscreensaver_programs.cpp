#include "saver/xscreensaver_programs.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "base/input_file.h"

namespace velmora::app::screensaver {

namespace {

// Far more than any hand-kept settings file holds.
constexpr std::uint64_t kMaxSettingsFileBytes = 16 << 20;

struct Line {
    size_t start = 0;
    size_t end = 0;  // the position of its '\n', or the end of the text
};

Line LineAt(const std::string& text, size_t start) {
    const size_t newline = text.find('\n', start);
    return {start, newline == std::string::npos ? text.size() : newline};
}

bool EndsWithBackslash(const std::string& text, const Line& line) {
    return line.end > line.start && text[line.end - 1] == '\\';
}

// Where the "programs:" resource begins (also written "*programs:"), or npos.
size_t FindProgramsLine(const std::string& text) {
    for (size_t start = 0; start < text.size();) {
        const Line line = LineAt(text, start);
        size_t p = text.find_first_not_of(" \t", line.start);
        if (p < line.end && text[p] == '*') {
            ++p;
        }
        if (p < line.end && text.compare(p, 9, "programs:") == 0) {
            return line.start;
        }
        start = line.end + 1;
    }
    return std::string::npos;
}

// The program's own words ("velmora --screensaver"): an entry with other switches after them
// is still Velmora, listed already.
std::string_view ProgramWords(std::string_view command) {
    const size_t first = command.find(' ');
    if (first == std::string_view::npos) {
        return command;
    }
    const size_t second = command.find(' ', first + 1);
    return second == std::string_view::npos ? command : command.substr(0, second);
}

}  // namespace

std::string AddProgramsEntry(const std::string& text, std::string_view command) {
    const std::string entry = "\t\t\t\t" + std::string(command);
    const size_t programs = FindProgramsLine(text);
    if (programs == std::string::npos) {
        std::string out = text;
        if (!out.empty() && out.back() != '\n') {
            out += '\n';
        }
        return out + "programs:\t\\\n" + entry + "\t\\n\\\n\n";
    }

    const std::string_view words = ProgramWords(command);
    for (Line line = LineAt(text, programs);; line = LineAt(text, line.end + 1)) {
        if (std::string_view(text).substr(line.start, line.end - line.start).find(words) !=
            std::string_view::npos) {
            return text;
        }
        if (!EndsWithBackslash(text, line) || line.end >= text.size()) {
            break;
        }
    }

    // The entry goes last: "selected:" counts the list from its start, so the program the user
    // chose keeps its number.
    const Line first = LineAt(text, programs);
    Line last = first;
    while (EndsWithBackslash(text, last) && last.end < text.size()) {
        last = LineAt(text, last.end + 1);
    }
    std::string out = text;
    const std::string_view lastText(text.data() + last.start, last.end - last.start);
    if (EndsWithBackslash(text, last)) {
        // The list continues into the end of the file.
        out += "\n" + entry + "\t\\n\\\n";
        return out;
    }
    if (last.start != first.start && lastText.find_first_not_of(" \t") == std::string::npos) {
        // The blank line that ends the list: the entry goes before it, continued into it as the
        // programs above are.
        out.insert(last.start, entry + "\t\\n\\\n");
        return out;
    }
    const std::string ending = last.end >= text.size() ? "\n" : "";
    if (last.start == first.start) {
        const size_t colon = text.find(':', first.start);
        if (text.find_first_not_of(" \t", colon + 1) >= first.end) {
            out.insert(first.end, "\t\\\n" + entry + ending);
            return out;
        }
    }
    // The last program ends the list on its own line: it is continued, and the entry ends the
    // list instead, written as that program was.
    const size_t lastChar = lastText.find_last_not_of(" \t");
    const bool separated = lastChar != std::string_view::npos && lastChar >= 1 &&
                           lastText.substr(lastChar - 1, 2) == "\\n";
    out.insert(last.end,
               separated ? "\\\n" + entry + "\t\\n" + ending : "\t\\n\\\n" + entry + ending);
    return out;
}

base::Expected<ProgramsEntry> InstallProgramsEntry(const std::filesystem::path& file) {
    std::error_code ec;
    // A ~/.xscreensaver that is a link (a dotfiles repository) is updated where it points.
    std::filesystem::path target = file;
    if (std::filesystem::is_symlink(file, ec)) {
        target = std::filesystem::canonical(file, ec);
        if (ec) {
            return base::Unexpected{"cannot follow the link " + file.string() + ": " +
                                    ec.message()};
        }
    }

    std::string text;
    mode_t mode = 0644;
    struct stat info {};
    if (stat(target.c_str(), &info) == 0) {
        // A pipe or a device in its place would block or never end: only a regular file of a
        // size a settings file can have is read.
        const auto bytes = base::ReadRegularFile(target, kMaxSettingsFileBytes);
        if (!bytes) {
            return base::Unexpected{"cannot read " + bytes.error()};
        }
        text.assign(bytes->begin(), bytes->end());
        mode = info.st_mode & 07777;
    } else if (errno != ENOENT) {
        return base::Unexpected{"cannot read " + target.string() + ": " + std::strerror(errno)};
    }

    const std::string updated = AddProgramsEntry(text, kSaverCommand);
    if (updated == text) {
        return ProgramsEntry::AlreadyListed;
    }

    // Written beside the file and renamed over it, so a crash leaves the old file or the new
    // one, never half of it.
    std::string pattern = target.string() + ".XXXXXX";
    const int fd = mkstemp(pattern.data());
    if (fd < 0) {
        return base::Unexpected{"cannot write beside " + target.string() + ": " +
                                std::strerror(errno)};
    }
    bool ok = fchmod(fd, mode) == 0;
    for (size_t done = 0; ok && done < updated.size();) {
        const ssize_t n = write(fd, updated.data() + done, updated.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        ok = n > 0;
        done += ok ? static_cast<size_t>(n) : 0;
    }
    ok = ok && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    if (!ok || rename(pattern.c_str(), target.c_str()) != 0) {
        std::string reason = "cannot write " + target.string() + ": " + std::strerror(errno);
        unlink(pattern.c_str());
        return base::Unexpected{std::move(reason)};
    }
    return ProgramsEntry::Added;
}

}  // namespace velmora::app::screensaver
