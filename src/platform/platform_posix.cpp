// POSIX: reading a whole file, replacing the output, memory straight from the
// system, text and the terminal.
#include "platform.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <string>
#include <string_view>

namespace platform {

// ---------------------------------------------------------------------------
// Reading

int read_whole_file(const char* path, FileContents& contents)
{
    const int descriptor = ::open(path, O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return errno;
    struct stat info {};
    if (::fstat(descriptor, &info) == 0 && S_ISDIR(info.st_mode)) {
        ::close(descriptor);
        return EISDIR;
    }
    const bool sized = S_ISREG(info.st_mode) && info.st_size > 0;
    const auto hint = sized ? static_cast<std::uint64_t>(info.st_size) : 0;
    const auto read_some = [descriptor](std::uint8_t* buffer, std::size_t room) -> long long {
        for (;;) {
            const ssize_t got = ::read(descriptor, buffer, room);
            if (got >= 0 || errno != EINTR)
                return got;
        }
    };
    read_until_end(read_some, hint < SIZE_MAX / 2 ? static_cast<std::size_t>(hint) : 0, contents);
    ::close(descriptor);
    return 0;
}

// ---------------------------------------------------------------------------
// Writing
//
// A run that fails half way must not leave a truncated image behind, least
// of all when the output is also the input. So a regular (or missing) output
// is written to a new, exclusively created file beside it and renamed over it
// only when every write, the flush to disk and the close have succeeded.
// Where the folder lets no new file be made but the file itself may be
// written, it is written in place instead, as cp would. A name that stands
// for one of the process's descriptors is written through it; devices and
// pipes are written directly.

namespace {

bool write_all(int descriptor, std::span<const std::uint8_t> bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(descriptor, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes = bytes.subspan(static_cast<std::size_t>(written));
    }
    return true;
}

WriteResult cannot_open() { return {WriteOutcome::cannot_open, errno}; }
WriteResult failed_writing() { return {WriteOutcome::failed, 0}; }

mode_t ordinary_new_file_mode()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// Where a replacement goes and what it keeps of the file it replaces: the
// permission bits (never setuid, setgid or sticky), and the owner and group
// where the system lets the runner give them.
struct Replacement {
    std::string target;
    mode_t mode;
    bool replaces = false;
    uid_t owner = 0;
    gid_t group = 0;
};

Replacement replacing(const char* path, const struct stat& existing)
{
    // A symbolic link stays a link: the file it names is the one replaced.
    const std::unique_ptr<char, void (*)(void*)> resolved(::realpath(path, nullptr), std::free);
    return {resolved ? resolved.get() : path, existing.st_mode & 0777, true, existing.st_uid, existing.st_gid};
}

// Links to links are followed this far, as the system itself would.
constexpr int MAX_LINK_HOPS = 40;

// A symbolic link to a name that does not exist yet: an ordinary open for
// writing creates the file it names, so the new file goes there. A relative
// link is read from the link's own folder. Returns false, with errno set,
// for a chain of links that does not end.
bool dangling_link_target(const char* path, std::string& target)
{
    std::filesystem::path current = path;
    for (int hop = 0; hop < MAX_LINK_HOPS; ++hop) {
        struct stat link {};
        std::error_code error;
        if (::lstat(current.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) {
            target = current.string();
            return true;
        }
        const std::filesystem::path named = std::filesystem::read_symlink(current, error);
        if (error) {
            errno = error.value();
            return false;
        }
        current = named.is_absolute() ? named : current.parent_path() / named;
    }
    errno = ELOOP;
    return false;
}

// A replacement may not overwrite what an ordinary open for writing would
// refuse, such as a read-only file.
bool writable(const char* path)
{
    const int descriptor = ::open(path, O_WRONLY | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    ::close(descriptor);
    return true;
}

// --- The temporary file and the signals that would strand it ---------------
//
// While the temporary file exists, every signal that ends a process by
// default and can come from outside (a key, kill, a hang-up, a closed pipe,
// a timer or a resource limit) removes it and then ends the process by that
// same signal, so the caller still sees what killed it. The handler only
// unlinks a name prepared beforehand. A signal the caller chose to ignore
// stays ignored.

// SIGPOLL (SIGIO by its other name) ends a process by default only where
// it has that name; elsewhere (the BSDs, macOS) SIGIO is ignored by default,
// and a handler for it would remove the file of a run that goes on.
constexpr int CLEANUP_SIGNALS[] = {SIGINT,  SIGTERM, SIGHUP,  SIGQUIT, SIGPIPE,   SIGALRM,
                                   SIGUSR1, SIGUSR2, SIGXFSZ, SIGXCPU, SIGVTALRM, SIGPROF,
#ifdef SIGPOLL
                                   SIGPOLL
#endif
};

std::atomic<const char*> pending_temporary{nullptr};
struct sigaction previous_actions[std::size(CLEANUP_SIGNALS)];

extern "C" void remove_temporary_and_die(int signal_number)
{
    if (const char* name = pending_temporary.load(); name != nullptr)
        ::unlink(name);
    // The handler was installed to reset itself: this ends the process.
    ::raise(signal_number);
}

void install_cleanup_handlers()
{
    struct sigaction action {};
    action.sa_handler = remove_temporary_and_die;
    action.sa_flags = static_cast<int>(SA_RESETHAND);
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < std::size(CLEANUP_SIGNALS); ++i) {
        ::sigaction(CLEANUP_SIGNALS[i], nullptr, &previous_actions[i]);
        if (previous_actions[i].sa_handler != SIG_IGN)
            ::sigaction(CLEANUP_SIGNALS[i], &action, nullptr);
    }
}

void restore_handlers()
{
    for (std::size_t i = 0; i < std::size(CLEANUP_SIGNALS); ++i)
        ::sigaction(CLEANUP_SIGNALS[i], &previous_actions[i], nullptr);
}

// Holds the cleanup signals back while the temporary file comes or goes, so
// that a handler never sees it half made or half gone.
class SignalsHeld {
public:
    SignalsHeld()
    {
        sigset_t held;
        sigemptyset(&held);
        for (const int signal_number : CLEANUP_SIGNALS)
            sigaddset(&held, signal_number);
        ::sigprocmask(SIG_BLOCK, &held, &previous_);
    }
    ~SignalsHeld() { ::sigprocmask(SIG_SETMASK, &previous_, nullptr); }
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

private:
    sigset_t previous_;
};

// Exclusive, with an unpredictable name, in the target's own folder so that
// the rename stays on one file system.
int create_temporary_beside(const std::string& target, std::string& name)
{
    const std::filesystem::path folder = std::filesystem::path(target).parent_path();
    name = (folder.empty() ? std::string(".") : folder.string()) + "/.lbm640-XXXXXX";
    const SignalsHeld held;
    const int descriptor = ::mkstemp(name.data());
    if (descriptor >= 0) {
        pending_temporary = name.c_str();
        install_cleanup_handlers();
    }
    return descriptor;
}

// Renames the temporary file into place, or removes it; either way it is
// gone when this returns, and the signals act as they did before.
bool finish_temporary(const std::string& name, const std::string& target, bool keep)
{
    const SignalsHeld held;
    const bool renamed = keep && std::rename(name.c_str(), target.c_str()) == 0;
    if (!renamed)
        ::unlink(name.c_str());
    pending_temporary = nullptr;
    restore_handlers();
    return renamed;
}

// Owner and group where the system allows (root always; an ordinary user
// keeps a group that is one of theirs), else the runner's: no failure.
void keep_owner(int descriptor, const Replacement& plan)
{
    if (plan.replaces && ::fchown(descriptor, plan.owner, plan.group) != 0)
        static_cast<void>(::fchown(descriptor, static_cast<uid_t>(-1), plan.group));
}

// The file itself, truncated and written from its start. Used only where no
// new file can be made beside it: a write error or a kill during the write
// leaves it short, since the whole image is known before it is opened.
WriteResult write_in_place(const std::string& target, std::span<const std::uint8_t> file)
{
    const int descriptor = ::open(target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (descriptor < 0)
        return cannot_open();
    const bool written = write_all(descriptor, file) && ::fsync(descriptor) == 0;
    return ::close(descriptor) == 0 && written ? WriteResult{} : failed_writing();
}

WriteResult replace_output(std::span<const std::uint8_t> file, const Replacement& plan)
{
    std::string temporary;
    const int descriptor = create_temporary_beside(plan.target, temporary);
    if (descriptor < 0 && errno == EACCES && plan.replaces)
        return write_in_place(plan.target, file);  // the file was found writable
    if (descriptor < 0)
        return cannot_open();
    keep_owner(descriptor, plan);
    const bool written =
        ::fchmod(descriptor, plan.mode) == 0 && write_all(descriptor, file) && ::fsync(descriptor) == 0;
    const bool closed = ::close(descriptor) == 0;
    return finish_temporary(temporary, plan.target, written && closed) ? WriteResult{} : failed_writing();
}

// Devices and pipes cannot be replaced; they are written as they are, and
// since the whole file is known beforehand they receive it in a few writes.
WriteResult write_directly(const char* path, std::span<const std::uint8_t> file)
{
    const int descriptor = ::open(path, O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (descriptor < 0)
        return cannot_open();
    const bool written = write_all(descriptor, file);
    return ::close(descriptor) == 0 && written ? WriteResult{} : failed_writing();
}

// The descriptor that /dev/stdout, /dev/stderr, /dev/fd/N or
// /proc/self/fd/N stands for, when it is open; else -1. Reopening such a
// name would start a file again from its beginning, or replace it, where
// the caller expects what cat gives: the bytes at the descriptor's offset.
int open_descriptor_named(std::string_view path)
{
    int descriptor = -1;
    if (path == "/dev/stdout") {
        descriptor = STDOUT_FILENO;
    } else if (path == "/dev/stderr") {
        descriptor = STDERR_FILENO;
    } else {
        for (const std::string_view folder : {"/dev/fd/", "/proc/self/fd/"}) {
            if (!path.starts_with(folder))
                continue;
            // A number as the system writes one: digits, no leading zero.
            const std::string_view digits = path.substr(folder.size());
            if (digits.empty() || digits.size() > 9 || (digits.size() > 1 && digits[0] == '0') ||
                digits.find_first_not_of("0123456789") != std::string_view::npos)
                return -1;
            descriptor = 0;
            for (const char digit : digits)
                descriptor = descriptor * 10 + (digit - '0');
        }
    }
    return descriptor >= 0 && ::fcntl(descriptor, F_GETFD) != -1 ? descriptor : -1;
}

// No write permission bit at all marks a file read-only for every user, root
// included, as it is on the hosts where such files come from.
bool read_only(const struct stat& existing) { return (existing.st_mode & 0222) == 0; }

}  // namespace

WriteResult write_output_file(const char* path, std::span<const std::uint8_t> file)
{
    if (*path == '\0')
        return {WriteOutcome::cannot_open, ENOENT};  // as opening an empty name fails
    if (const int descriptor = open_descriptor_named(path); descriptor >= 0)
        return write_all(descriptor, file) ? WriteResult{} : failed_writing();
    struct stat existing {};
    if (::stat(path, &existing) == 0) {
        if (!S_ISREG(existing.st_mode))
            return write_directly(path, file);
        if (read_only(existing))
            return {WriteOutcome::cannot_open, EACCES};
        if (!writable(path))
            return cannot_open();
        return replace_output(file, replacing(path, existing));
    }
    // A new file; a failure to create it (a missing folder, also behind a
    // dangling link) is reported for the name the user gave.
    std::string target;
    if (!dangling_link_target(path, target))
        return cannot_open();
    return replace_output(file, {target, ordinary_new_file_mode()});
}

// ---------------------------------------------------------------------------
// Memory

std::uint8_t* map_large_buffer(std::size_t size)
{
    // One large page more than needed is mapped and its two ends given back,
    // which leaves the buffer on a large-page boundary.
    constexpr std::size_t LARGE_PAGE = std::size_t{2} << 20;
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    if (size == 0 || size > SIZE_MAX - LARGE_PAGE - page)
        return nullptr;
    const std::size_t length = (size + page - 1) / page * page;
    void* const mapped =
        ::mmap(nullptr, length + LARGE_PAGE, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        return nullptr;
    auto* const start = static_cast<std::uint8_t*>(mapped);
    const std::size_t head = (LARGE_PAGE - reinterpret_cast<std::uintptr_t>(start) % LARGE_PAGE) % LARGE_PAGE;
    if (head != 0)
        ::munmap(start, head);
    ::munmap(start + head + length, LARGE_PAGE - head);
#ifdef MADV_HUGEPAGE
    // Only the whole large pages: the last part of a page is left small, so
    // no memory is taken beyond what the buffer covers.
    if (length >= LARGE_PAGE)
        ::madvise(start + head, length / LARGE_PAGE * LARGE_PAGE, MADV_HUGEPAGE);
#endif
    return start + head;
}

void unmap_large_buffer(std::uint8_t* buffer, std::size_t size) { ::munmap(buffer, size); }

// ---------------------------------------------------------------------------
// Text

void write_text(StandardStream stream, std::string_view text)
{
    std::fwrite(text.data(), 1, text.size(), stream == StandardStream::output ? stdout : stderr);
}

// ---------------------------------------------------------------------------
// The terminal

void tell_terminal(std::string_view text)
{
    const int tty = ::open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (tty < 0)
        return;
    [[maybe_unused]] const bool told =
        write_all(tty, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
    ::close(tty);
}

}  // namespace platform
