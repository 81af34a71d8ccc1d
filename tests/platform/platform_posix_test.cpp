// The POSIX host: replacing the output as the program does it, with nothing
// left behind by a run that is killed or fails after its last write, owner,
// group and permission bits kept, links and odd names handled as an
// ordinary open for writing would; reads and writes made again when
// interrupted, and a read error reported.
//
// Failures and signals are made to happen at a chosen system call with
// strace's fault injection, so the program needs no test hooks.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>

#include "iffsubs/iffsubs.h"
#include "iffsubs/writer.h"
#include "support.h"

using namespace iffsubs;

namespace fs = std::filesystem;

namespace {

const Bytes INPUT = lbm_file("PBM ", make_header(300, 20), noise(300 * 20, 8, 5), palette_data(256));
const Bytes OLD_OUTPUT = text_bytes("the old output, byte for byte");

// Every name in the folder with its bytes (links as their targets' names).
std::map<std::string, Bytes> snapshot(const TempDir& dir)
{
    std::map<std::string, Bytes> files;
    for (const auto& entry : fs::directory_iterator(dir.path()))
        files[entry.path().filename().string()] =
            entry.is_symlink() ? text_bytes(fs::read_symlink(entry).string()) : read_file(entry.path());
    return files;
}

// strace, failing or interrupting calls: each fault is a call and what
// strace does to it ("error=EIO:when=2").
std::vector<std::string> strace_injecting(const std::vector<std::pair<std::string, std::string>>& faults)
{
    std::vector<std::string> words = {find_tool("strace"), "-f", "-o", "/dev/null"};
    std::string calls;
    for (const auto& [call, what] : faults) {
        calls += (calls.empty() ? "" : ",") + call;
        words.insert(words.end(), {"-e", "inject=" + call + ":" + what});
    }
    words.insert(words.begin() + 4, {"-e", "trace=" + calls});
    return words;
}

std::vector<std::string> strace_injecting(const std::string& call, const std::string& what)
{
    return strace_injecting({{call, what}});
}

struct Layout {
    const char* name;
    bool in_place;
};
constexpr Layout LAYOUTS[] = {{"separate output", false}, {"in place", true}};

// The folder before a run: the input, and an old output unless in place.
std::string prepare(const TempDir& dir, const Layout& setup)
{
    write_file(dir / "in.lbm", INPUT);
    if (setup.in_place)
        return "in.lbm";
    write_file(dir / "out.lbm", OLD_OUTPUT);
    return "out.lbm";
}

TEST(KilledRun, SignalsWhileWritingLeaveTheFolderAsItWas)
{
    if (find_tool("strace").empty())
        GTEST_SKIP() << "strace is not installed";
    // Every signal that ends a process by default and can come from outside
    // (strace names SIGPOLL by its other name, IO).
    for (const auto& [signal_name, signal_number] : {std::pair{"INT", SIGINT},
                                                     {"TERM", SIGTERM},
                                                     {"HUP", SIGHUP},
                                                     {"QUIT", SIGQUIT},
                                                     {"PIPE", SIGPIPE},
                                                     {"ALRM", SIGALRM},
                                                     {"USR1", SIGUSR1},
                                                     {"USR2", SIGUSR2},
                                                     {"XFSZ", SIGXFSZ},
                                                     {"XCPU", SIGXCPU},
                                                     {"VTALRM", SIGVTALRM},
                                                     {"PROF", SIGPROF},
                                                     {"IO", SIGPOLL}}) {
        for (const Layout& setup : LAYOUTS) {
            SCOPED_TRACE(std::string(signal_name) + ", " + setup.name);
            TempDir dir;
            const std::string output = prepare(dir, setup);
            const auto before = snapshot(dir);
            RunOptions options;
            options.cwd = dir.path();
            // The first write is the new file's: the temporary file exists.
            options.wrapper = strace_injecting("write", std::string("signal=") + signal_name + ":when=1");
            const RunResult result = run_program({"in.lbm", output}, options);
            EXPECT_EQ(result.signal, signal_number) << "status " << result.status << ": " << result.err;
            EXPECT_EQ(snapshot(dir), before);
        }
    }
}

TEST(KilledRun, AnIgnoredSignalStaysIgnored)
{
    if (find_tool("strace").empty())
        GTEST_SKIP() << "strace is not installed";
    TempDir dir;
    write_file(dir / "in.lbm", INPUT);
    RunOptions options;
    options.cwd = dir.path();
    options.ignored_signals = {SIGHUP};
    options.wrapper = strace_injecting("write", "signal=HUP:when=1");
    const RunResult result = run_program({"in.lbm", "out.lbm"}, options);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"in.lbm", "out.lbm"}));
    EXPECT_EQ(load_back(dir / "out.lbm").header.Width, 640);
}

