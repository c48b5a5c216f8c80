// Nothing here builds a path from text by itself: the check names none of these lines.
#include "platform/path_text.h"

#include <filesystem>
#include <string>

namespace fs = std::filesystem;

// fs::path(text) in a comment is not code.
fs::path resultFileName(const fs::path& xmlFileName);
std::filesystem::path pathFor(std::string_view fileName) const;

fs::path paths(const std::string& argument, const fs::path& dir) {
    fs::path empty;
    fs::path none{};
    fs::path literal("C:\\HTEMP");
    fs::path wide = fs::path(L"C:\\HTEMP");
    fs::path named = pelmira::platform::pathFromText(argument);
    std::string shown = "No existe " + pelmira::platform::pathText(named);
    fs::path joined = dir / "Horvex.ini";
    fs::path copy = dir;
    return joined.parent_path() / named.filename();
}
