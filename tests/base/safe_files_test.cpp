// Outside files are read only when they are regular files, outputs never replace inputs and
// appear whole or not at all, and temporary files go when the process is ended by a signal.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <future>
#include <thread>

#include "base/file_errors.h"
#include "base/input_file.h"
#include "base/output_file.h"
#include "base/temp_file_list.h"
#include "base/termination_cleanup.h"
#include "base/windows_path.h"
#include "base/work_folder.h"

namespace velmora::base {
namespace {

namespace fs = std::filesystem;

// Gives each test an empty folder of its own, root_, in which it can plant links, pipes and files
// with odd rights. The folder goes again after the test.
class SafeFilesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/velmora-safe-files-XXXXXX";
        root_ = mkdtemp(pattern);
    }
    void TearDown() override {
        std::error_code ignored;
        // Owner rights on root_ are added back first, since a folder without write permission
        // cannot be emptied. Errors are ignored here, so a clean-up that fails neither throws nor
        // fails the test.
        fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(root_, ignored);
    }
    static void Write(const fs::path& path, const std::string& text) {
        std::ofstream(path, std::ios::binary) << text;
    }
    static std::string Read(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(root_)) {
            names.push_back(entry.path().filename().string());
        }
        // directory_iterator gives no fixed order, so the names are sorted to be comparable with a
        // literal list.
        std::sort(names.begin(), names.end());
        return names;
    }
    fs::path root_;
};

