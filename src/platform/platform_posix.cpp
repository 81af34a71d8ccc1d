// POSIX: reading a whole file, replacing the output, memory straight from the
// system, text and the terminal.
#include "platform.h"

#include <fcntl.h>
#include <signal.h>
#ifdef __linux__
#include <linux/magic.h>
#include <sys/vfs.h>
#endif
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <deque>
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
// written, it is written in place instead, as cp would, with room for it
// reserved first. A name that stands for one of the process's own
// descriptors is written through it; devices and pipes are written
// directly.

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

// Where a replacement goes and what it keeps of the file it replaces: the
// permission bits (never setuid, setgid or sticky), and the owner and group
// where the system lets the runner give them. A new file gets what any new
// file gets there: the umask and the folder's default ACL applied to 0666.
struct Replacement {
    std::string target;
    bool replaces = false;
    mode_t mode = 0;
    uid_t owner = 0;
    gid_t group = 0;
};

constexpr mode_t NEW_FILE_MODE = 0666;
// While it is written, a replacement is the runner's alone.
constexpr mode_t PRIVATE_FILE_MODE = 0600;

Replacement replacing(const char* path, const struct stat& existing, bool link)
{
    Replacement plan{path, true, existing.st_mode & 0777, existing.st_uid, existing.st_gid};
    // A symbolic link stays a link: the file it names is the one replaced.
    if (link) {
        const std::unique_ptr<char, void (*)(void*)> resolved(::realpath(path, nullptr), std::free);
        if (resolved)
            plan.target = resolved.get();
    }
    return plan;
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

// With no temporary file pending this is the default action itself, so it
// can stay in place after the file is gone.
extern "C" void remove_temporary_and_die(int signal_number)
{
    if (const char* name = pending_temporary.load(); name != nullptr)
        ::unlink(name);
    // The handler was installed to reset itself: this ends the process.
    ::raise(signal_number);
}

bool is_default(const struct sigaction& action)
{
    return (action.sa_flags & SA_SIGINFO) == 0 && action.sa_handler == SIG_DFL;
}

// One call a signal: the handler goes in and the previous action comes out;
// only an ignored signal needs a second call, to be ignored again.
void install_cleanup_handlers()
{
    struct sigaction action {};
    action.sa_handler = remove_temporary_and_die;
    action.sa_flags = static_cast<int>(SA_RESETHAND);
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < std::size(CLEANUP_SIGNALS); ++i) {
        ::sigaction(CLEANUP_SIGNALS[i], &action, &previous_actions[i]);
        if ((previous_actions[i].sa_flags & SA_SIGINFO) == 0 && previous_actions[i].sa_handler == SIG_IGN)
            ::sigaction(CLEANUP_SIGNALS[i], &previous_actions[i], nullptr);
    }
}

