// The assertion's last line, on the terminal itself.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "iffsubs/iffsubs.h"
#include "support.h"
#include "text_matchers.h"

using namespace iffsubs;

namespace {

// "ABNORMAL TERMINATION" goes to the terminal itself, not to either stream,
// so it is seen when both are redirected: a child whose terminal is a
// pseudo-terminal of the test's fails an assertion, and the test reads the
// line from the terminal's other end.
TEST(Assertion, TellsTheTerminal)
{
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    const std::string terminal_name = ::ptsname(master);
    TempDir dir;
    const std::string errors_name = (dir / "stderr").string();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::setsid();
        // Opened by a session leader without a terminal, it becomes its terminal.
        const int terminal = ::open(terminal_name.c_str(), O_RDWR);
        const int errors = ::open(errors_name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (terminal < 0 || errors < 0 || ::dup2(errors, STDERR_FILENO) < 0)
            ::_exit(1);
        LBM_ASSERT(2 + 2 == 5, "2 + 2 == 5");
    }
    std::string seen;
    for (;;) {
        pollfd ready{master, POLLIN, 0};
        char buffer[256];
        if (::poll(&ready, 1, 20000) <= 0)
            break;
        const ssize_t n = ::read(master, buffer, sizeof buffer);
        if (n <= 0)
            break;  // the terminal's last holder is gone
        seen.append(buffer, static_cast<std::size_t>(n));
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ::close(master);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 255) << status;
    EXPECT_EQ(seen, "ABNORMAL TERMINATION\r\n");  // the terminal ends lines with CR LF
    const Bytes errors = read_file(errors_name);
    const std::string error_text(errors.begin(), errors.end());
    EXPECT_TRUE(text_then_number(error_text, "Assertion failed: 2 + 2 == 5, file failures_posix_test.cpp, line "))
        << error_text;
}

}  // namespace
