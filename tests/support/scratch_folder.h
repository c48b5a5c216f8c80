#pragma once

// The scratch folder of the tests: a fresh folder under the system's temporary folder, removed
// with everything in it (read-only entries too) when the object goes; plus whole-file reading and
// writing, and the listing and contents of a folder.

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace pelmira::testing {

class ScratchFolder {
public:
    // A new folder named pelmira-<purpose>-<random>.
    explicit ScratchFolder(std::string_view purpose = "test");
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    // One folder for the whole process (made on first use, removed when the process exits), for
    // programs such as fuzz targets that run many cases without a test around each.
    static const ScratchFolder& forProcess(std::string_view purpose);

    const std::filesystem::path& path() const { return path_; }
    // `name` is UTF-8 text, as every name in the tests.
    std::filesystem::path operator/(std::string_view name) const;

    // Writes a file (bytes as given, folders made as needed) and returns its path.
    std::filesystem::path write(std::string_view name, std::string_view bytes) const;

    // The names of the folder's entries as UTF-8 text, sorted.
    std::vector<std::string> names() const;

private:
    std::filesystem::path path_;
};

// The whole content of a file; empty when it cannot be read.
std::string readFile(const std::filesystem::path& file);
std::vector<unsigned char> readBytes(const std::filesystem::path& file);

// The names of a folder's entries, sorted.
std::vector<std::string> entryNames(const std::filesystem::path& dir);
// Every entry of a folder, by name, with its bytes (empty for a folder).
std::map<std::string, std::string> fileContents(const std::filesystem::path& dir);

// Replaces the content of a file; throws std::runtime_error when it cannot.
void writeFile(const std::filesystem::path& file, std::string_view bytes);
void writeBytes(const std::filesystem::path& file, const std::vector<unsigned char>& bytes);

} // namespace pelmira::testing