// A caller's own handler is given back; where the default action stood, the
// handler, now acting as the default, stays.
void restore_handlers()
{
    for (std::size_t i = 0; i < std::size(CLEANUP_SIGNALS); ++i)
        if (!is_default(previous_actions[i]))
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

// Takes `name`, whose last TEMPORARY_LETTERS characters are replaced, as a
// new file of `mode` that no one else has: exclusive, so that nothing
// already there (a file or a link) is ever opened. The letters are hard to
// guess: the clock's nanoseconds and the stack's address, which changes
// every run, mixed; a name someone has taken is tried again with others.
constexpr std::size_t TEMPORARY_LETTERS = 6;
constexpr int TEMPORARY_TRIES = 100;

std::uint64_t mixed(std::uint64_t& state)
{
    std::uint64_t z = (state += 0x9E3779B97F4A7C15u);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    return z ^ (z >> 31);
}

int create_exclusive(std::string& name, mode_t mode)
{
    static constexpr std::string_view LETTERS = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    std::uint64_t state = static_cast<std::uint64_t>(now.tv_nsec) ^ (static_cast<std::uint64_t>(now.tv_sec) << 30) ^
                          reinterpret_cast<std::uintptr_t>(&now);
    const std::size_t first = name.size() - TEMPORARY_LETTERS;
    for (int attempt = 0; attempt < TEMPORARY_TRIES; ++attempt) {
        std::uint64_t bits = mixed(state);
        for (std::size_t i = first; i < name.size(); ++i, bits /= LETTERS.size())
            name[i] = LETTERS[static_cast<std::size_t>(bits % LETTERS.size())];
        const int descriptor = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (descriptor >= 0 || errno != EEXIST)
            return descriptor;
    }
    return -1;
}

// In the target's own folder, so that the rename stays on one file system.
int create_temporary_beside(const std::string& target, mode_t mode, std::string& name)
{
    const std::filesystem::path folder = std::filesystem::path(target).parent_path();
    name = (folder.empty() ? std::string(".") : folder.string()) + "/.lbm640-" + std::string(TEMPORARY_LETTERS, 'X');
    const SignalsHeld held;
    const int descriptor = create_exclusive(name, mode);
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
    if (plan.replaces && ::fchown(descriptor, plan.owner, plan.group) != 0) {
        [[maybe_unused]] const int kept_group = ::fchown(descriptor, static_cast<uid_t>(-1), plan.group);
    }
}

// The part of the new file beyond the old file's end, reserved before the
// first byte of the old one is overwritten, so that a full disk or a size
// limit is found while the old image is still whole. Only that range is
// reserved: even where the C library reserves by writing, it writes nothing
// inside the old data. A file system that cannot reserve at all is written
// without.
bool reserve_beyond(int descriptor, std::uint64_t new_size)
{
    struct stat old {};
    if (::fstat(descriptor, &old) != 0)
        return false;
    const auto old_size = static_cast<std::uint64_t>(old.st_size);
    if (new_size <= old_size)
        return true;
    int error;
    do
        error = ::posix_fallocate(descriptor, static_cast<off_t>(old_size), static_cast<off_t>(new_size - old_size));
    while (error == EINTR);
    return error == 0 || error == EOPNOTSUPP;
}

// The file itself, written from its start: used only where no new file can
// be made beside it. Room for the new image is reserved first, then it is
// written, flushed to disk and the file cut to its size. A write error or a
// kill during the write can still leave it damaged, and on file systems
// that copy on write a reservation does not promise room to overwrite.
WriteResult write_in_place(const std::string& target, std::span<const std::uint8_t> file)
{
    const int descriptor = ::open(target.c_str(), O_WRONLY | O_CLOEXEC);
    if (descriptor < 0)
        return cannot_open();
    const bool written = reserve_beyond(descriptor, file.size()) && write_all(descriptor, file) &&
                         ::fsync(descriptor) == 0 && ::ftruncate(descriptor, static_cast<off_t>(file.size())) == 0;
    return ::close(descriptor) == 0 && written ? WriteResult{} : failed_writing();
}

WriteResult replace_output(std::span<const std::uint8_t> file, const Replacement& plan)
{
    std::string temporary;
    const int descriptor =
        create_temporary_beside(plan.target, plan.replaces ? PRIVATE_FILE_MODE : NEW_FILE_MODE, temporary);
    // A folder the user may not write to, or one that takes no new file at
    // all (an immutable one): the file itself was found writable.
    if (descriptor < 0 && (errno == EACCES || errno == EPERM) && plan.replaces)
        return write_in_place(plan.target, file);
    if (descriptor < 0)
        return cannot_open();
    keep_owner(descriptor, plan);
    const bool written = (!plan.replaces || ::fchmod(descriptor, plan.mode) == 0) && write_all(descriptor, file) &&
                         ::fsync(descriptor) == 0;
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

// --- Names of the process's own descriptors ---------------------------------
//
// Reopening the name of one of the process's own descriptors would start a
// file again from its beginning, or replace it, where the caller expects
// what cat gives: the bytes at the descriptor's offset. So a name that
// stands for one is written through it.

// A descriptor number as the system writes one: digits, no leading zero.
bool descriptor_number(std::string_view digits, int& number)
{
    if (digits.empty() || digits.size() > 9 || (digits.size() > 1 && digits[0] == '0') ||
        digits.find_first_not_of("0123456789") != std::string_view::npos)
        return false;
    number = 0;
    for (const char digit : digits)
        number = number * 10 + (digit - '0');
    return true;
}

bool is_open(int descriptor) { return ::fcntl(descriptor, F_GETFD) != -1; }

// Where there is no /proc to ask: /dev/stdout, /dev/stderr, /dev/fd/N and
// /proc/self/fd/N as they are spelled, when the descriptor is open.
int descriptor_by_spelling(std::string_view path)
{
    int descriptor = -1;
    if (path == "/dev/stdout")
        descriptor = STDOUT_FILENO;
    else if (path == "/dev/stderr")
        descriptor = STDERR_FILENO;
    for (const std::string_view folder : {"/dev/fd/", "/proc/self/fd/"})
        if (path.starts_with(folder) && !descriptor_number(path.substr(folder.size()), descriptor))
            return -1;
    return descriptor >= 0 && is_open(descriptor) ? descriptor : -1;
}

#ifdef __linux__
using PathParts = std::vector<std::string>;

void push_parts(std::string_view path, std::deque<std::string>& pending)
{
    std::vector<std::string> parts;
    for (std::size_t at = 0; at <= path.size();) {
        const std::size_t end = std::min(path.find('/', at), path.size());
        if (end > at)
            parts.emplace_back(path.substr(at, end - at));
        at = end + 1;
    }
    pending.insert(pending.begin(), parts.begin(), parts.end());
}

std::string joined(const PathParts& parts)
{
    std::string path;
    for (const std::string& part : parts)
        path += "/" + part;
    return path.empty() ? "/" : path;
}

// A descriptor folder of /proc: proc/PID/fd or proc/PID/task/TID/fd; `own`
// when PID is this process.
bool descriptor_folder(const PathParts& parts, bool& own)
{
    int pid = 0, tid = 0;
    const bool process =
        parts.size() == 3 && parts[0] == "proc" && descriptor_number(parts[1], pid) && parts[2] == "fd";
    const bool thread = parts.size() == 5 && parts[0] == "proc" && descriptor_number(parts[1], pid) &&
                        parts[2] == "task" && descriptor_number(parts[3], tid) && parts[4] == "fd";
    own = pid == ::getpid();
    return process || thread;
}

bool proc_mounted()
{
    struct statfs proc {};
    return ::statfs("/proc", &proc) == 0 && proc.f_type == PROC_SUPER_MAGIC;
}

std::string link_text(const std::string& path)
{
    std::string text(256, '\0');
    for (;;) {
        const ssize_t length = ::readlink(path.c_str(), text.data(), text.size());
        if (length < 0)
            return {};
        if (static_cast<std::size_t>(length) < text.size()) {
            text.resize(static_cast<std::size_t>(length));
            return text;
        }
        text.resize(text.size() * 2);
    }
}

// The name resolved as the kernel resolves it, component by component,
// symbolic links and ".." followed, up to the first of /proc's descriptor
// links: when that is the name's last component, exists, and is one of this
// process's, its descriptor; else -1.
int descriptor_by_resolving(const char* path)
{
    std::deque<std::string> pending;
    PathParts resolved;
    if (path[0] != '/') {
        const std::unique_ptr<char, void (*)(void*)> here(::getcwd(nullptr, 0), std::free);
        if (!here)
            return -1;
        push_parts(here.get(), pending);
        resolved.assign(pending.begin(), pending.end());
        pending.clear();
    }
    push_parts(path, pending);
    for (int hops = 0; !pending.empty();) {
        const std::string part = std::move(pending.front());
        pending.pop_front();
        if (part == ".")
            continue;
        if (part == "..") {
            if (!resolved.empty())
                resolved.pop_back();
            continue;
        }
        bool own = false;
        if (descriptor_folder(resolved, own)) {
            int descriptor = -1;
            struct stat link {};
            const bool named = pending.empty() && own && descriptor_number(part, descriptor) &&
                               ::lstat((joined(resolved) + "/" + part).c_str(), &link) == 0;
            return named ? descriptor : -1;
        }
        const std::string here = joined(resolved) + (resolved.empty() ? "" : "/") + part;
        struct stat entry {};
        if (::lstat(here.c_str(), &entry) != 0)
            return -1;
        if (!S_ISLNK(entry.st_mode)) {
            resolved.push_back(part);
            continue;
        }
        const std::string text = link_text(here);
        if (text.empty() || ++hops > MAX_LINK_HOPS)
            return -1;
        if (text[0] == '/')
            resolved.clear();
        push_parts(text, pending);
    }
    return -1;
}
#endif

// The descriptor of this process's that `path` names, or -1; `entry` is
// what lstat found there, or null when nothing is. A descriptor's link is a
// symbolic link, there while the descriptor is open, so a name that is
// none, or is not there (most are: a file, or one to be made), is known at
// once, but for the spellings of a descriptor where there is no /proc.
int own_descriptor_named(const char* path, const struct stat* entry)
{
#ifdef __linux__
    if (entry != nullptr && !S_ISLNK(entry->st_mode))
        return -1;
    if (entry != nullptr)
        return proc_mounted() ? descriptor_by_resolving(path) : descriptor_by_spelling(path);
    const int descriptor = descriptor_by_spelling(path);
    return descriptor >= 0 && !proc_mounted() ? descriptor : -1;
#else
    (void)entry;
    return descriptor_by_spelling(path);
#endif
}

// No write permission bit at all marks a file read-only for every user, root
// included, as it is on the hosts where such files come from.
bool read_only(const struct stat& existing) { return (existing.st_mode & 0222) == 0; }

}  // namespace

WriteResult write_output_file(const char* path, std::span<const std::uint8_t> file)
{
    if (*path == '\0')
        return {WriteOutcome::cannot_open, ENOENT};  // as opening an empty name fails
    struct stat entry {};
    const bool there = ::lstat(path, &entry) == 0;
    if (const int descriptor = own_descriptor_named(path, there ? &entry : nullptr); descriptor >= 0)
        return write_all(descriptor, file) ? WriteResult{} : failed_writing();
    // A link is looked through to what it names, if anything.
    const bool link = there && S_ISLNK(entry.st_mode);
    struct stat existing = entry;
    if (there && (!link || ::stat(path, &existing) == 0)) {
        if (!S_ISREG(existing.st_mode))
            return write_directly(path, file);
        if (read_only(existing))
            return {WriteOutcome::cannot_open, EACCES};
        if (!writable(path))
            return cannot_open();
        return replace_output(file, replacing(path, existing, link));
    }
    // A new file; a failure to create it (a missing folder, also behind a
    // dangling link) is reported for the name the user gave.
    std::string target = path;
    if (link && !dangling_link_target(path, target))
        return cannot_open();
    return replace_output(file, {target});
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
