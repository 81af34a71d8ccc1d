// Running the program and temporary folders on POSIX systems.
#include "support.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <stdexcept>

namespace fs = std::filesystem;

TempDir::TempDir()
{
    std::string pattern = (fs::temp_directory_path() / "lbm640-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir()
{
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

namespace {

std::string slurp(const fs::path& path)
{
    const Bytes bytes = read_file(path);
    return std::string(bytes.begin(), bytes.end());
}

// The child's standard streams: input from `stdin_fd` (or /dev/null),
// output to `stdout_fd` (or the capture file), errors to the capture file.
struct ChildStreams {
    int stdin_fd = -1;
    int stdout_fd = -1;
};

void set_limit(int resource, long long value)
{
    if (value < 0)
        return;
    const auto limit = static_cast<rlim_t>(value);
    const rlimit lim{limit, limit};
    if (::setrlimit(resource, &lim) != 0)
        ::_exit(126);
}

// The words of a run's command line, and the file they start: the
// wrapper's, the emulator's where the program is another processor's, or
// else the program itself, which then gets argv0 as its first word.
struct Command {
    std::string executable;
    std::vector<std::string> words;
};

Command command_for(const std::vector<std::string>& args, const RunOptions& options)
{
    Command command{{}, options.wrapper};
    if (!emulator().empty()) {
        command.words.push_back(emulator());
        if (!options.argv0.empty())
            command.words.insert(command.words.end(), {"-0", options.argv0});  // qemu-user's argv[0]
    }
    const bool direct = command.words.empty();
    command.words.push_back(direct && !options.argv0.empty() ? options.argv0 : options.program);
    command.words.insert(command.words.end(), args.begin(), args.end());
    command.executable = direct ? options.program : command.words.front();
    return command;
}

[[noreturn]] void exec_child(const std::vector<std::string>& args, const RunOptions& options, const fs::path& out,
                             const fs::path& err, const ChildStreams& streams)
{
    // Streams first, while the capture folder can still be opened.
    const int out_fd =
        streams.stdout_fd >= 0 ? streams.stdout_fd : ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err_fd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int in_fd = streams.stdin_fd >= 0 ? streams.stdin_fd : ::open("/dev/null", O_RDONLY);
    if (out_fd < 0 || err_fd < 0 || in_fd < 0 || ::dup2(out_fd, 1) < 0 || ::dup2(err_fd, 2) < 0 || ::dup2(in_fd, 0) < 0)
        ::_exit(126);
    // A session of its own: no terminal, so nothing the program writes to
    // one reaches whoever runs the tests.
    ::setsid();
    if (options.file_size_limit >= 0)
        ::signal(SIGXFSZ, SIG_IGN);
    set_limit(RLIMIT_FSIZE, options.file_size_limit);
    set_limit(RLIMIT_CORE, 0);  // a run killed by a signal leaves no core file in its folder
    set_limit(RLIMIT_AS, options.address_space_limit);
    if (options.user >= 0) {
        const auto id = static_cast<uid_t>(options.user);
        std::vector<gid_t> groups{id};
        if (options.extra_group >= 0)
            groups.push_back(static_cast<gid_t>(options.extra_group));
        if (::setgroups(groups.size(), groups.data()) != 0 || ::setgid(id) != 0 || ::setuid(id) != 0)
            ::_exit(126);
    }
    if (!options.cwd.empty() && ::chdir(options.cwd.c_str()) != 0)
        ::_exit(126);
    if (!options.wrapper.empty()) {
        // A sanitizer build's leak check cannot run under a tracer.
        const char* asan = std::getenv("ASAN_OPTIONS");
        const std::string flags = std::string(asan != nullptr ? asan : "") + ":detect_leaks=0";
        ::setenv("ASAN_OPTIONS", flags.c_str(), 1);
    }
    for (const int signal_number : options.ignored_signals)
        ::signal(signal_number, SIG_IGN);
    ::alarm(options.alarm_seconds);
    Command command = command_for(args, options);
    std::vector<char*> argv;
    for (std::string& word : command.words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    ::execv(command.executable.c_str(), argv.data());
    ::_exit(127);
}

struct Pipe {
    int read = -1, write = -1;
    Pipe()
    {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0)
            throw std::runtime_error("pipe failed");
        read = ends[0];
        write = ends[1];
    }
};

void write_piece(int descriptor, const std::uint8_t* bytes, std::size_t size)
{
    for (std::size_t done = 0; done < size;) {
        const ssize_t n = ::write(descriptor, bytes + done, size - done);
        if (n <= 0)
            ::_exit(1);
        done += static_cast<std::size_t>(n);
    }
}

// Waits until the reader has taken everything written into the pipe.
void wait_until_drained(const Pipe& pipe)
{
    for (int waiting = 0;; ++waiting) {
        int unread = 0;
        if (::ioctl(pipe.write, FIONREAD, &unread) != 0 || unread == 0 || waiting == 60000)
            return;
        ::usleep(1000);
    }
}

// A separate process writes `bytes` into the pipe, so that the program may
// read it at its own pace while the test reads the program's output; in
// pieces when asked, each once the one before was read.
pid_t start_feeder(const Pipe& pipe, const Bytes& bytes, const std::vector<std::size_t>& pieces)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(pipe.read);
        std::size_t done = 0;
        for (const std::size_t piece : pieces) {
            const std::size_t size = std::min(piece, bytes.size() - done);
            write_piece(pipe.write, bytes.data() + done, size);
            done += size;
            wait_until_drained(pipe);
        }
        write_piece(pipe.write, bytes.data() + done, bytes.size() - done);
        ::_exit(0);
    }
    return pid;
}

std::string read_all(int descriptor)
{
    std::string text;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(descriptor, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return text;
        text.append(buffer, static_cast<std::size_t>(n));
    }
}

}  // namespace

RunResult run_program(const std::vector<std::string>& args, const RunOptions& options)
{
    // Captured streams live outside the child's working folder, so the tests
    // can check that nothing else appears there.
    TempDir capture;
    const fs::path out = capture / "stdout";
    const fs::path err = capture / "stderr";
    std::optional<Pipe> in_pipe, out_pipe;
    ChildStreams streams;
    if (options.stdin_bytes)
        streams.stdin_fd = in_pipe.emplace().read;
    if (options.stdout_pipe)
        streams.stdout_fd = out_pipe.emplace().write;
    const pid_t pid = ::fork();
    if (pid < 0)
        throw std::runtime_error("fork failed");
    if (pid == 0)
        exec_child(args, options, out, err, streams);
    const pid_t feeder = in_pipe ? start_feeder(*in_pipe, *options.stdin_bytes, options.stdin_pieces) : -1;
    RunResult result;
    for (const std::optional<Pipe>* pipe : {&in_pipe, &out_pipe}) {
        if (*pipe) {
            ::close((*pipe)->write);
            if (pipe == &in_pipe)
                ::close((*pipe)->read);
        }
    }
    if (out_pipe) {
        result.out = read_all(out_pipe->read);
        ::close(out_pipe->read);
    }
    int wait_status = 0;
    if (::waitpid(pid, &wait_status, 0) != pid)
        throw std::runtime_error("waitpid failed");
    if (feeder > 0)
        ::waitpid(feeder, nullptr, 0);
    result.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
    result.signal = WIFSIGNALED(wait_status) ? WTERMSIG(wait_status) : 0;
    if (!out_pipe)
        result.out = slurp(out);
    result.err = slurp(err);
    return result;
}

std::string find_tool(std::string_view name)
{
    const char* path = std::getenv("PATH");
    std::string folders = path != nullptr ? path : "/usr/bin:/bin";
    for (std::size_t start = 0; start <= folders.size();) {
        const std::size_t end = std::min(folders.find(':', start), folders.size());
        const fs::path candidate = fs::path(folders.substr(start, end - start)) / name;
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate.string();
        start = end + 1;
    }
    return {};
}

std::string program_for_everyone(const fs::path& folder)
{
    const fs::path copy = folder / "lbm640";
    std::error_code error;
    fs::copy_file(LBM640_PROGRAM, copy, fs::copy_options::overwrite_existing, error);
    if (error || ::chmod(copy.c_str(), 0755) != 0)
        return {};
    // Every folder above must let others through.
    for (fs::path p = folder; !p.empty() && p != p.root_path(); p = p.parent_path()) {
        struct stat st {};
        if (::stat(p.c_str(), &st) != 0 || (st.st_mode & S_IXOTH) == 0)
            return {};
    }
    return copy.string();
}

std::string own_device(const TempDir& dir, const std::string& name)
{
    const unsigned minor = name == "null" ? 3 : name == "full" ? 7 : 0;
    if (minor == 0)
        throw std::invalid_argument("no such device: " + name);
    const fs::path node = dir / name;
    if (::geteuid() == 0 && ::mknod(node.c_str(), S_IFCHR | 0666, ::makedev(1, minor)) == 0)
        return node.string();
    return "/dev/" + name;
}

const std::string& emulator()
{
    static const std::string path = std::string(LBM640_EMULATOR).empty() ? std::string() : find_tool(LBM640_EMULATOR);
    return path;
}

void detach_from_terminal() { ::setsid(); }

void end_after(unsigned seconds) { ::alarm(seconds); }