// Once the new file is in place a signal acts as it would have had the run
// set no handler: it ends the run, by that signal, the new file kept. (The
// signal comes while the rename holds signals back, so it arrives just
// after.)
TEST(KilledRun, ASignalAfterTheNewFileIsInPlaceEndsTheRunByIt)
{
    if (find_tool("strace").empty())
        GTEST_SKIP() << "strace is not installed";
    for (const auto& [signal_name, signal_number] :
         {std::pair{"TERM", SIGTERM}, {"PIPE", SIGPIPE}, {"USR1", SIGUSR1}}) {
        SCOPED_TRACE(signal_name);
        TempDir dir;
        write_file(dir / "in.lbm", INPUT);
        RunOptions options;
        options.cwd = dir.path();
        // Some C libraries rename through renameat or renameat2 (on
        // 64-bit ARM there is no rename call).
        options.wrapper = strace_injecting("rename,renameat,renameat2", std::string("signal=") + signal_name);
        const RunResult result = run_program({"in.lbm", "out.lbm"}, options);
        EXPECT_EQ(result.signal, signal_number) << "status " << result.status << ": " << result.err;
        EXPECT_EQ(dir.entries(), (std::vector<std::string>{"in.lbm", "out.lbm"}));
        EXPECT_EQ(load_back(dir / "out.lbm").header.Width, 640);
    }
}

// The system calls of a successful run, those named in `calls`, as strace
// writes them: a line each.
std::vector<std::string> traced_calls(const std::vector<std::string>& args, RunOptions options,
                                      const std::string& calls)
{
    TempDir logs;
    const fs::path log = logs / "trace";
    options.wrapper = {find_tool("strace"), "-f", "-o", log.string(), "-e", "trace=" + calls};
    EXPECT_EQ(run_program(args, options).status, 0);
    std::vector<std::string> lines(1);
    for (const std::uint8_t c : read_file(log)) {
        if (c == '\n')
            lines.emplace_back();
        else
            lines.back() += static_cast<char>(c);
    }
    return lines;
}

// Which read call is the program's second from the file it opens as its
// input, counting every read it makes (starting a program reads its
// libraries too): found by tracing a run of the same command beforehand.
std::string second_input_read_number(const std::vector<std::string>& args, RunOptions options)
{
    TempDir scratch;  // where that run works, so the folder under test stays untouched
    options.cwd = scratch.path();
    std::size_t reads = 0, input_reads = 0;
    std::string input_read;  // "read(N," once the input is open as N
    const std::string opened = "\"" + args.front() + "\", ";
    for (const std::string& line : traced_calls(args, options, "openat,read")) {
        if (line.find("resumed>") != std::string::npos)
            continue;
        if (line.find("openat(") != std::string::npos && line.find(opened) != std::string::npos)
            input_read = "read(" + line.substr(line.rfind("= ") + 2) + ",";
        if (line.find("read(") == std::string::npos)
            continue;
        ++reads;
        if (!input_read.empty() && line.find(input_read) != std::string::npos && ++input_reads == 2)
            break;
    }
    EXPECT_EQ(input_reads, 2u);
    return std::to_string(reads);
}

