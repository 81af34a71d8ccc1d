// The file module's view of the host: reading a whole file, writing a whole
// output file, and the terminal. One implementation per platform; format
// code makes no system call of its own.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "iffsubs.h"

// Reads to the end into `bytes`, growing it as needed; `size_hint` (a
// file's size, or 0) only sizes the first allocation, since a file may grow
// or shrink and a pipe has none. `read_some(buffer, room)` returns how many
// bytes it read, 0 at the end, or a negative value on an error. Returns
// false when reading ended on an error; `bytes` then holds what was read.
template <typename ReadSome>
bool read_until_end(ReadSome read_some, std::size_t size_hint, std::vector<std::uint8_t>& bytes)
{
    constexpr std::size_t FIRST_READ = std::size_t{1} << 16;  // a pipe or device takes a few calls
    std::size_t used = 0;
    bytes.resize(size_hint + 1 > FIRST_READ ? size_hint + 1 : FIRST_READ);
    for (;;) {
        if (used == bytes.size())
            bytes.resize(bytes.size() * 2);
        const long long got = read_some(bytes.data() + used, bytes.size() - used);
        if (got <= 0) {
            bytes.resize(used);
            return got == 0;
        }
        used += static_cast<std::size_t>(got);
    }
}

struct FileContents {
    std::vector<std::uint8_t> bytes;
    bool read_failed = false;  // reading stopped on an error after `bytes`
};

// Reads the whole file, whatever kind (regular file, pipe, device). Returns
// 0, or the system's error number when it cannot be opened or is a folder.
int read_whole_file(const char* path, FileContents& contents);

struct OutputResult {
    Failure failure = FAILURE_NONE;  // FAILURE_CANNOT_OPEN or FAILURE_WRITING
    int error_number = 0;            // with FAILURE_CANNOT_OPEN
};

// Puts `file` at `path`. A regular or missing output is replaced only once
// the new file is written whole, flushed and closed; nothing of a failed
// attempt stays behind. Devices and pipes are written directly.
OutputResult write_output_file(const char* path, std::span<const std::uint8_t> file);

// A large buffer straight from the system, zero-filled, or null. Where the
// host has large pages it starts on one and asks for them, so that every
// whole large page it spans takes one page fault instead of hundreds.
std::uint8_t* map_large_buffer(std::size_t size);
void unmap_large_buffer(std::uint8_t* buffer, std::size_t size);

// Writes `text` to the controlling terminal, when there is one.
void tell_terminal(std::string_view text);

// Writes `text` (UTF-8) to standard output or standard error as the host
// shows text there.
void write_report(ReportStream stream, std::string_view text);

#ifdef _WIN32
// The command line as UTF-8, from the UTF-16 one the host gives.
std::vector<std::string> utf8_arguments(int argc, wchar_t** argv);
#endif
