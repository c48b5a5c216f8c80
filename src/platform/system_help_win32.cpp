// Windows' HTML help viewer: the function HtmlHelpA of the library "HHCtrl.ocx", loaded when
// first needed, so that the program starts on a system without it and reports it only when help
// is asked for.

#include "platform/path_text.h"
#include "platform/system_help.h"

#include <windows.h>

namespace pelmira::platform {

namespace {

// Commands of HtmlHelp (htmlhelp.h).
constexpr UINT kDisplayToc = 0x0001;  // HH_DISPLAY_TOC
constexpr UINT kHelpContext = 0x000F; // HH_HELP_CONTEXT

using HtmlHelpFunction = HWND(WINAPI*)(HWND caller, LPCSTR file, UINT command, DWORD_PTR data);

HtmlHelpFunction htmlHelpA() {
    static const HtmlHelpFunction function = []() -> HtmlHelpFunction {
        const HMODULE library = LoadLibraryA("HHCtrl.ocx");
        if (!library)
            return nullptr;
        const FARPROC address = GetProcAddress(library, "HtmlHelpA");
        return reinterpret_cast<HtmlHelpFunction>(reinterpret_cast<void (*)()>(address));
    }();
    return function;
}

// The name of `path` in the ANSI code page, the only one HtmlHelpA takes. A name the code page
// cannot spell is given by its short (8.3) form, which is plain ASCII where the volume keeps
// short names.
std::string ansiName(const std::string& path) {
    std::wstring wide = pathFromText(path).native();
    const auto toAnsi = [](const std::wstring& name, BOOL& lost) {
        lost = FALSE;
        const int size =
            WideCharToMultiByte(CP_ACP, 0, name.c_str(), -1, nullptr, 0, nullptr, nullptr);
        std::string ansi(static_cast<std::size_t>(size > 0 ? size : 1), '\0');
        WideCharToMultiByte(CP_ACP, 0, name.c_str(), -1, ansi.data(), size, nullptr, &lost);
        ansi.resize(ansi.size() - 1);
        return ansi;
    };
    BOOL lost = FALSE;
    std::string ansi = toAnsi(wide, lost);
    if (lost) {
        std::wstring shortName(MAX_PATH, L'\0');
        const DWORD n =
            GetShortPathNameW(wide.c_str(), shortName.data(), static_cast<DWORD>(shortName.size()));
        if (n > 0 && n < shortName.size()) {
            shortName.resize(n);
            ansi = toAnsi(shortName, lost);
        }
    }
    return ansi;
}

} // namespace

SystemHelpResult showSystemHelp(const std::string& path, HelpRequest request, int context) {
    if (request == HelpRequest::Context && context == 0)
        return SystemHelpResult::Failed;
    const HtmlHelpFunction htmlHelp = htmlHelpA();
    if (!htmlHelp)
        return SystemHelpResult::Failed;
    const std::string file = ansiName(path);
    const HWND viewer = request == HelpRequest::Contents
                            ? htmlHelp(GetDesktopWindow(), file.c_str(), kDisplayToc, 0)
                            : htmlHelp(GetDesktopWindow(), file.c_str(), kHelpContext,
                                       static_cast<DWORD_PTR>(static_cast<unsigned>(context)));
    return viewer ? SystemHelpResult::Shown : SystemHelpResult::Failed;
}

} // namespace pelmira::platform