// A read that is interrupted, or a write, is made again; a read that fails
// part way through the input is a read error, which the body then meets.
TEST(SystemCalls, InterruptedCallsAreMadeAgainAndReadErrorsReported)
{
    if (find_tool("strace").empty())
        GTEST_SKIP() << "strace is not installed";
    const std::size_t most = INPUT.size() - 40;  // the header chunks and most of the body
    const struct {
        const char* name;
        const char* call;
        const char* error;
        int status;
        std::string err;
    } cases[] = {
        {"an interrupted read", "read", "EINTR", 0, ""},
        {"an interrupted write", "write", "EINTR", 0, ""},
        {"a read error after most of the body", "read", "EIO", 1, "Error decoding LBM.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        RunOptions options;
        options.cwd = dir.path();
        options.stdin_bytes = INPUT;
        options.stdin_pieces = {most};
        const std::vector<std::string> args = {"/dev/stdin", "out.lbm"};
        const std::string when = std::string(c.call) == "write" ? "1" : second_input_read_number(args, options);
        options.wrapper = strace_injecting(c.call, std::string("error=") + c.error + ":when=" + when);
        const RunResult result = run_program(args, options);
        EXPECT_EQ(result.status, c.status) << result.out << result.err;
        EXPECT_EQ(result.err, c.err);
        if (c.status == 0) {
            EXPECT_EQ(load_back(dir / "out.lbm").header.Width, 640);
        } else {
            EXPECT_TRUE(dir.entries().empty());
        }
    }
}

// Which close call is the temporary file's: the first one after the flush.
std::string temporary_close_number(const TempDir& dir, const std::string& output)
{
    RunOptions options;
    options.cwd = dir.path();
    std::size_t closes = 0;
    bool flushed = false;
    for (const std::string& line : traced_calls({"in.lbm", output}, options, "close,fsync")) {
        flushed = flushed || line.find("fsync(") != std::string::npos;
        if (line.find("close(") == std::string::npos)
            continue;
        ++closes;
        if (flushed)
            break;
    }
    return std::to_string(closes);
}

// A flush, close or rename that fails comes after every write succeeded:
// still the old output is kept byte for byte and nothing is left behind.
TEST(FailedRun, FailuresAfterTheLastWriteKeepTheOldOutput)
{
    if (find_tool("strace").empty())
        GTEST_SKIP() << "strace is not installed";
    // A rename is renameat or renameat2 where the processor has no rename
    // call of its own (ARM), or where an emulator makes it on the program's behalf.
    const struct {
        const char* calls;
        const char* error;
    } cases[] = {{"fsync", "EIO"}, {"close", "EIO"}, {"?rename,?renameat,renameat2", "ENOSPC"}};
    for (const auto& [call, error] : cases) {
        for (const Layout& setup : LAYOUTS) {
            SCOPED_TRACE(std::string(call) + ", " + setup.name);
            TempDir dir;
            const std::string output = prepare(dir, setup);
            std::string fault = std::string("error=") + error;
            if (std::string(call) == "close") {
                // Found on a scratch copy, so the folder under test is untouched.
                TempDir scratch;
                prepare(scratch, setup);
                fault += ":when=" + temporary_close_number(scratch, output);
            }
            const auto before = snapshot(dir);
            RunOptions options;
            options.cwd = dir.path();
            options.wrapper = strace_injecting(call, fault);
            const RunResult result = run_program({"in.lbm", output}, options);
            EXPECT_EQ(result.status, 1);
            EXPECT_EQ(result.out, "error writing : \n");
            EXPECT_EQ(snapshot(dir), before);
        }
    }
}

// Which openat call makes the temporary file, counting every one the
// program makes, found by tracing a run on a scratch copy of the folder.
std::string temporary_open_number(const Layout& setup)
{
    TempDir scratch;
    const std::string output = prepare(scratch, setup);
    RunOptions options;
    options.cwd = scratch.path();
    std::size_t opens = 0;
    for (const std::string& line : traced_calls({"in.lbm", output}, options, "openat")) {
        if (line.find("openat(") == std::string::npos || line.find("resumed>") != std::string::npos)
            continue;
        ++opens;
        if (line.find(".lbm640-") != std::string::npos)
            break;
    }
    return std::to_string(opens);
}

// Where no new file can be made beside the output (here: its making
// refused with EPERM, as an immutable folder refuses it), the output is
// written in place. Room for the new image is reserved before the old one
// is touched, so a disk or a size limit too small for it leaves the file
// exactly as it was; a file system that cannot reserve is written all the
// same; a write that fails is reported.
TEST(InPlace, TheOldImageIsKeptUnlessTheNewOneHasRoom)
{
    if (find_tool("strace").empty())
        GTEST_SKIP() << "strace is not installed";
    const struct {
        const char* name;
        const char* call;
        const char* fault;  // empty: none
        int status;
    } cases[] = {
        {"no fault: written in place", "fallocate", "", 0},
        {"no room to reserve", "fallocate", "error=ENOSPC", 1},
        {"a size limit below the new image", "fallocate", "error=EFBIG", 1},
        {"a file system that cannot reserve", "fallocate", "error=EOPNOTSUPP", 0},
        {"the write fails", "write", "error=EIO:when=1", 1},
    };
    for (const Layout& setup : LAYOUTS) {
        const std::string temporary = temporary_open_number(setup);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", " + setup.name);
            TempDir dir;
            const std::string output = prepare(dir, setup);
            struct stat before {};
            ASSERT_EQ(::stat((dir / output).c_str(), &before), 0);
            const Bytes old = read_file(dir / output);
            std::vector<std::pair<std::string, std::string>> faults = {{"openat", "error=EPERM:when=" + temporary}};
            if (*c.fault != '\0')
                faults.emplace_back(c.call, c.fault);
            RunOptions options;
            options.cwd = dir.path();
            options.wrapper = strace_injecting(faults);
            const RunResult result = run_program({"in.lbm", output}, options);
            EXPECT_EQ(result.status, c.status) << result.out << result.err;
            struct stat after {};
            ASSERT_EQ(::stat((dir / output).c_str(), &after), 0);
            EXPECT_EQ(after.st_ino, before.st_ino) << "the file itself, not a new one";
            if (c.status == 0) {
                EXPECT_EQ(load_back(dir / output).header.Width, 640);
                EXPECT_EQ(read_file(dir / output).size(), static_cast<std::size_t>(after.st_size));
            } else {
                EXPECT_EQ(result.out, "error writing : \n");
            }
            if (std::string(c.call) == "fallocate" && c.status != 0) {
                EXPECT_EQ(read_file(dir / output), old) << "changed though the new image had no room";
            }
            EXPECT_EQ(dir.entries().size(), setup.in_place ? 1u : 2u);
        }
    }
}

