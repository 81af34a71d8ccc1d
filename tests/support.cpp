#include "support.h"

#include "reference_packer.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

namespace fs = std::filesystem;

Bytes hex(std::string_view text)
{
    Bytes bytes;
    std::string digits;
    for (char c : text) {
        if (c == ' ')
            continue;
        digits += c;
        if (digits.size() == 2) {
            bytes.push_back(static_cast<std::uint8_t>(std::stoul(digits, nullptr, 16)));
            digits.clear();
        }
    }
    if (!digits.empty())
        throw std::invalid_argument("odd hex digit count");
    return bytes;
}

Bytes repeat(std::size_t count, std::uint8_t value) { return Bytes(count, value); }

Bytes concat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

Bytes text_bytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

std::string to_hex(const Bytes& bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    for (std::uint8_t b : bytes) {
        if (!text.empty())
            text += ' ';
        text += digits[b >> 4];
        text += digits[b & 15];
    }
    return text;
}

Bytes read_file(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path.string());
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_file(const fs::path& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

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

std::vector<std::string> TempDir::entries() const
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(path_))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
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

[[noreturn]] void exec_child(const std::vector<std::string>& args, const RunOptions& options,
                             const fs::path& out, const fs::path& err, const ChildStreams& streams)
{
    // Streams first, while the capture folder can still be opened.
    const int out_fd = streams.stdout_fd >= 0 ? streams.stdout_fd : ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err_fd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int in_fd = streams.stdin_fd >= 0 ? streams.stdin_fd : ::open("/dev/null", O_RDONLY);
    if (out_fd < 0 || err_fd < 0 || in_fd < 0 || ::dup2(out_fd, 1) < 0 || ::dup2(err_fd, 2) < 0 ||
        ::dup2(in_fd, 0) < 0)
        ::_exit(126);
    // A session of its own: no terminal, so nothing the program writes to
    // one reaches whoever runs the tests.
    ::setsid();
    if (options.file_size_limit >= 0)
        ::signal(SIGXFSZ, SIG_IGN);
    set_limit(RLIMIT_FSIZE, options.file_size_limit);
    set_limit(RLIMIT_AS, options.address_space_limit);
    if (options.user >= 0) {
        const auto id = static_cast<uid_t>(options.user);
        if (::setgid(id) != 0 || ::setuid(id) != 0)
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
    std::vector<std::string> words = options.wrapper;
    words.push_back(options.argv0.empty() || !options.wrapper.empty() ? options.program : options.argv0);
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    const std::string& executable = options.wrapper.empty() ? options.program : options.wrapper.front();
    ::execv(executable.c_str(), argv.data());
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

// A separate process writes `bytes` into the pipe, so that the program may
// read it at its own pace while the test reads the program's output.
pid_t start_feeder(const Pipe& pipe, const Bytes& bytes)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(pipe.read);
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(pipe.write, bytes.data() + done, bytes.size() - done);
            if (n <= 0)
                ::_exit(1);
            done += static_cast<std::size_t>(n);
        }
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
    const pid_t feeder = in_pipe ? start_feeder(*in_pipe, *options.stdin_bytes) : -1;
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

Bytes noise(std::size_t count, std::uint32_t seed, unsigned limit)
{
    std::mt19937 rng(seed);
    Bytes bytes(count);
    for (auto& b : bytes)
        b = static_cast<std::uint8_t>(limit == 0 ? rng() & 0xFF : rng() % limit);
    return bytes;
}

// --- Building LBM files --------------------------------------------------------

Bytes be16(std::uint32_t value)
{
    return {static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
}

std::uint32_t be32_at(const Bytes& bytes, std::size_t offset)
{
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i)
        value = value << 8 | bytes[offset + i];
    return value;
}

Bytes be32(std::uint32_t value) { return concat({be16(value >> 16), be16(value & 0xFFFF)}); }

Bytes chunk_declaring(std::string_view id, std::uint32_t declared_size, const Bytes& data)
{
    Bytes bytes = concat({text_bytes(id), be32(declared_size), data});
    if (data.size() % 2 == 1)
        bytes.push_back(0);
    return bytes;
}

Bytes chunk(std::string_view id, const Bytes& data)
{
    return chunk_declaring(id, static_cast<std::uint32_t>(data.size()), data);
}

Bytes form(std::string_view type, std::initializer_list<Bytes> chunks)
{
    const Bytes body = concat({text_bytes(type), concat(chunks)});
    return concat({text_bytes("FORM"), be32(static_cast<std::uint32_t>(body.size())), body});
}

BitMapHeader make_header(std::uint16_t width, std::uint16_t height, std::uint8_t compression,
                         std::uint8_t masking, std::uint8_t planes)
{
    BitMapHeader header{};
    header.Width = width;
    header.Height = height;
    header.Planes = planes;
    header.Masking = masking;
    header.Compression = compression;
    header.XAspect = 1;
    header.YAspect = 1;
    header.PageWidth = 320;
    header.PageHeight = 200;
    return header;
}

Bytes bmhd_data(const BitMapHeader& h)
{
    const auto u16 = [](int v) { return be16(static_cast<std::uint32_t>(v) & 0xFFFF); };
    return concat({u16(h.Width), u16(h.Height), u16(h.Left), u16(h.Top),
                   Bytes{h.Planes, h.Masking, h.Compression, h.Pad}, u16(h.TransparentColor),
                   Bytes{h.XAspect, h.YAspect}, u16(h.PageWidth), u16(h.PageHeight)});
}

Bytes palette_data(std::size_t entries)
{
    Bytes bytes(entries * 3);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 256 + 1);
    return bytes;
}

