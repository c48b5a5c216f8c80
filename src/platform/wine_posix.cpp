// A program for this system does not run under Wine.

#include "platform/wine.h"

namespace pelmira::platform {

bool runningUnderWine() {
    return false;
}

} // namespace pelmira::platform
