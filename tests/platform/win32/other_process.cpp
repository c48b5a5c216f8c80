/*
 * Starts this same test program again as a helper, its standard input and output joined to the
 * test by two pipes, and reads its answers as lines. OtherProcess owns the child's process handle
 * and our end of each pipe. readLine keeps bytes past the last line end in pending_. finish closes
 * the input end, which lets a helper blocked in waitForEndOfInput return, and then waits for the
 * child. In the child, runHelper picks the helper by its name and answers through say.
 */
#include "other_process.h"

#include "platform/locked_file.h"
#include "platform/path_text.h"
#include "platform/process.h"
#include "text/error.h"

#include <cstdio>
#include <iostream>
#include <stdexcept>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace pelmira::testing {

namespace {

std::wstring wide(const std::string& utf8) {
    return platform::pathFromText(utf8).native();
}

// One argument of a command line, quoted as CommandLineToArgvW reads it back.
std::wstring quoted(const std::wstring& argument) {
    // An empty argument is quoted all the same, so "" keeps its place on the command line.
    if (!argument.empty() && argument.find_first_of(L" \t\"") == std::wstring::npos)
        return argument;
    std::wstring out = L"\"";
    std::size_t backslashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Before a quote, the pending backslashes are doubled and one more escapes the quote, so
        // a\"b is written "a\\\"b"; elsewhere backslashes are written as they came.
        out.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        out += c;
    }
    out.append(2 * backslashes, L'\\');
    return out + L"\"";
}

std::wstring ownPath() {
    // The buffer is then cut to the length GetModuleFileNameW reports, which is 0 when the call
    // fails.
    std::wstring buffer(32768, L'\0');
    buffer.resize(::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size())));
    return buffer;
}

// Nulls the handle, so the failure path, finish and the destructor can each call it on the same
// member without a second CloseHandle.
void closeHandle(void*& handle) {
    if (handle != nullptr) {
        ::CloseHandle(static_cast<HANDLE>(handle));
        handle = nullptr;
    }
}

// Waits until the helper's input closes (the test has done what it wanted meanwhile).
void waitForEndOfInput() {
    char buffer[64];
    while (std::fread(buffer, 1, sizeof buffer, stdin) > 0) {
    }
}

void say(const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

std::string attempt(void (*what)(const std::string&), const std::string& argument) {
    try {
        what(argument);
        return "ok";
    } catch (const Error& e) {
        return e.what();
    }
}

} // namespace

OtherProcess::OtherProcess(const std::vector<std::string>& arguments) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE childIn = nullptr, ourIn = nullptr, ourOut = nullptr, childOut = nullptr;
    // Both pipes are created inheritable, then our ends are made non-inheritable. If the child
    // also held the write end of its own input, closing ours in finish would never bring it end of
    // input.
    if (!::CreatePipe(&childIn, &ourIn, &inherit, 0) ||
        !::CreatePipe(&ourOut, &childOut, &inherit, 0))
        throw std::runtime_error("CreatePipe");
    ::SetHandleInformation(ourIn, HANDLE_FLAG_INHERIT, 0);
    ::SetHandleInformation(ourOut, HANDLE_FLAG_INHERIT, 0);

    const std::wstring program = ownPath();
    std::wstring commandLine = quoted(program);
    for (const std::string& a : arguments)
        commandLine += L" " + quoted(wide(a));

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = childIn;
    startup.hStdOutput = childOut;
    startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION info{};
    // The parent closes its copies of the child's ends even when the start failed. If they stayed
    // open, the output pipe's write end would keep ReadFile from ever seeing end of output.
    const BOOL started = ::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr,
                                          TRUE, 0, nullptr, nullptr, &startup, &info);
    ::CloseHandle(childIn);
    ::CloseHandle(childOut);
    // Stored before the check so the failure path can close them: the constructor then throws, and
    // the destructor never runs.
    input_ = ourIn;
    output_ = ourOut;
    if (!started) {
        closeHandle(input_);
        closeHandle(output_);
        throw std::runtime_error("CreateProcessW");
    }
    ::CloseHandle(info.hThread);
    process_ = info.hProcess;
}

