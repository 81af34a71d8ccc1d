// LBM file module. Sections follow the data: byte order and buffers, failure
// reports, the ByteRun1 codec.
#include "iffsubs.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

// ---------------------------------------------------------------------------
// Byte order and buffers

void swap_bytes(void* buffer, std::size_t count)
{
    auto* bytes = static_cast<std::uint8_t*>(buffer);
    for (std::size_t i = 0; i < count / 2; ++i)
        std::swap(bytes[i], bytes[count - 1 - i]);
}

Buffer allocate_zeroed(std::size_t size)
{
    // calloc leaves large blocks to the kernel's zero pages, so a big image
    // costs nothing until its rows are decoded. A zero size still gets a
    // distinct non-null block.
    return Buffer(static_cast<std::uint8_t*>(std::calloc(size == 0 ? 1 : size, 1)));
}

// ---------------------------------------------------------------------------
// Failure reports

namespace {

const char* base_name(const char* path)
{
    const char* slash = std::strrchr(path, '/');
    return slash != nullptr ? slash + 1 : path;
}

// The closing line of a failed assertion goes to the terminal itself, not to
// either stream, so it is seen even when both are redirected.
void tell_terminal(std::string_view text)
{
    const int tty = ::open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (tty < 0)
        return;
    [[maybe_unused]] const auto written = ::write(tty, text.data(), text.size());
    ::close(tty);
}

}  // namespace

void assertion_failed(const char* condition, const char* file, int line)
{
    std::fprintf(stderr, "Assertion failed: %s, file %s, line %d\n", condition, base_name(file), line);
    std::fflush(stderr);
    tell_terminal("ABNORMAL TERMINATION\n");
    std::exit(EXIT_STATUS_ASSERTION);
}

// ---------------------------------------------------------------------------
// ByteRun1 packer
//
// The packer's choices fix the output files byte for byte, so it follows one
// exact recipe: one packet per window of at most 128 bytes, and every
// comparison reads a copy of the window followed by two zero bytes, never the
// source bytes behind the window. That look-ahead is why a window ending in
// zeros acts as if more zeros followed.

namespace {

constexpr std::size_t WINDOW_LOOKAHEAD = 2;

// Length of a replicate packet starting at window[0] == window[1]. A run that
// reaches the end of the window keeps its length; otherwise the comparison
// stopped one byte short of the run's last byte.
std::size_t replicate_length(const std::uint8_t* window, std::size_t n)
{
    std::size_t length = 0;
    while (length != n && window[length] == window[length + 1])
        ++length;
    return length != n ? length + 1 : length;
}

// Length of a literal packet: it ends in front of three equal bytes.
std::size_t literal_length(const std::uint8_t* window, std::size_t n)
{
    std::size_t length = 0;
    while (length != n &&
           !(window[length] == window[length + 1] && window[length + 1] == window[length + 2]))
        ++length;
    return length;
}

}  // namespace

std::size_t pack_byterun1(std::uint8_t* destination, const std::uint8_t* source, std::size_t count)
{
    std::uint8_t window[BYTERUN1_MAX_PACKET + WINDOW_LOOKAHEAD];
    std::size_t packed = 0;
    std::size_t done = 0;
    while (done < count) {
        const std::size_t n = std::min(BYTERUN1_MAX_PACKET, count - done);
        std::memcpy(window, source + done, n);
        window[n] = 0;
        window[n + 1] = 0;
        std::size_t length;
        if (window[0] == window[1]) {
            length = replicate_length(window, n);
            destination[packed++] = static_cast<std::uint8_t>(1 - static_cast<int>(length));
            destination[packed++] = window[0];
        } else {
            length = literal_length(window, n);
            destination[packed++] = static_cast<std::uint8_t>(length - 1);
            std::memcpy(destination + packed, window, length);
            packed += length;
        }
        done += length;
    }
    return packed;
}