// The temporary file goes beside the output, not into the working folder,
// or the final rename would cross file systems and fail.
TEST(Replace, OutputOnAnotherFileSystem)
{
    struct stat shm {
    }, tmp{};
    TempDir work;
    if (::stat("/dev/shm", &shm) != 0 || ::stat(work.path().c_str(), &tmp) != 0 || shm.st_dev == tmp.st_dev)
        GTEST_SKIP() << "no /dev/shm on another file system than the temporary folder";
    const fs::path elsewhere = fs::path("/dev/shm") / ("lbm640-test-" + std::to_string(::getpid()));
    fs::create_directory(elsewhere);
    write_file(work / "in.lbm", INPUT);
    write_file(elsewhere / "out.lbm", OLD_OUTPUT);
    RunOptions options;
    options.cwd = work.path();
    const RunResult result = run_program({"in.lbm", (elsewhere / "out.lbm").string()}, options);
    EXPECT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_EQ(load_back(elsewhere / "out.lbm").header.Width, 640);
    EXPECT_EQ(work.entries(), std::vector<std::string>{"in.lbm"});
    std::vector<std::string> there;
    for (const auto& entry : fs::directory_iterator(elsewhere))
        there.push_back(entry.path().filename().string());
    fs::remove_all(elsewhere);
    EXPECT_EQ(there, std::vector<std::string>{"out.lbm"});
}

