// Wine's ntdll exports wine_get_version, which Windows' own ntdll does not: the usual way for a
// program to tell Wine from Windows.

#include "platform/wine.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace pelmira::platform {

bool runningUnderWine() {
    static const bool wine = [] {
        const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
        return ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
    }();
    return wine;
}

} // namespace pelmira::platform
