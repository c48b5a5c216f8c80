// Text and paths on POSIX systems, whose file names are bytes: UTF-8 by convention, and taken as
// they are either way.

#include "platform/path_text.h"

namespace pelmira::platform {

std::filesystem::path pathFromText(std::string_view utf8) {
    return std::filesystem::path(std::string(utf8));
}

std::string pathText(const std::filesystem::path& path) {
    return path.native();
}

} // namespace pelmira::platform
