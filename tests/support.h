// Helpers shared by the tests: byte strings, temporary folders, running the
// real program, and a small builder for IFF FORMs.
#pragma once

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "iffsubs.h"

using Bytes = std::vector<std::uint8_t>;

// "01 02 ff" -> {1, 2, 255}
Bytes hex(std::string_view text);
Bytes repeat(std::size_t count, std::uint8_t value);
Bytes concat(std::initializer_list<Bytes> parts);
Bytes text_bytes(std::string_view text);
std::string to_hex(const Bytes& bytes);

Bytes read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, const Bytes& bytes);

// A fresh, empty folder, removed with everything in it at the end of scope.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(std::string_view name) const { return path_ / name; }
    std::vector<std::string> entries() const;  // sorted names

private:
    std::filesystem::path path_;
};

struct RunResult {
    int status = -1;  // exit status, or -1 when ended by a signal
    std::string out;
    std::string err;
};

struct RunOptions {
    std::filesystem::path cwd;         // empty: the test's own
    std::string argv0;                 // empty: the program's path
    long long file_size_limit = -1;    // RLIMIT_FSIZE for the child, SIGXFSZ ignored
};

// Runs the built lbm640 with `args` and captures both streams.
RunResult run_program(const std::vector<std::string>& args, const RunOptions& options = {});

// Seeded pseudo-random bytes below `limit` (limit 0 means 256).
Bytes noise(std::size_t count, std::uint32_t seed, unsigned limit = 0);