TEST(Replace, OwnerAndGroupAreKept)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can give a file to another user";
    TempDir dir;
    write_file(dir / "in.lbm", INPUT);
    write_file(dir / "out.lbm", OLD_OUTPUT);
    ASSERT_EQ(::chown((dir / "out.lbm").c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chmod((dir / "out.lbm").c_str(), 06754), 0);
    RunOptions options;
    options.cwd = dir.path();
    const RunResult result = run_program({"in.lbm", "out.lbm"}, options);
    ASSERT_EQ(result.status, 0) << result.err;
    struct stat st {};
    ASSERT_EQ(::stat((dir / "out.lbm").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(st.st_gid, 65534u);
    EXPECT_EQ(st.st_mode & 07777, 0754u) << "permission bits kept, setuid and setgid dropped";
}

// An ordinary user cannot give a file to another owner, but can keep the
// old file's group when it is one of theirs, though not their own group.
TEST(Replace, AnOrdinaryUserKeepsTheGroupWhereTheSystemAllows)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can run the program as another user with a chosen group";
    constexpr gid_t SHARED_GROUP = 4242;
    TempDir dir;
    ::chmod(dir.path().c_str(), 0777);
    write_file(dir / "in.lbm", INPUT);
    write_file(dir / "out.lbm", OLD_OUTPUT);
    ASSERT_EQ(::chown((dir / "out.lbm").c_str(), 0, SHARED_GROUP), 0);
    ASSERT_EQ(::chmod((dir / "out.lbm").c_str(), 0664), 0);
    RunOptions options;
    options.cwd = dir.path();
    options.user = 65534;
    options.extra_group = SHARED_GROUP;
    options.program = program_for_everyone(dir.path());
    if (options.program.empty())
        GTEST_SKIP() << "no folder here lets user 65534 run a copy of the program";
    const RunResult result = run_program({"in.lbm", "out.lbm"}, options);
    ASSERT_EQ(result.status, 0) << result.err;
    struct stat st {};
    ASSERT_EQ(::stat((dir / "out.lbm").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 65534u) << "the runner's, as the system allows no other";
    EXPECT_EQ(st.st_gid, SHARED_GROUP);
    EXPECT_EQ(st.st_mode & 07777, 0664u);
}

// A dangling link as the output: the file it names is created, as an
// ordinary open for writing would, and the link stays a link.
TEST(Replace, DanglingLinkCreatesTheFileItNames)
{
    const struct {
        const char* name;
        std::string link_text;  // relative to the link's folder unless absolute
        const char* created;    // where the new file appears, under the test folder
    } cases[] = {
        {"relative", "../files/new.lbm", "files/new.lbm"},
        {"absolute", "", "files/new.lbm"},
        {"link to a link", "second", "links/third.lbm"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        fs::create_directory(dir / "links");
        fs::create_directory(dir / "files");
        write_file(dir / "in.lbm", INPUT);
        const std::string text = c.link_text.empty() ? (dir / "files/new.lbm").string() : c.link_text;
        fs::create_symlink(text, dir / "links/out.lbm");
        if (c.link_text == "second")
            fs::create_symlink("third.lbm", dir / "links/second");
        RunOptions options;
        options.cwd = dir.path();
        const RunResult result = run_program({"in.lbm", "links/out.lbm"}, options);
        ASSERT_EQ(result.status, 0) << result.err;
        EXPECT_TRUE(fs::is_symlink(dir / "links/out.lbm"));
        EXPECT_EQ(fs::read_symlink(dir / "links/out.lbm").string(), text);
        EXPECT_EQ(load_back(dir / c.created).header.Width, 640);
    }
}

TEST(Replace, NamesThatCannotBeOpenedAreTheSystemErrorLine)
{
    const struct {
        const char* name;
        const char* output;
        const char* link_text;  // the output is a link to this, when set
        std::string err;
    } cases[] = {
        {"empty name", "", nullptr, "No such file or directory\n"},
        {"dangling link into a missing folder", "out.lbm", "nowhere/new.lbm", "out.lbm: No such file or directory\n"},
        {"links in a circle", "out.lbm", "out.lbm", "out.lbm: Too many levels of symbolic links\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        write_file(dir / "in.lbm", INPUT);
        if (c.link_text != nullptr)
            fs::create_symlink(c.link_text, dir / c.output);
        const auto before = snapshot(dir);
        RunOptions options;
        options.cwd = dir.path();
        const RunResult result = run_program({"in.lbm", c.output}, options);
        EXPECT_EQ(result.status, 5);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, c.err);
        EXPECT_EQ(snapshot(dir), before);
    }
}

// --- Replacing through save_lbm: permission bits and symbolic links ----------

mode_t mode_of(const fs::path& path)
{
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0);
    return st.st_mode & 07777;
}

// 0666 less the umask, as any new file.
TEST(SaveLbm, NewFileGetsOrdinaryPermissions)
{
    for (const auto& [mask, mode] : {std::pair<mode_t, mode_t>{022, 0644}, {077, 0600}, {002, 0664}, {0, 0666}}) {
        SCOPED_TRACE("umask " + std::to_string(mask));
        const mode_t old_mask = ::umask(mask);
        TempDir dir;
        const fs::path out = dir / "new.lbm";
        save_lbm(out.c_str(), hex("01").data(), palette_data(256).data(), make_header(1, 1));
        ::umask(old_mask);
        EXPECT_EQ(mode_of(out), mode);
    }
}

// The permission bits are kept, but never the setuid, setgid or sticky
// bit. Also for a file over 2 GiB (sparse, so it costs no disk), which a
// 32-bit host examines as any other only when built for large files. A file
// with any write bit may be replaced by whoever may write it: as root, one
// whose owner may only read it.
TEST(SaveLbm, ReplacedFileKeepsItsPermissions)
{
    const struct {
        std::uintmax_t size;
        mode_t mode, kept;
        bool root_only;
    } cases[] = {
        {12, 0604, 0604, false},
        {std::uintmax_t{3} << 30, 0604, 0604, false},
        {12, 01644, 0644, false},
        {12, 0464, 0464, true},
    };
    for (const auto& c : cases) {
        if (c.root_only && ::geteuid() != 0)
            continue;
        SCOPED_TRACE(std::to_string(c.size) + " bytes, mode " + std::to_string(c.mode));
        TempDir dir;
        const fs::path out = dir / "old.lbm";
        write_file(out, text_bytes("old contents"));
        fs::resize_file(out, c.size);
        ::chmod(out.c_str(), c.mode);
        save_lbm(out.c_str(), hex("01").data(), palette_data(256).data(), make_header(1, 1));
        EXPECT_EQ(mode_of(out), c.kept);
        EXPECT_EQ(read_file(out).size(), PBM_BODY_DATA + 4);
        EXPECT_EQ(dir.entries(), std::vector<std::string>{"old.lbm"});
    }
}

// While the new file is written a handler of the program's own stands in
// for the caller's; afterwards the caller has its own back.
extern "C" void callers_handler(int) {}

TEST(SaveLbm, GivesBackTheCallersSignalHandlers)
{
    struct sigaction mine {
    }, before{}, after{};
    mine.sa_handler = callers_handler;
    sigemptyset(&mine.sa_mask);
    ASSERT_EQ(::sigaction(SIGTERM, &mine, &before), 0);
    TempDir dir;
    save_lbm((dir / "out.lbm").c_str(), hex("01").data(), palette_data(256).data(), make_header(1, 1));
    ASSERT_EQ(::sigaction(SIGTERM, &before, &after), 0);
    EXPECT_EQ(after.sa_handler, callers_handler);
}

TEST(SaveLbm, SymbolicLinkKeepsPointingAtTheReplacedFile)
{
    TempDir links;
    TempDir files;
    write_file(files / "real.lbm", text_bytes("old"));
    fs::create_symlink(files / "real.lbm", links / "link.lbm");
    save_lbm((links / "link.lbm").c_str(), hex("01").data(), palette_data(256).data(), make_header(1, 1));
    EXPECT_TRUE(fs::is_symlink(links / "link.lbm"));
    EXPECT_EQ(read_file(files / "real.lbm").size(), PBM_BODY_DATA + 4);
    EXPECT_EQ(links.entries(), std::vector<std::string>{"link.lbm"});
    EXPECT_EQ(files.entries(), std::vector<std::string>{"real.lbm"});
}

}  // namespace
