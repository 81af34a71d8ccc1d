// Windows: reading a whole file, replacing the output, the terminal, the
// console's text and the UTF-16 command line. Names arrive as UTF-8 and
// are used as UTF-16, so every name a user can type works.
#include "platform.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// bcrypt.h uses the types windows.h defines.
#include <bcrypt.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>

namespace platform {

namespace {

std::wstring wide(std::string_view utf8)
{
    if (utf8.empty())
        return {};
    const int length = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring text(static_cast<std::size_t>(length > 0 ? length : 0), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), text.data(), length);
    return text;
}

std::string narrow(std::wstring_view text, unsigned code_page)
{
    if (text.empty())
        return {};
    const int size = static_cast<int>(text.size());
    const int length = ::WideCharToMultiByte(code_page, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<std::size_t>(length > 0 ? length : 0), '\0');
    ::WideCharToMultiByte(code_page, 0, text.data(), size, bytes.data(), length, nullptr, nullptr);
    return bytes;
}

// The system's error as the C library's number, so that its text is the one
// the POSIX build prints for the same fault.
int errno_from(DWORD error)
{
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_PATHNAME: return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT: return EACCES;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return EEXIST;
    case ERROR_INVALID_NAME: return EINVAL;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return ENOSPC;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY: return ENOMEM;
    default: return EIO;
    }
}

int last_errno() { return errno_from(::GetLastError()); }