OtherProcess::~OtherProcess() {
    finish();
    // finish leaves output_ open so lines still in the pipe can be read after it; only the
    // destructor closes it.
    closeHandle(output_);
}

std::string OtherProcess::readLine() {
    for (;;) {
        // A line is taken only once its LF has arrived: with "held\r\nok" pending, this returns
        // "held" and keeps "ok" for the next call.
        const std::size_t end = pending_.find('\n');
        if (end != std::string::npos) {
            std::string line = pending_.substr(0, end);
            pending_.erase(0, end + 1);
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            return line;
        }
        char buffer[256];
        DWORD got = 0;
        // What is left comes back without a line end and pending_ is emptied, so every later call
        // returns an empty string.
        if (output_ == nullptr ||
            !::ReadFile(static_cast<HANDLE>(output_), buffer, sizeof buffer, &got, nullptr) ||
            got == 0) {
            std::string rest;
            rest.swap(pending_);
            return rest;
        }
        pending_.append(buffer, got);
    }
}

unsigned long OtherProcess::finish() {
    closeHandle(input_);
    DWORD status = 0;
    if (process_ != nullptr) {
        ::WaitForSingleObject(static_cast<HANDLE>(process_), 30000);
        ::GetExitCodeProcess(static_cast<HANDLE>(process_), &status);
        // Nulled, so a second call, such as the destructor's after outputOf, returns 0 without
        // waiting.
        closeHandle(process_);
    }
    return status;
}

std::string outputOf(const std::vector<std::string>& arguments) {
    OtherProcess other(arguments);
    std::string all, line;
    // Ends at the first empty string, which is also what readLine returns at end of output.
    while (!(line = other.readLine()).empty())
        all += line + "\n";
    other.finish();
    return all;
}

// --- the helpers --------------------------------------------------------------------------------

bool isHelper(const std::string& name) {
    return name.rfind("--helper-", 0) == 0;
}

int runHelper(const std::vector<std::string>& arguments) {
    const std::string& name = arguments.at(0);
    const std::string argument = arguments.size() > 1 ? arguments[1] : std::string();
    // Share mode 0 makes other opens of the file fail while the handle is held; it stays open
    // until the test closes this helper's input.
    if (name == "--helper-hold") {
        // Holds the file without sharing, as Horvex holds its tables, until told to let go.
        HANDLE held = ::CreateFileW(wide(argument).c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        say(held == INVALID_HANDLE_VALUE ? "error " + std::to_string(::GetLastError()) : "held");
        waitForEndOfInput();
        if (held != INVALID_HANDLE_VALUE)
            ::CloseHandle(held);
        return 0;
    }
    if (name == "--helper-open-shared") {
        // Opens the file as a reader that shares everything would.
        HANDLE opened = ::CreateFileW(wide(argument).c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        say(opened == INVALID_HANDLE_VALUE ? "error " + std::to_string(::GetLastError()) : "ok");
        if (opened != INVALID_HANDLE_VALUE)
            ::CloseHandle(opened);
        return 0;
    }
    if (name == "--helper-open-locked") {
        // The lambdas capture nothing, so they convert to attempt's function pointer. What
        // openExisting and lockFolder return is discarded at once, so the answer only says whether
        // the call threw.
        say(attempt(
            [](const std::string& file) {
                (void)platform::LockedFile::openExisting(platform::pathFromText(file), "T");
            },
            argument));
        return 0;
    }
    if (name == "--helper-lock-folder") {
        say(attempt(
            [](const std::string& dir) {
                (void)platform::LockedFile::lockFolder(platform::pathFromText(dir), "Carpeta");
            },
            argument));
        return 0;
    }
    if (name == "--helper-arguments") {
        // The arguments as the program receives them, one a line.
        for (const std::string& a : arguments)
            say(a);
        return 0;
    }
    std::cerr << "unknown helper " << name << "\n";
    return 2;
}

} // namespace pelmira::testing
