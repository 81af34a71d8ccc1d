// Helpers shared by the tests: byte strings, temporary folders, running the
// real program, and a small builder for IFF FORMs.
#pragma once

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "iffsubs/iffsubs.h"

using Bytes = std::vector<std::uint8_t>;

namespace iffsubs {
// How a test's report shows a failure.
void PrintTo(const Failure& failure, std::ostream* os);
}  // namespace iffsubs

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
    int signal = 0;   // the signal that ended it, if one did
    std::string out;
    std::string err;
};

struct RunOptions {
    std::string program = LBM640_PROGRAM;
    std::filesystem::path cwd;           // empty: the test's own
    std::string argv0;                   // empty: the program's path
    long long file_size_limit = -1;      // RLIMIT_FSIZE for the child, SIGXFSZ ignored
    long long address_space_limit = -1;  // RLIMIT_AS for the child
    int user = -1;                       // run as this user and group id (needs root)
    int extra_group = -1;                // with this supplementary group too
    unsigned alarm_seconds = 60;         // a run that hangs is killed and fails
    std::optional<Bytes> stdin_bytes;    // fed through a pipe; otherwise /dev/null
    // When set, stdin_bytes is fed in pieces of these sizes, each once the
    // program has taken all before it, so that each of its reads returns
    // at most one piece.
    std::vector<std::size_t> stdin_pieces;
    bool stdout_pipe = false;          // standard output is a pipe, not a file
    std::vector<std::string> wrapper;  // a command that runs the program, such as strace
    std::vector<int> ignored_signals;  // set to be ignored, as nohup does
};

// Runs the built lbm640 (or options.program) with `args` and captures both streams.
RunResult run_program(const std::vector<std::string>& args, const RunOptions& options = {});
// The same, working in `dir`.
RunResult run_in(const TempDir& dir, const std::vector<std::string>& args, RunOptions options = {});
// What the program writes for `input` (which it must accept) as a new file.
Bytes centered_by_program(const Bytes& input);

// Seeded pseudo-random bytes below `limit` (limit 0 means 256).
Bytes noise(std::size_t count, std::uint32_t seed, unsigned limit = 0);
// A width x height picture whose rows have their own edge colours and runs,
// so that margins and packing both show.
Bytes picture(std::size_t width, std::size_t height, std::uint32_t seed);

// --- Building LBM files chunk by chunk --------------------------------------

Bytes be16(std::uint32_t value);
// The big-endian 32-bit number at `offset`.
std::uint32_t be32_at(const Bytes& bytes, std::size_t offset);
Bytes be32(std::uint32_t value);
// A chunk with its header, and the pad byte when the data length is odd.
Bytes chunk(std::string_view id, const Bytes& data);
// A chunk whose size field says `declared_size`, whatever data follows.
Bytes chunk_declaring(std::string_view id, std::uint32_t declared_size, const Bytes& data);
// "FORM", the size of what follows it, the form type, then the chunks.
Bytes form(std::string_view type, std::initializer_list<Bytes> chunks);

iffsubs::BitMapHeader make_header(std::uint16_t width, std::uint16_t height, std::uint8_t compression = 1,
                                  std::uint8_t masking = 0, std::uint8_t planes = 8);
// A header whose every field holds a value of its own, none of them what
// the writer writes: Left and PageWidth negative, the others unusual.
iffsubs::BitMapHeader header_with_every_field_set(std::uint16_t width, std::uint16_t height);
// The 20 bytes of a BMHD chunk's data.
Bytes bmhd_data(const iffsubs::BitMapHeader& header);
// `entries` palette entries, all different.
Bytes palette_data(std::size_t entries);

// BODY data for `pixels` (width x height) as the header's form and
// compression would store it. `mask_fill` is written as the mask plane row
// when the header's Masking is 1.
Bytes pbm_body(const iffsubs::BitMapHeader& header, const Bytes& pixels);
Bytes ilbm_body(const iffsubs::BitMapHeader& header, const Bytes& pixels, std::uint8_t mask_fill = 0xFF);
// Plane `plane` of `pixels` (width x height): its plane rows one after another.
Bytes whole_plane(const Bytes& pixels, std::size_t width, std::size_t height, unsigned plane);
// An ACBM's ABIT data: the header's Planes whole planes, one after another.
Bytes acbm_body(const iffsubs::BitMapHeader& header, const Bytes& pixels);
// An ILBM body of Compression 2: a VDAT chunk a plane, each holding the
// plane's words column by column in one copy command (0, the count, the
// words).
Bytes vertical_runs_body(const iffsubs::BitMapHeader& header, const Bytes& pixels);

// A whole file: BMHD, CMAP of `palette` and the body (BODY, or ABIT for
// "ACBM"), in that order, the body as the form type, Compression and
// Masking store it.
Bytes lbm_file(std::string_view type, const iffsubs::BitMapHeader& header, const Bytes& pixels, const Bytes& palette);

// A whole palette of 256 different entries, and a small ILBM (37 x 9,
// packed) with it that the program centers.
inline const Bytes PALETTE = palette_data(256);
inline const Bytes SMALL_INPUT = lbm_file("ILBM", make_header(37, 9), picture(37, 9, 5), PALETTE);

// The path as the program takes names: UTF-8.
std::string utf8(const std::filesystem::path& path);

// A file read back with the project's reader (a bad file ends the test run).
struct Image {
    iffsubs::BitMapHeader header{};
    Bytes pixels;
    Bytes palette;
};
Image load_back(const std::filesystem::path& path);

// `pixels` (width x height) widened to 640 as the rule says: each row with
// (640 - width) / 2 copies of its first pixel in front and the rest of the
// padding as copies of its last pixel behind. Built without the driver's code.
Bytes widened(const Bytes& pixels, std::size_t width, std::size_t height);

// For a death test's child: leave the terminal (so nothing it writes there
// reaches whoever runs the tests), and end it if it runs too long. Nothing
// on hosts without these.
void detach_from_terminal();
void end_after(unsigned seconds);

// The full path of a tool found on PATH, or empty.
std::string find_tool(std::string_view name);

// The emulator that runs the program where it was built for another
// processor (qemu-user), as a full path; empty where the host runs it.
const std::string& emulator();

// The built program copied where every user can run it, for runs as another
// user; empty when that is impossible here.
std::string program_for_everyone(const std::filesystem::path& folder);

// A device of the test's own, for outputs that must be a device: made in
// `dir` where the test may make devices (as root), so that a faulty build
// could at worst replace that one; else the machine's, which the tests may
// then not replace. "null" and "full" are known.
std::string own_device(const TempDir& dir, const std::string& name);
