// The program's own process on Windows (see process.h).

#include "platform/process.h"

#include <cstdio>
#include <fcntl.h>
#include <io.h>
#include <system_error>

// windows.h first: shellapi.h (CommandLineToArgvW) needs its types.
// clang-format off
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <shellapi.h>
// clang-format on

namespace pelmira::platform {

namespace fs = std::filesystem;

namespace {

// With length -1 the count n includes the terminating NUL, so the text has n - 1 bytes; n of 1
// (empty text) or 0 (failure) gives empty text.
std::string utf8Of(const wchar_t* w) {
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, w, -1, nullptr, 0, nullptr, nullptr);
    if (n <= 1)
        return {};
    std::string s(static_cast<std::size_t>(n - 1), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, w, -1, s.data(), n, nullptr, nullptr);
    return s;
}

} // namespace

fs::path executablePath(const char* argv0) {
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        // GetModuleFileNameW truncates a name that does not fit and returns the buffer's size, so
        // only a result below the size is whole; otherwise the buffer doubles and the call
        // repeats.
        const DWORD n =
            ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0) {
            std::error_code ec;
            return fs::weakly_canonical(argv0 != nullptr ? argv0 : "", ec);
        }
        if (n < buffer.size()) {
            buffer.resize(n);
            return fs::path(buffer);
        }
        buffer.resize(buffer.size() * 2);
    }
}

std::vector<std::string> commandLineArguments(int argc, char** argv) {
    int count = 0;
    // The array's first entry is the program name, skipped as argv[0] is; it is freed with
    // LocalFree, and argv as given serves when the split fails.
    wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    std::vector<std::string> args;
    if (wide == nullptr) {
        for (int i = 1; i < argc; ++i)
            args.emplace_back(argv[i]);
        return args;
    }
    for (int i = 1; i < count; ++i)
        args.push_back(utf8Of(wide[i]));
    ::LocalFree(wide);
    return args;
}

// Sets the console's output code page and binary mode on both streams, in no required order.
void prepareConsole() {
    ::SetConsoleOutputCP(CP_UTF8);
    ::_setmode(::_fileno(stdout), _O_BINARY);
    ::_setmode(::_fileno(stderr), _O_BINARY);
}

} // namespace pelmira::platform
