// POSIX: reading a whole file, replacing the output, the terminal.
#include "platform.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>

// ---------------------------------------------------------------------------
// Reading

namespace {

// Reads are this large at least, so a pipe or a device takes a few calls.
constexpr std::size_t READ_CHUNK = 1 << 16;

// Reads to the end of the file. The size from fstat is only a hint for the
// first allocation: the file may have grown, shrunk, or be a pipe.
bool read_to_end(int descriptor, std::size_t size_hint, std::vector<std::uint8_t>& bytes)
{
    std::size_t used = 0;
    bytes.resize(size_hint + 1 > READ_CHUNK ? size_hint + 1 : READ_CHUNK);
    for (;;) {
        if (used == bytes.size())
            bytes.resize(bytes.size() * 2);
        const ssize_t got = ::read(descriptor, bytes.data() + used, bytes.size() - used);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            bytes.resize(used);
            return got == 0;
        }
        used += static_cast<std::size_t>(got);
    }
}

}  // namespace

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
    contents.read_failed = !read_to_end(descriptor, hint < SIZE_MAX / 2 ? static_cast<std::size_t>(hint) : 0,
                                        contents.bytes);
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

OutputResult cannot_open() { return {FAILURE_CANNOT_OPEN, errno}; }
OutputResult failed_writing() { return {FAILURE_WRITING, 0}; }

mode_t ordinary_new_file_mode()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// Where a replacement goes and which permission bits it gets: an existing
// file keeps its own, with a symbolic link followed to the file it names.
struct Replacement {
    std::string target;
    mode_t mode;
};

Replacement plan_replacement(const char* path, const struct stat& existing, bool exists)
{
    if (!exists)
        return {path, ordinary_new_file_mode()};
    const std::unique_ptr<char, FreeDeleter> resolved(::realpath(path, nullptr));
    return {resolved ? resolved.get() : path, existing.st_mode & 0777};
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

// Exclusive, with an unpredictable name, in the target's own folder so that
// the rename stays on one file system.
int create_temporary_beside(const std::string& target, std::string& name)
{
    const std::filesystem::path folder = std::filesystem::path(target).parent_path();
    name = (folder.empty() ? std::string(".") : folder.string()) + "/.lbm640-XXXXXX";
    return ::mkstemp(name.data());
}

OutputResult replace_output(std::span<const std::uint8_t> file, const Replacement& plan)
{
    std::string temporary;
    const int descriptor = create_temporary_beside(plan.target, temporary);
    if (descriptor < 0)
        return cannot_open();
    const bool written = ::fchmod(descriptor, plan.mode) == 0 && write_all(descriptor, file) &&
                         ::fsync(descriptor) == 0;
    const bool closed = ::close(descriptor) == 0;
    if (written && closed && std::rename(temporary.c_str(), plan.target.c_str()) == 0)
        return {};
    ::unlink(temporary.c_str());
    return failed_writing();
}

// Devices and pipes cannot be replaced; they are written as they are, and
// since the whole file is known beforehand they receive it in a few writes.
OutputResult write_directly(const char* path, std::span<const std::uint8_t> file)
{
    const int descriptor = ::open(path, O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (descriptor < 0)
        return cannot_open();
    const bool written = write_all(descriptor, file);
    return ::close(descriptor) == 0 && written ? OutputResult{} : failed_writing();
}

}  // namespace

OutputResult write_output_file(const char* path, std::span<const std::uint8_t> file)
{
    struct stat existing {};
    const bool exists = ::stat(path, &existing) == 0;
    if (exists && !S_ISREG(existing.st_mode))
        return write_directly(path, file);
    if (exists && !writable(path))
        return cannot_open();
    return replace_output(file, plan_replacement(path, existing, exists));
}

// ---------------------------------------------------------------------------
// Memory

void advise_large_buffer(void* buffer, std::size_t size)
{
#ifdef MADV_HUGEPAGE
    // Only whole large pages inside the block: the block's neighbours keep
    // small pages, and no page is taken that the block does not cover.
    constexpr std::uintptr_t LARGE_PAGE = std::uintptr_t{2} << 20;
    const auto start = reinterpret_cast<std::uintptr_t>(buffer);
    const std::uintptr_t first = (start + LARGE_PAGE - 1) / LARGE_PAGE * LARGE_PAGE;
    const std::uintptr_t last = (start + size) / LARGE_PAGE * LARGE_PAGE;
    if (first < last)
        ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
    (void)buffer, (void)size;
#endif
}

// ---------------------------------------------------------------------------
// The terminal

void tell_terminal(std::string_view text)
{
    const int tty = ::open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (tty < 0)
        return;
    [[maybe_unused]] const bool told = write_all(tty, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
    ::close(tty);
}
