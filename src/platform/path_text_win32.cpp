// Text and paths on Windows, whose file names are UTF-16: converted by the system, which puts
// U+FFFD in place of what does not convert instead of failing (the standard library's own
// conversion throws, with an English message).

#include "platform/path_text.h"

#define WIN32_LEAN_AND_MEAN
#include <climits>
#include <windows.h>

namespace pelmira::platform {

std::filesystem::path pathFromText(std::string_view utf8) {
    if (utf8.empty() || utf8.size() > static_cast<std::size_t>(INT_MAX))
        return {};
    const int size = static_cast<int>(utf8.size());
    const int wide = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
    std::wstring name(static_cast<std::size_t>(wide > 0 ? wide : 0), L'\0');
    if (wide > 0)
        ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, name.data(), wide);
    return std::filesystem::path(std::move(name));
}

std::string pathText(const std::filesystem::path& path) {
    const std::wstring& name = path.native();
    if (name.empty() || name.size() > static_cast<std::size_t>(INT_MAX))
        return {};
    const int size = static_cast<int>(name.size());
    const int bytes =
        ::WideCharToMultiByte(CP_UTF8, 0, name.data(), size, nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(bytes > 0 ? bytes : 0), '\0');
    if (bytes > 0)
        ::WideCharToMultiByte(CP_UTF8, 0, name.data(), size, text.data(), bytes, nullptr, nullptr);
    return text;
}

} // namespace pelmira::platform
