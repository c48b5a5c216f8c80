// Every line marked below builds a path from text, or text from a path, without the platform
// layer: the check must name each of them.
#include <QString>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

void arguments(const std::string& argument, const std::string* dir) {
    fs::path xml = std::filesystem::path(argument);              // flagged
    fs::path work = dir ? fs::path(*dir) : fs::path();            // flagged
    const std::filesystem::path file(argument);                  // flagged
    fs::path table{argument};                                    // flagged
    fs::path braced = fs::path{argument};                        // flagged
    fs::path old = std::filesystem::u8path(argument);           // flagged
}

void dialog(const QString& chosen, const fs::path& initial) {
    fs::path picked(chosen.toStdU16String());                   // flagged
    fs::path wide(chosen.toStdWString());                        // flagged
    QString shown = QString::fromStdU16String(initial.u16string()); // flagged
    QString other = QString::fromStdWString(initial.native());  // flagged
}

std::string names(const fs::path& p) {
    std::string a = p.filename().string();                      // flagged
    std::string b = p.generic_string();                         // flagged
    std::u8string c = p.u8string();                             // flagged
    std::wstring d = p.wstring();                               // flagged
    return a + "/" + p.stem().string();                         // flagged
}