namespace {

Bytes store_row(const BitMapHeader& header, const Bytes& row)
{
    if (header.Compression != COMPRESSION_BYTERUN1)
        return row;
    Bytes packed(2 * row.size());
    packed.resize(reference_pack_byterun1(packed.data(), row.data(), row.size()));
    return packed;
}

Bytes plane_row(const std::uint8_t* pixels, std::size_t width, unsigned plane)
{
    Bytes row(ilbm_plane_row_bytes(width), 0);
    for (std::size_t x = 0; x < width; ++x)
        if ((pixels[x] >> plane) & 1u)
            row[x / 8] = static_cast<std::uint8_t>(row[x / 8] | (0x80u >> (x % 8)));
    return row;
}

}  // namespace

Bytes pbm_body(const BitMapHeader& header, const Bytes& pixels)
{
    Bytes body;
    for (std::size_t y = 0; y < header.Height; ++y) {
        Bytes row(pixels.begin() + static_cast<long>(y * header.Width),
                  pixels.begin() + static_cast<long>((y + 1) * header.Width));
        row.resize(pbm_row_bytes(header.Width), 0);
        const Bytes stored = store_row(header, row);
        body.insert(body.end(), stored.begin(), stored.end());
    }
    return body;
}

Bytes ilbm_body(const BitMapHeader& header, const Bytes& pixels, std::uint8_t mask_fill)
{
    Bytes body;
    for (std::size_t y = 0; y < header.Height; ++y) {
        const std::uint8_t* row = pixels.data() + y * header.Width;
        for (unsigned plane = 0; plane < header.Planes; ++plane) {
            const Bytes stored = store_row(header, plane_row(row, header.Width, plane));
            body.insert(body.end(), stored.begin(), stored.end());
        }
        if (header.Masking == MASKING_HAS_MASK) {
            const Bytes stored = store_row(header, Bytes(ilbm_plane_row_bytes(header.Width), mask_fill));
            body.insert(body.end(), stored.begin(), stored.end());
        }
    }
    return body;
}

Bytes lbm_file(std::string_view type, const BitMapHeader& header, const Bytes& pixels,
               const Bytes& palette)
{
    const Bytes body = type == "ILBM" ? ilbm_body(header, pixels) : pbm_body(header, pixels);
    return form(type, {chunk("BMHD", bmhd_data(header)), chunk("CMAP", palette), chunk("BODY", body)});
}

Image load_back(const fs::path& path)
{
    ChunkyImage pixels;
    Palette palette;
    Image image;
    if (load_lbm(path.c_str(), &pixels, &palette, &image.header) != 0)
        throw std::runtime_error("cannot load " + path.string());
    image.pixels.assign(pixels.get(), pixels.get() + std::size_t{image.header.Width} * image.header.Height);
    image.palette.assign(palette.get(), palette.get() + PALETTE_SIZE);
    return image;
}

Bytes widened(const Bytes& pixels, std::size_t width, std::size_t height)
{
    const std::size_t left = (640 - width) / 2;
    Bytes out;
    for (std::size_t y = 0; y < height; ++y) {
        const std::uint8_t* row = pixels.data() + y * width;
        out.insert(out.end(), left, row[0]);
        out.insert(out.end(), row, row + width);
        out.insert(out.end(), 640 - width - left, row[width - 1]);
    }
    return out;
}