TEST_F(SafeFilesTest, OnlyRegularFilesWithinTheCapAreRead) {
    Write(root_ / "picture.bmp", "BM123");
    fs::create_directory(root_ / "folder");
    ASSERT_EQ(mkfifo((root_ / "pipe").c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", root_ / "zero.bmp");
    fs::create_symlink(root_ / "picture.bmp", root_ / "link.bmp");
    struct Case {
        fs::path path;
        std::uint64_t cap;
        const char* problem;  // part of the refusal; nullptr: readable
    };
    const Case cases[] = {
        {root_ / "picture.bmp", 5, nullptr},
        {root_ / "link.bmp", 5, nullptr},  // a link to a regular file is that file
        {root_ / "picture.bmp", 4, "larger than 4 bytes"},
        {root_ / "folder", UINT64_MAX, "is a folder"},
        {root_ / "pipe", UINT64_MAX, "pipe"},             // would block the open for ever
        {root_ / "zero.bmp", UINT64_MAX, "is a device"},  // would read for ever
        {"/dev/zero", UINT64_MAX, "is a device"},
        {root_ / "missing.bmp", UINT64_MAX, "no such file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.string());
        // Every case must answer at once; a FIFO that blocked would hang the test here.
        auto answer =
            std::async(std::launch::async, [&] { return ReadRegularFile(c.path, c.cap); });
        ASSERT_EQ(answer.wait_for(std::chrono::seconds(5)), std::future_status::ready);
        const auto bytes = answer.get();
        EXPECT_EQ(RegularFileProblem(c.path, c.cap).has_value(), c.problem != nullptr);
        if (c.problem == nullptr) {
            ASSERT_TRUE(bytes.has_value()) << bytes.error();
            EXPECT_EQ(std::string(bytes->begin(), bytes->end()), "BM123");
        } else {
            ASSERT_FALSE(bytes.has_value());
            const std::string& error = bytes.error();
            EXPECT_NE(error.find(c.problem), std::string::npos) << error;
            EXPECT_NE(error.find(c.path.string()), std::string::npos) << error;
        }
    }
}

TEST_F(SafeFilesTest, FileErrorsSayWhatHappened) {
    // The file is not created by this test: the message is made from the error number and the
    // path. For a read-only disk or missing rights it names the parent folder, because that is
    // where the new file could not be made.
    const fs::path file = "/home/user/.cache/velmora/w.pdh";
    struct Case {
        int error;
        const char* words;
    };
    const Case cases[] = {
        {ENOSPC, "the disk is full"},
        {EDQUOT, "the disk is full"},
        {EROFS, "the folder /home/user/.cache/velmora is on a read-only disk"},
        {EACCES, "the folder /home/user/.cache/velmora cannot be written"},
        {ENOENT, "no such file"},
        {EISDIR, "is a folder"},
    };
    for (const Case& c : cases) {
        std::string message = DescribeFileError(c.error, file);
        // rfind with position 0 can match only at the very start, so this checks that the message
        // begins with the path.
        EXPECT_EQ(message.rfind(file.string(), 0), 0u) << message;
        EXPECT_NE(message.find(c.words), std::string::npos) << message;
    }
}

// What counts is the file reached, not how its name is spelled. A hard link, a symbolic link and a
// detour through ".." all lead to work.sav, and writing to them could destroy the input. An output
// that does not exist yet cannot be the input and is allowed.
TEST_F(SafeFilesTest, AnOutputThatIsTheInputIsRefusedThroughEveryName) {
    Write(root_ / "work.sav", "work");
    Write(root_ / "other.png", "other");
    fs::create_hard_link(root_ / "work.sav", root_ / "hard.png");
    fs::create_symlink(root_ / "work.sav", root_ / "soft.png");
    fs::create_directory(root_ / "sub");
    const std::vector<fs::path> inputs = {root_ / "work.sav"};
    struct Case {
        fs::path output;
        bool refused;
    };
    const Case cases[] = {
        {root_ / "work.sav", true},   {root_ / "sub" / ".." / "work.sav", true},
        {root_ / "hard.png", true},   {root_ / "soft.png", true},
        {root_ / "other.png", false}, {root_ / "new.png", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output.string());
        auto problem = OutputOverwritesInput(c.output, inputs);
        EXPECT_EQ(problem.has_value(), c.refused);
        // IsSameFile must agree with the refusal, also for new.png, where there is no file to
        // compare.
        EXPECT_EQ(IsSameFile(c.output, inputs[0]), c.refused);
    }
}

// WriteFileReplacing returns the problem as text, or nothing on success. It takes either finished
// bytes or a function that writes to the open file and returns false on failure.
TEST_F(SafeFilesTest, AReplacedFileAppearsWholeOrNotAtAll) {
    Write(root_ / "out.png", "old");
    Write(root_ / "target.txt", "linked");
    fs::create_symlink(root_ / "target.txt", root_ / "link.png");

    // Success: the content is in place and nothing else is left in the folder.
    const std::vector<std::uint8_t> bytes = {'n', 'e', 'w'};
    EXPECT_FALSE(WriteFileReplacing(root_ / "out.png", bytes).has_value());
    EXPECT_EQ(Read(root_ / "out.png"), "new");

    // A writer that fails halfway leaves the old file as it was, and no partial file.
    auto failed = WriteFileReplacing(root_ / "out.png", [](std::FILE* file) {
        // Part of the content is written before the failure, so a writer working directly on
        // out.png would already have damaged the old file. The reason in the message comes from
        // the errno set here.
        std::fputs("half", file);
        errno = ENOSPC;
        return false;
    });
    ASSERT_TRUE(failed.has_value());
    EXPECT_NE(failed->find("the disk is full"), std::string::npos) << *failed;
    EXPECT_EQ(Read(root_ / "out.png"), "new");

    // A link at the output's name is replaced itself: the file it leads to is never written.
    EXPECT_FALSE(WriteFileReplacing(root_ / "link.png", bytes).has_value());
    EXPECT_EQ(Read(root_ / "target.txt"), "linked");
    EXPECT_FALSE(fs::is_symlink(root_ / "link.png"));
    EXPECT_EQ(Read(root_ / "link.png"), "new");

    // A folder at the name, and a folder that does not exist, fail with their reason.
    fs::create_directory(root_ / "dir.png");
    auto folder = WriteFileReplacing(root_ / "dir.png", bytes);
    ASSERT_TRUE(folder.has_value());
    EXPECT_NE(folder->find("is a folder"), std::string::npos) << *folder;
    auto missing = WriteFileReplacing(root_ / "none" / "x.png", bytes);
    ASSERT_TRUE(missing.has_value());
    EXPECT_NE(missing->find("no such file"), std::string::npos) << *missing;

    // The exact list shows that none of the five attempts, whether it worked or failed, left a
    // temporary name behind.
    EXPECT_EQ(Names(), (std::vector<std::string>{"dir.png", "link.png", "out.png", "target.txt"}));
}

TEST_F(SafeFilesTest, NoFileIsWrittenThroughAPlantedLink) {
    Write(root_ / "victim", "precious");
    fs::create_symlink(root_ / "victim", root_ / "cache.pdh");
    // No way of opening may follow the link. Truncating would be the worst case, since the victim
    // would be emptied by the open alone.
    for (OpenForWriting how : {OpenForWriting::KeepOrCreate, OpenForWriting::TruncateOrCreate,
                               OpenForWriting::CreateNew}) {
        std::FILE* file = OpenFileNoFollow(root_ / "cache.pdh", how);
        // EXPECT lets the loop go on to the other modes, so a file that was opened after all is
        // closed below.
        EXPECT_EQ(file, nullptr);
        if (file != nullptr) {
            std::fclose(file);
        }
    }
    EXPECT_EQ(Read(root_ / "victim"), "precious");
    std::FILE* fresh = OpenFileNoFollow(root_ / "fresh", OpenForWriting::CreateNew);
    ASSERT_NE(fresh, nullptr);
    std::fclose(fresh);
    // CreateNew needs a free name: now that the file exists, even a regular file of this user is
    // refused.
    EXPECT_EQ(OpenFileNoFollow(root_ / "fresh", OpenForWriting::CreateNew), nullptr);
}

// The purge deletes only regular files of this user inside the list's own folder: a list file
// that someone else planted or edited must not make Velmora delete the user's other files.
TEST_F(SafeFilesTest, ThePurgeDeletesOnlyItsOwnFilesInItsFolder) {
    fs::path folder = root_ / "work";
    fs::create_directory(folder);
    fs::create_directory(folder / "nested");
    Write(folder / "copy.tmp", "x");
    Write(folder / "nested" / "deep.tmp", "x");
    Write(root_ / "outside.txt", "keep");
    Write(folder / "foreign.tmp", "keep");
    fs::create_symlink(root_ / "outside.txt", folder / "link.tmp");
    // Only root can give a file to another user. Otherwise foreign.tmp stays out of the list
    // below, where an empty line takes its place, and it is kept because nothing names it.
    const bool canChown = geteuid() == 0;
    if (canChown) {
        ASSERT_EQ(chown((folder / "foreign.tmp").c_str(), 65534, 65534), 0);
    }
    // The list is written by hand to mix two proper entries with ones that must be refused. The
    // path with ".." begins with the folder's own name but leads out of it, so comparing the start
    // of the text would not be enough. The link lies inside the folder but leads outside, and the
    // last line is not an absolute path.
    Write(folder / "Quillondef.fil",
          (folder / "copy.tmp").string() + "\n" + (folder / "nested" / "deep.tmp").string() + "\n" +
              (root_ / "outside.txt").string() + "\n" + (folder / ".." / "outside.txt").string() +
              "\n" + (folder / "link.tmp").string() + "\n" +
              (canChown ? (folder / "foreign.tmp").string() : "") + "\nrelative.tmp\n");
    TempFileList::PurgeLeftovers(folder);
    EXPECT_FALSE(fs::exists(folder / "copy.tmp"));
    EXPECT_FALSE(fs::exists(folder / "nested" / "deep.tmp"));
    EXPECT_EQ(Read(root_ / "outside.txt"), "keep");
    // The link itself stays too, not just the file it leads to.
    EXPECT_TRUE(fs::is_symlink(folder / "link.tmp"));
    EXPECT_EQ(Read(folder / "foreign.tmp"), "keep");
    EXPECT_EQ(Read(folder / "Quillondef.fil"), "");  // refused lines are dropped, not kept

    // A list held by a running process is left alone; no list, nothing is created.
    Write(folder / "again.tmp", "x");
    TempFileList running;
    // While this list is open, its entries belong to a running user of the folder, and the purge
    // must pass over them.
    ASSERT_TRUE(running.Open(folder));
    running.AddTempFile(folder / "again.tmp");
    TempFileList::PurgeLeftovers(folder);
    EXPECT_TRUE(fs::exists(folder / "again.tmp"));
    running.Close();
    fs::path empty = root_ / "empty";
    fs::create_directory(empty);
    TempFileList::PurgeLeftovers(empty);
    EXPECT_TRUE(fs::is_empty(empty));
}

// A run that found the first list held by another took the next name; killed, it leaves that
// list, which the next start must purge while the running one's list stays untouched.
TEST_F(SafeFilesTest, ThePurgeReachesTheListsOfRunsThatTookTheNextNames) {
    fs::path folder = root_ / "work";
    fs::create_directory(folder);
    for (const char* name : {"running.tmp", "second.tmp", "third.tmp"}) {
        Write(folder / name, "x");
    }
    TempFileList running;
    ASSERT_TRUE(running.Open(folder));
    running.AddTempFile(folder / "running.tmp");
    Write(folder / "Quillondef.filt", (folder / "second.tmp").string() + "\n");
    Write(folder / "Quillondef.filtt", (folder / "third.tmp").string() + "\n");
    TempFileList::PurgeLeftovers(folder);
    EXPECT_TRUE(fs::exists(folder / "running.tmp"));
    EXPECT_FALSE(fs::exists(folder / "second.tmp"));
    EXPECT_FALSE(fs::exists(folder / "third.tmp"));
    running.PurgeTempFiles();
    EXPECT_FALSE(fs::exists(folder / "running.tmp"));
}

TEST_F(SafeFilesTest, APrivateFolderUnderAFolderOthersMayChangeIsRefused) {
    struct Case {
        const char* name;
        mode_t mode;
        uid_t owner;  // 0: this user
        bool refused;
    };
    const bool root = geteuid() == 0;
    std::vector<Case> cases = {
        {"closed", 0755, 0, false},
        {"sticky", 01777, 0, false},  // as /tmp: others cannot move our entries
        {"open", 0777, 0, true},
        {"group", 0775, 0, true},
    };
    if (root) {
        cases.push_back({"foreign", 0755, 65534, true});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path parent = root_ / c.name;
        fs::create_directory(parent);
        ASSERT_EQ(chmod(parent.c_str(), c.mode), 0);
        if (c.owner != 0) {
            ASSERT_EQ(chown(parent.c_str(), c.owner, c.owner), 0);
        }
        auto made = EnsurePrivateFolder(parent / "velmora");
        EXPECT_EQ(!made.has_value(), c.refused);
    }
    // A link on the way made by another user is not followed.
    if (root) {
        fs::create_directory(root_ / "real");
        fs::create_directory_symlink(root_ / "real", root_ / "planted");
        ASSERT_EQ(lchown((root_ / "planted").c_str(), 65534, 65534), 0);
        auto made = EnsurePrivateFolder(root_ / "planted" / "velmora");
        ASSERT_FALSE(made.has_value());
        EXPECT_NE(made.error().message.find("link made by another user"), std::string::npos);
    }
}

TEST_F(SafeFilesTest, AStoredPathNeverLeadsToADeviceOrPipe) {
    fs::create_directories(root_ / "wine");
    // Stands in for a drive mapping to the root folder: "Z:\\dev\\zero" leads through this link to
    // /dev/zero, which exists and still must not be returned.
    fs::create_directory_symlink("/", root_ / "wine" / "z:");
    ASSERT_EQ(mkfifo((root_ / "pipe.wav").c_str(), 0600), 0);
    WindowsPathOptions options;
    options.wineDosDevices = root_ / "wine";
    options.besideFolder = root_;
    EXPECT_FALSE(ResolveWindowsPath("Z:\\dev\\zero", options).has_value());
    EXPECT_FALSE(ResolveWindowsPath("Z:\\dev\\null", options).has_value());
    // The pipe lies in besideFolder, so finding something under the name is not enough: its kind
    // must be checked as well.
    EXPECT_FALSE(ResolveWindowsPath("pipe.wav", options).has_value());
    EXPECT_FALSE(ResolveWindowsPath("C:\\Sounds\\PIPE.WAV", options).has_value());
    EXPECT_EQ(ResolveWindowsPath("Z:\\tmp", options), root_ / "wine" / "z:" / "tmp");  // folders do
}

// Runs `body` in a child that is then ended by `signal`; true when the child died of it.
bool EndedBySignal(int signal, const std::function<void()>& body) {
    // The child sends one byte through this pipe once body has finished. The parent waits for it
    // before sending the signal, so the signal cannot arrive before the files and registrations
    // exist.
    int ready[2];
    if (pipe(ready) != 0) {
        return false;
    }
    pid_t child = fork();
    if (child == 0) {
        close(ready[0]);
        TerminationCleanup::Install();
        // Programs this one starts must stay stoppable: the clean-up blocks no signal.
        sigset_t blocked;
        // With a null set nothing is changed and the current mask is only read. The mask matters
        // because a started program inherits it.
        sigprocmask(SIG_BLOCK, nullptr, &blocked);
        if (sigismember(&blocked, SIGTERM) || sigismember(&blocked, SIGINT) ||
            sigismember(&blocked, SIGHUP)) {
            // _exit skips the exit handlers and stream buffers copied from the parent. The child
            // then counts as exited and not as killed, so the function returns false.
            _exit(3);
        }
        body();
        char byte = 1;
        (void)!write(ready[1], &byte, 1);
        // pause returns after a handled signal, so the loop keeps the child here until it dies. It
        // must never return into the test framework, or the remaining tests would run twice.
        for (;;) {
            pause();
        }
    }
    // If the parent kept its write end open, a child that ended early would leave the read below
    // waiting for ever. With it closed, the read returns 0 and started becomes false.
    close(ready[1]);
    char byte = 0;
    bool started = read(ready[0], &byte, 1) == 1;
    close(ready[0]);
    kill(child, signal);
    int status = 0;
    waitpid(child, &status, 0);
    // The child must die of the signal itself. A handler that cleaned up and then called exit
    // would hide from the parent process why the program ended.
    return started && WIFSIGNALED(status) && WTERMSIG(status) == signal;
}

TEST_F(SafeFilesTest, TemporaryFilesGoWhenTheProcessIsEndedBySignal) {
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal);
        // Each signal gets its own folder, so files left by one round cannot change the result of
        // the next.
        fs::path work = root_ / ("work" + std::to_string(signal));
        fs::create_directory(work);
        Write(root_ / "kept.txt", "kept");
        bool ended = EndedBySignal(signal, [&] {
            Write(work / "part.png", "x");
            fs::create_directories(work / "run" / "deep");
            Write(work / "run" / "deep" / "cache.pdh", "x");
            Write(work / "listed.tmp", "x");
            // Static, because the lambda returns before the signal arrives: a local registration
            // would end with it, and the file would then be kept.
            static TerminationCleanup::Registration file;
            static TerminationCleanup::Registration folder;
            file = TerminationCleanup::RemoveOnSignal(work / "part.png");
            // The second argument extends the removal to a folder with everything in it, here two
            // levels deep.
            folder = TerminationCleanup::RemoveOnSignal(work / "run", true);
            // The process-wide list needs no registration here: the files it names are removed on
            // a signal as well.
            ProcessTempFileList().Open(work);
            ProcessTempFileList().AddTempFile(work / "listed.tmp");
            // A registration that ended before the signal is not removed.
            Write(work / "released.png", "x");
            // The returned registration is not stored, so it ends with this statement.
            TerminationCleanup::RemoveOnSignal(work / "released.png");
        });
        EXPECT_TRUE(ended);
        EXPECT_FALSE(fs::exists(work / "part.png"));
        EXPECT_FALSE(fs::exists(work / "run"));
        EXPECT_FALSE(fs::exists(work / "listed.tmp"));
        EXPECT_TRUE(fs::exists(work / "released.png"));
        EXPECT_EQ(Read(root_ / "kept.txt"), "kept");
    }
}

}  // namespace
}  // namespace velmora::base
