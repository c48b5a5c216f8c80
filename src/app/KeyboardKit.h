#pragma once

// The keyboard as users of the system expect it in every window of the program: Enter (and the
// keypad's Enter) presses the push button that has the focus, as Space does, and the button with
// the focus shows it with a clear frame, whatever the style draws. When no button has the focus,
// Enter still presses a dialog's default button.

namespace pelmira::app {

// Installs both on the application, once; later calls do nothing. Every window calls it when it
// is built, so that tests of a single window get the same keys as the program.
void useKeyboardKit();

// The width, in pixels, of the focus frame drawn inside a push button that has the focus.
inline constexpr int kFocusFrameWidth = 2;

} // namespace pelmira::app