struct Handle {
    HANDLE value = INVALID_HANDLE_VALUE;
    Handle() = default;
    explicit Handle(HANDLE h) : value(h) {}
    ~Handle() { close(); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    bool open() const { return value != INVALID_HANDLE_VALUE; }
    bool close()
    {
        const bool closed = !open() || ::CloseHandle(value) != 0;
        value = INVALID_HANDLE_VALUE;
        return closed;
    }
};

bool is_folder(const std::wstring& path)
{
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// Reading

namespace {

std::size_t size_hint(HANDLE file)
{
    LARGE_INTEGER size{};
    const bool sized = ::GetFileType(file) == FILE_TYPE_DISK && ::GetFileSizeEx(file, &size) && size.QuadPart > 0 &&
                       static_cast<unsigned long long>(size.QuadPart) < SIZE_MAX / 2;
    return sized ? static_cast<std::size_t>(size.QuadPart) : 0;
}

}  // namespace

int read_whole_file(const char* path, FileContents& contents)
{
    const std::wstring name = wide(path);
    if (!name.empty() && is_folder(name))
        return EISDIR;
    const Handle file(::CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.open())
        return name.empty() ? ENOENT : last_errno();
    const auto read_some = [&file](std::uint8_t* buffer, std::size_t room) -> long long {
        DWORD got = 0;
        if (::ReadFile(file.value, buffer, room > MAXDWORD ? MAXDWORD : static_cast<DWORD>(room), &got, nullptr))
            return got;
        return ::GetLastError() == ERROR_BROKEN_PIPE ? 0 : -1;  // a pipe's writer closing is its end
    };
    read_until_end(read_some, size_hint(file.value), contents);
    return 0;
}

// ---------------------------------------------------------------------------
// Writing
//
// As on POSIX: a disk file is written to a new, exclusively created file
// beside it, flushed, closed and moved over the output only when all of that
// succeeded; on any failure it is closed and then deleted. Devices are
// written directly.

namespace {

bool write_all(HANDLE file, std::span<const std::uint8_t> bytes)
{
    while (!bytes.empty()) {
        const DWORD chunk = bytes.size() > (1u << 30) ? (1u << 30) : static_cast<DWORD>(bytes.size());
        DWORD written = 0;
        if (!::WriteFile(file, bytes.data(), chunk, &written, nullptr) || written == 0)
            return false;
        bytes = bytes.subspan(written);
    }
    return true;
}

WriteResult cannot_open(int error) { return {WriteOutcome::cannot_open, error}; }
WriteResult failed_writing() { return {WriteOutcome::failed, 0}; }

// The temporary file's name while it exists, for the console control
// handler: Ctrl-C or Ctrl-Break removes the file, then the default handler
// ends the process. The file is opened so that it can be deleted while open.
std::atomic<const wchar_t*> pending_temporary{nullptr};

BOOL WINAPI remove_temporary(DWORD event)
{
    if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT || event == CTRL_CLOSE_EVENT) {
        if (const wchar_t* name = pending_temporary.load(); name != nullptr)
            ::DeleteFileW(name);
    }
    return FALSE;
}

std::wstring random_suffix()
{
    unsigned char random[8] = {};
    ::BCryptGenRandom(nullptr, random, sizeof random, BCRYPT_USE_SYSTEM_PREFERRED_RNG);
    static const wchar_t digits[] = L"0123456789abcdef";
    std::wstring suffix;
    for (const unsigned char random_byte : random) {
        suffix += digits[random_byte >> 4];
        suffix += digits[random_byte & 15];
    }
    return suffix;
}

// Exclusive (CREATE_NEW), with an unpredictable name, beside the target so
// that the move stays on one volume.
HANDLE create_temporary_beside(const std::wstring& target, std::wstring& name)
{
    const std::filesystem::path folder = std::filesystem::path(target).parent_path();
    for (int attempt = 0; attempt < 16; ++attempt) {
        name = (folder.empty() ? std::wstring(L".") : folder.wstring()) + L"\\.lbm640-" + random_suffix();
        const HANDLE file = ::CreateFileW(name.c_str(), GENERIC_WRITE, FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                          FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE || ::GetLastError() != ERROR_FILE_EXISTS)
            return file;
    }
    return INVALID_HANDLE_VALUE;
}

WriteResult replace_output(std::span<const std::uint8_t> bytes, const std::wstring& target)
{
    std::wstring temporary;
    Handle file(create_temporary_beside(target, temporary));
    if (!file.open())
        return cannot_open(last_errno());
    pending_temporary = temporary.c_str();
    ::SetConsoleCtrlHandler(remove_temporary, TRUE);
    const bool written = write_all(file.value, bytes) && ::FlushFileBuffers(file.value) != 0;
    const bool closed = file.close();
    const bool moved =
        written && closed &&
        ::MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
    if (!moved)
        ::DeleteFileW(temporary.c_str());
    ::SetConsoleCtrlHandler(remove_temporary, FALSE);
    pending_temporary = nullptr;
    return moved ? WriteResult{} : failed_writing();
}

WriteResult write_directly(HANDLE device, std::span<const std::uint8_t> bytes)
{
    return write_all(device, bytes) ? WriteResult{} : failed_writing();
}

}  // namespace

WriteResult write_output_file(const char* path, std::span<const std::uint8_t> file)
{
    const std::wstring name = wide(path);
    if (name.empty())
        return cannot_open(ENOENT);
    if (is_folder(name))
        return cannot_open(EISDIR);
    // The read-only attribute is what Windows refuses an open for writing
    // for; checked here too, since an administrator's open may get past it.
    const DWORD attributes = ::GetFileAttributesW(name.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0)
        return cannot_open(EACCES);
    // An existing output must be one an ordinary open for writing accepts
    // (not read-only); a device (NUL, CON) is written as it is.
    Handle existing(::CreateFileW(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (existing.open() && ::GetFileType(existing.value) != FILE_TYPE_DISK)
        return write_directly(existing.value, file);
    if (!existing.open() && ::GetLastError() != ERROR_FILE_NOT_FOUND)
        return cannot_open(last_errno());
    existing.close();
    return replace_output(file, name);
}

// ---------------------------------------------------------------------------
// Memory, the terminal, reports, the command line

// Windows gives large pages only to accounts holding a privilege for them;
// committed pages come zero-filled.
std::uint8_t* map_large_buffer(std::size_t size)
{
    return static_cast<std::uint8_t*>(::VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
}

void unmap_large_buffer(std::uint8_t* buffer, std::size_t) { ::VirtualFree(buffer, 0, MEM_RELEASE); }

void tell_terminal(std::string_view text)
{
    const Handle console(::CreateFileW(L"CONOUT$", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                       OPEN_EXISTING, 0, nullptr));
    if (!console.open())
        return;
    const std::wstring line = wide(text);
    DWORD written = 0;
    ::WriteConsoleW(console.value, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}

// A console shows UTF-16 text; redirected output gets the console's code
// page, with the C library's text mode making each line end CR LF.
void write_text(StandardStream stream, std::string_view text)
{
    std::FILE* file = stream == StandardStream::output ? stdout : stderr;
    const HANDLE handle = ::GetStdHandle(stream == StandardStream::output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
    DWORD mode = 0;
    if (handle != INVALID_HANDLE_VALUE && handle != nullptr && ::GetConsoleMode(handle, &mode)) {
        std::fflush(file);
        std::wstring line = wide(text);
        DWORD written = 0;
        ::WriteConsoleW(handle, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
        return;
    }
    const unsigned code_page = ::GetConsoleOutputCP() != 0 ? ::GetConsoleOutputCP() : ::GetACP();
    const std::string bytes = narrow(wide(text), code_page);
    std::fwrite(bytes.data(), 1, bytes.size(), file);
}

std::vector<std::string> utf8_arguments(int argc, wchar_t** argv)
{
    std::vector<std::string> arguments;
    for (int i = 0; i < argc; ++i)
        arguments.push_back(narrow(argv[i], CP_UTF8));
    return arguments;
}

}  // namespace platform
