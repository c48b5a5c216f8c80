// The embedded mode's window calls on Windows, through user32. No connection is needed: any
// process may ask about any window by its handle.

#include "platform/native_window.h"
#include "platform/wine.h"

#include <windows.h>

namespace pelmira::platform {

namespace {

// Horvex passes its handle as 32 bits of hexadecimal digits. Window handles keep only 32
// significant bits between 32-bit and 64-bit processes and widen by sign extension.
HWND toHwnd(NativeWindowId id) {
    if (id <= 0xFFFFFFFFu)
        return reinterpret_cast<HWND>(
            static_cast<INT_PTR>(static_cast<LONG>(static_cast<ULONG>(id))));
    return reinterpret_cast<HWND>(id);
}

// Whether `upper` lies above `window` in the order of the top-level windows.
bool isAbove(HWND upper, HWND window) {
    for (HWND w = GetWindow(window, GW_HWNDPREV); w; w = GetWindow(w, GW_HWNDPREV))
        if (w == upper)
            return true;
    return false;
}

} // namespace

void setDisplayConnection(void*) {}

bool windowExists(NativeWindowId id) {
    return IsWindow(toHwnd(id)) != FALSE;
}

std::optional<ScreenRect> windowGeometry(NativeWindowId id) {
    const HWND window = toHwnd(id);
    RECT client;
    if (!IsWindow(window) || !GetClientRect(window, &client))
        return std::nullopt;
    POINT origin{0, 0};
    if (!ClientToScreen(window, &origin))
        return std::nullopt;
    return ScreenRect{origin.x, origin.y, client.right - client.left, client.bottom - client.top};
}

NativeWindowId topLevelWindow(NativeWindowId id) {
    const HWND root = GetAncestor(toHwnd(id), GA_ROOT);
    return root ? reinterpret_cast<NativeWindowId>(root) : id;
}

Embedding embeddingFor(NativeWindowId host) {
    if (!runningUnderWine())
        return Embedding::Child;
    DWORD process = 0;
    if (GetWindowThreadProcessId(toHwnd(host), &process) == 0 || process == GetCurrentProcessId())
        return Embedding::Child;
    return Embedding::Overlay;
}

bool placeOver(NativeWindowId own, NativeWindowId host) {
    const HWND window = toHwnd(own);
    const HWND hostWindow = toHwnd(host);
    if (!IsWindow(window) || !IsWindow(hostWindow))
        return false;
    // The owner is set after the window is shown: the toolkit resets the owner of its top-level
    // windows when it shows them.
    const HWND owner = GetAncestor(hostWindow, GA_ROOT);
    if (owner && GetWindow(window, GW_OWNER) != owner)
        SetWindowLongPtrW(window, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(owner));
    // An owned window stays above its owner; under Wine not when the owner, of another process,
    // is activated and raised. Then it is put back right above the owner (under what lies above
    // both, such as a dialog of ours).
    if (owner && isAbove(owner, window)) {
        const HWND above = GetWindow(owner, GW_HWNDPREV);
        SetWindowPos(window, above && above != window ? above : HWND_TOP, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
    POINT origin{0, 0};
    RECT placed;
    if (!ClientToScreen(hostWindow, &origin) || !GetWindowRect(window, &placed))
        return false;
    if (placed.left != origin.x || placed.top != origin.y)
        SetWindowPos(window, nullptr, origin.x, origin.y, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    return true;
}

void takeInputFocus(NativeWindowId id) {
    const HWND window = toHwnd(id);
    if (IsWindow(window))
        SetFocus(window);
}

} // namespace pelmira::platform
