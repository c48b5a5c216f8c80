/*
 * Finds files of the work folder by name, ignoring the case of ASCII letters. spellingsOf reads
 * the directory once and sorts what matches. find, pathFor, exists and remove are all built on it,
 * so each call reads the folder again. A folder that cannot be read yields no match instead of
 * throwing.
 */
#include "worktables/workfolder.h"

#include "platform/path_text.h"
#include "platform/work_folder.h"
#include "text/text.h"

#include <algorithm>
#include <string>
#include <system_error>
#include <vector>

namespace pelmira::worktables {

namespace fs = std::filesystem;

WorkFolder::WorkFolder(fs::path dir) : dir_(std::move(dir)) {}

WorkFolder WorkFolder::standard() {
    return WorkFolder(platform::standardWorkFolder());
}

std::vector<fs::path> WorkFolder::spellingsOf(std::string_view fileName) const {
    std::vector<fs::path> found;
    // A name with a '/' would reach below or beside the folder, not name a file in it, so it
    // matches nothing, as does an empty name.
    if (fileName.empty() || fileName.find('/') != std::string_view::npos)
        return found;
    std::error_code ec;
    // The error_code form means a missing or unreadable folder gives an empty list; an error
    // during the scan keeps the matches found so far.
    fs::directory_iterator it(dir_, ec);
    if (ec)
        return found;
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec)
            break;
        // As Windows compares the names the program uses: ASCII letters without regard to
        // case, every other byte as it is.
        if (text::equalsIgnoreCase(platform::pathText(it->path().filename()), fileName,
                                   text::CaseRule::Ascii))
            found.push_back(it->path());
    }
    // The exact spelling comes first, then byte order: asked for "SOLUC.DBF" with "soluc.dbf" and
    // "Soluc.DBF" present, the result is the exact spelling if present, else "Soluc.DBF" before
    // "soluc.dbf".
    std::sort(found.begin(), found.end(), [&](const fs::path& x, const fs::path& y) {
        const std::string xn = platform::pathText(x.filename());
        const std::string yn = platform::pathText(y.filename());
        if ((xn == fileName) != (yn == fileName))
            return xn == fileName;
        return xn < yn;
    });
    return found;
}

std::optional<fs::path> WorkFolder::find(std::string_view fileName) const {
    std::vector<fs::path> found = spellingsOf(fileName);
    if (found.empty())
        return std::nullopt;
    return found.front();
}

fs::path WorkFolder::pathFor(std::string_view fileName) const {
    if (auto existing = find(fileName))
        return *existing;
    // With no match, the caller's own spelling is used, so a file created at this path gets the
    // case it was given.
    return dir_ / platform::pathFromText(fileName);
}

bool WorkFolder::remove(std::string_view fileName) const {
    bool removed = false;
    for (const fs::path& p : spellingsOf(fileName)) {
        std::error_code ec;
        // A failed removal leaves the result untouched; the result is true as soon as any spelling
        // was removed.
        if (fs::remove(p, ec))
            removed = true;
    }
    return removed;
}

} // namespace pelmira::worktables
