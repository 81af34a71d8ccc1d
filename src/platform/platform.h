// The host: reading a whole file, putting an output file in place, memory
// straight from the system, the standard streams and the terminal. One
// source per host (platform_posix.cpp, platform_windows.cpp). It knows
// nothing of the LBM format: it reports what the system said, and the file
// module decides what that means.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// ---------------------------------------------------------------------------
// Reading

// Memory from malloc, given back with free.
struct FreeMemory {
    void operator()(void* memory) const noexcept { std::free(memory); }
};
using HeapBytes = std::unique_ptr<std::uint8_t[], FreeMemory>;

struct FileContents {
    HeapBytes bytes;           // null when memory ran out
    std::size_t size = 0;      // how many of them were read
    bool read_failed = false;  // reading stopped on an error after them
};

// Reads to the end into `contents`, growing its buffer as needed; `size_hint`
// (a file's size, or 0) only sizes the first allocation, since a file may
// grow or shrink and a pipe has none. `read_some(buffer, room)` returns how
// many bytes it read, 0 at the end, or a negative value on an error. When
// memory runs out the bytes are dropped and the reading stops.
template <typename ReadSome>
void read_until_end(ReadSome read_some, std::size_t size_hint, FileContents& contents)
{
    constexpr std::size_t FIRST_READ = std::size_t{1} << 16;  // a pipe or device takes a few calls
    std::size_t room = size_hint < FIRST_READ ? FIRST_READ : size_hint + 1;
    contents.bytes.reset(static_cast<std::uint8_t*>(std::malloc(room)));
    while (contents.bytes) {
        if (contents.size == room) {
            // Doubling stops short of wrapping, on a 32-bit host too.
            void* const grown = room <= SIZE_MAX / 2 ? std::realloc(contents.bytes.get(), room * 2) : nullptr;
            if (grown == nullptr) {
                contents.bytes.reset();
                return;
            }
            static_cast<void>(contents.bytes.release());
            contents.bytes.reset(static_cast<std::uint8_t*>(grown));
            room *= 2;
        }
        const long long got = read_some(contents.bytes.get() + contents.size, room - contents.size);
        if (got <= 0) {
            contents.read_failed = got < 0;
            return;
        }
        contents.size += static_cast<std::size_t>(got);
    }
}

// Reads the whole file, whatever kind (regular file, pipe, device). Returns
// 0, or the system's error number when it cannot be opened or is a folder.
// The size hint is the file's size only where it is known and far from
// wrapping a size_t.
int read_whole_file(const char* path, FileContents& contents);

// ---------------------------------------------------------------------------
// Writing

enum class WriteOutcome {
    written,
    cannot_open,  // with the system's error number
    failed,       // a write, the flush, the close or the rename failed
};

struct WriteResult {
    WriteOutcome outcome = WriteOutcome::written;
    int error_number = 0;
};

// Puts `file` at `path`. A regular or missing output is replaced only once
// the new file is written whole, flushed and closed; a failed attempt
// removes the new file and leaves the old one as it was. Where the output's
// folder takes no new file, an existing output that may be written is
// written in place instead, once room for the new image is reserved: a full
// disk leaves it as it was, but a write error or a kill during the write
// can leave it damaged. A name for one of the process's own descriptors is
// written through it; devices and pipes are written directly.
WriteResult write_output_file(const char* path, std::span<const std::uint8_t> file);

// ---------------------------------------------------------------------------
// Memory

// A large buffer straight from the system, zero-filled, or null. Where the
// host has large pages it starts on one and asks for them, so that every
// whole large page it spans takes one page fault instead of hundreds.
std::uint8_t* map_large_buffer(std::size_t size);
void unmap_large_buffer(std::uint8_t* buffer, std::size_t size);

// ---------------------------------------------------------------------------
// Text

enum class StandardStream { output, error };

// Writes `text` (UTF-8) to standard output or standard error as the host
// shows text there.
void write_text(StandardStream stream, std::string_view text);

// Writes `text` to the controlling terminal, when there is one.
void tell_terminal(std::string_view text);

#ifdef _WIN32
// The command line as UTF-8, from the UTF-16 one the host gives.
std::vector<std::string> utf8_arguments(int argc, wchar_t** argv);
#endif

}  // namespace platform
