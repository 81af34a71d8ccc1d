// Running the program and temporary folders on Windows (and under Wine):
// CreateProcessW with its standard streams redirected to files.
#include "support.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <random>
#include <stdexcept>

namespace fs = std::filesystem;

// Tries up to 16 random names under the temporary folder; create_directory gives false for a name
// already taken, so that leads to another try, and after 16 misses the constructor throws.
TempDir::TempDir()
{
    std::random_device random;
    for (int attempt = 0; attempt < 16; ++attempt) {
        const fs::path candidate = fs::temp_directory_path() / ("lbm640-test-" + std::to_string(random()));
        std::error_code error;
        if (fs::create_directory(candidate, error)) {
            path_ = candidate;
            return;
        }
    }
    throw std::runtime_error("cannot make a temporary folder");
}

// Removes the folder and all it holds, with errors dropped so that the destructor never throws.
TempDir::~TempDir()
{
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

namespace {

// Passing the bytes as a u8string makes fs::path decode them as UTF-8 rather than in the narrow
// code page.
std::wstring wide(const std::string& utf8) { return fs::path(std::u8string(utf8.begin(), utf8.end())).wstring(); }

// One argument as the C library's command-line parser reads it back.
std::wstring quoted(const std::wstring& argument)
{
    // A word with no space, tab or quote goes as it is; an empty word still needs its quotes, or
    // it would vanish from the line.
    if (!argument.empty() && argument.find_first_of(L" \t\"") == std::wstring::npos)
        return argument;
    std::wstring text = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes matter only before a quote: there each is doubled and one more escapes the
        // quote, so a\"b becomes a\\\"b, which reads back as a\"b; elsewhere they stay as written.
        text.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        text += c;
    }
    text.append(2 * backslashes, L'\\');
    return text + L"\"";
}

HANDLE inheritable(const fs::path& path, DWORD access, DWORD disposition)
{
    // Inheritable, so the child gets these handles through CreateProcessW's inherit flag.
    SECURITY_ATTRIBUTES security{sizeof security, nullptr, TRUE};
    return ::CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &security, disposition,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
}

// The C library writes line ends as CR LF; the tests compare lines.
std::string without_carriage_returns(const Bytes& bytes)
{
    std::string text;
    for (const std::uint8_t c : bytes)
        if (c != '\r')
            text += static_cast<char>(c);
    return text;
}

void refuse_posix_only(const RunOptions& options)
{
    // An option that only the POSIX runner honours throws rather than being ignored, so a test
    // never passes without the condition it asked for.
    if (options.file_size_limit >= 0 || options.address_space_limit >= 0 || options.user >= 0 || options.stdin_bytes ||
        options.stdout_pipe || !options.wrapper.empty() || !options.ignored_signals.empty() || options.extra_group >= 0)
        throw std::runtime_error("a run option that only POSIX systems have");
}

}  // namespace

RunResult run_program(const std::vector<std::string>& args, const RunOptions& options)
{
    refuse_posix_only(options);
    TempDir capture;
    const HANDLE out = inheritable(capture / "stdout", GENERIC_WRITE, CREATE_ALWAYS);
    const HANDLE err = inheritable(capture / "stderr", GENERIC_WRITE, CREATE_ALWAYS);
    const HANDLE in = inheritable("NUL", GENERIC_READ, OPEN_EXISTING);
    // The first word is argv0 when given, while the file started is still options.program, so the
    // program sees argv0 as its argv[0].
    std::wstring command = quoted(wide(options.argv0.empty() ? options.program : options.argv0));
    for (const std::string& arg : args)
        command += L" " + quoted(wide(arg));
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in;
    startup.hStdOutput = out;
    startup.hStdError = err;
    PROCESS_INFORMATION process{};
    const std::wstring program = wide(options.program);
    const std::wstring cwd = options.cwd.empty() ? std::wstring() : options.cwd.wstring();
    const BOOL started = ::CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                          cwd.empty() ? nullptr : cwd.c_str(), &startup, &process);
    // The child holds its own inherited copies; closing these here, before the throw too, leaves
    // no handle of the parent open.
    for (const HANDLE handle : {out, err, in})
        ::CloseHandle(handle);
    if (!started)
        throw std::runtime_error("cannot start " + options.program);
    RunResult result;
    // On timeout the process is ended with code 1 and waited for, so its files are closed before
    // they are read; result.status is then left as it was.
    if (::WaitForSingleObject(process.hProcess, options.alarm_seconds * 1000) != WAIT_OBJECT_0) {
        ::TerminateProcess(process.hProcess, 1);  // a run that hangs fails
        ::WaitForSingleObject(process.hProcess, INFINITE);
    } else {
        DWORD code = 0;
        ::GetExitCodeProcess(process.hProcess, &code);
        // Only the low 8 bits are kept, as on POSIX: an exit code of -1 (0xFFFFFFFF) gives 255.
        result.status = static_cast<int>(code & 0xFF);
    }
    ::CloseHandle(process.hProcess);
    ::CloseHandle(process.hThread);
    result.out = without_carriage_returns(read_file(capture / "stdout"));
    result.err = without_carriage_returns(read_file(capture / "stderr"));
    return result;
}

// No search is made here; an empty name means no tool was found.
std::string find_tool(std::string_view) { return {}; }

// Wine runs the whole test program; the program it starts needs nothing more.
const std::string& emulator()
{
    static const std::string none;
    return none;
}

// Empty: the tests that check for this skip.
std::string program_for_everyone(const fs::path&) { return {}; }

std::string own_device(const TempDir&, const std::string& name)
{
    // Only "null" has a device here, NUL.
    if (name == "null")
        return "NUL";
    throw std::invalid_argument("no such device here: " + name);
}

// Nothing to do here, as there is no terminal session to leave.
void detach_from_terminal() {}

// No alarm here; run_program's wait limit ends runs that hang.
void end_after(unsigned) {}
