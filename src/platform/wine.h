#pragma once

// Whether the program runs under Wine, where a few things of Windows work differently enough for
// the program to take another way (see native_window.h). Always false on other systems.

namespace pelmira::platform {

bool runningUnderWine();

} // namespace pelmira::platform
