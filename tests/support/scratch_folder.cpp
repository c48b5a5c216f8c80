/*
 * Creates uniquely named folders under the system's temporary folder and deletes each, with all
 * its contents, when its ScratchFolder is destroyed. forProcess keeps one such folder per purpose
 * until the process exits. The free functions read and write whole files and list folders, and
 * runProgram relies on them to capture a child's output.
 */
#include "support/scratch_folder.h"

#include "platform/path_text.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace pelmira::testing {

namespace fs = std::filesystem;

ScratchFolder::ScratchFolder(std::string_view purpose) {
    std::random_device random;
    // create_directory returns false when the name already exists, so a clash just draws new
    // numbers; after 100 clashes the constructor throws. Two random() values are joined as decimal
    // digits to make a clash rarer.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path candidate =
            fs::temp_directory_path() / ("pelmira-" + std::string(purpose) + "-" +
                                         std::to_string(random()) + std::to_string(random()));
        std::error_code ec;
        if (fs::create_directory(candidate, ec)) {
            path_ = candidate;
            return;
        }
    }
    throw std::runtime_error("cannot create a scratch folder under " +
                             platform::pathText(fs::temp_directory_path()));
}

// The error_code overloads keep the destructor from throwing. The walk stops at its first error,
// and remove_all still runs. Symlinked folders are skipped, so nothing outside the scratch folder
// gets its permissions changed.
ScratchFolder::~ScratchFolder() {
    std::error_code ec;
    // Entries a test made read-only are removed too.
    for (fs::recursive_directory_iterator it(path_, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_directory(ec) && !it->is_symlink(ec))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    // The walk visits only entries below the top folder, so the top folder gets its owner rights
    // here.
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path_, ec);
}

const ScratchFolder& ScratchFolder::forProcess(std::string_view purpose) {
    // Static objects are destroyed when the process exits, which removes the folders.
    static std::mutex mutex;
    // std::less<> lets find take the string_view without building a string. The folder is held
    // through unique_ptr because ScratchFolder can be neither copied nor moved.
    static std::map<std::string, std::unique_ptr<ScratchFolder>, std::less<>> folders;
    // Concurrent first calls with the same purpose create only one folder.
    const std::lock_guard lock(mutex);
    auto it = folders.find(purpose);
    if (it == folders.end())
        it = folders.emplace(std::string(purpose), std::make_unique<ScratchFolder>(purpose)).first;
    return *it->second;
}

fs::path ScratchFolder::operator/(std::string_view name) const {
    return path_ / platform::pathFromText(name);
}

fs::path ScratchFolder::write(std::string_view name, std::string_view bytes) const {
    const fs::path file = *this / name;
    // For "a/b.txt" the folder a is created first; for a plain name the parent is the scratch
    // folder itself, which already exists.
    fs::create_directories(file.parent_path());
    writeFile(file, bytes);
    return file;
}

std::vector<std::string> ScratchFolder::names() const {
    return entryNames(path_);
}

std::vector<std::string> entryNames(const fs::path& dir) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir))
        out.push_back(platform::pathText(e.path().filename()));
    // directory_iterator yields entries in no set order, so sorting makes two listings comparable.
    std::sort(out.begin(), out.end());
    return out;
}

std::map<std::string, std::string> fileContents(const fs::path& dir) {
    std::map<std::string, std::string> out;
    for (const auto& e : fs::directory_iterator(dir))
        out[e.path().filename().string()] = readFile(e.path());
    return out;
}

std::string readFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    // When the file cannot be opened, nothing is inserted and the result is empty.
    s << in.rdbuf();
    return s.str();
}

std::vector<unsigned char> readBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in),
                                      std::istreambuf_iterator<char>());
}

void writeFile(const fs::path& file, std::string_view bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // This check also catches a file that failed to open, because write on a failed stream does
    // nothing.
    if (!out)
        throw std::runtime_error("cannot write " + platform::pathText(file));
}

void writeBytes(const fs::path& file, const std::vector<unsigned char>& bytes) {
    // The same bytes, only viewed as chars.
    writeFile(file, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

} // namespace pelmira::testing
