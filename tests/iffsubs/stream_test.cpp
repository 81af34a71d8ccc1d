// The input stream over a file's bytes: what a take gives, where it leaves
// the stream, and when the error indicator is set.
#include <gtest/gtest.h>

#include "iffsubs/stream.h"
#include "support.h"

using namespace iffsubs;

namespace {

// Each case seeks to `from` and takes `count` bytes of the four; a take gives only the bytes that
// exist, so from 2 asking for 5 gives 03 04 and leaves the stream at 4.
TEST(StreamTake, GivesWhatThereIsAndSetsTheIndicatorOnlyPastAFailedRead)
{
    const Bytes data = hex("01 02 03 04");
    const struct {
        const char* name;
        std::uint64_t from;
        std::size_t count;
        bool read_failed;
        Bytes taken;
        // A take that runs over the end leaves the stream at the end; one that starts past it
        // leaves it where the seek put it, 9.
        std::uint64_t position;  // afterwards
        // Expected only when a take asks for bytes past the end and read_failed is set: taking
        // exactly to the end, or taking nothing even at 9, leaves it clear.
        bool error;
    } cases[] = {
        {"within the bytes", 1, 2, false, hex("02 03"), 3, false},
        {"to their end", 0, 4, true, hex("01 02 03 04"), 4, false},
        {"past their end", 2, 5, false, hex("03 04"), 4, false},
        {"past the end of a failed read", 2, 5, true, hex("03 04"), 4, true},
        {"nothing, at the end", 4, 0, true, {}, 4, false},
        {"nothing, past the end", 9, 0, true, {}, 9, false},
        {"something, past the end of a failed read", 9, 1, true, {}, 9, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        InputStream stream = stream_over(data, c.read_failed);
        stream_seek(stream, c.from);
        const std::span<const std::uint8_t> taken = stream_take(stream, c.count);
        EXPECT_EQ(to_hex(Bytes(taken.begin(), taken.end())), to_hex(c.taken));
        EXPECT_EQ(stream.position, c.position);
        EXPECT_EQ(stream_error(stream), c.error);
    }
}

}  // namespace
