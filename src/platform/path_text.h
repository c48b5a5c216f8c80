#pragma once

// The one way between text and paths. Every text that names a file (an argument of the command
// line, the choice of a file dialog, the value of an environment variable, a name the program
// stores) becomes a path through pathFromText, and every path becomes text for a message through
// pathText. Both texts are UTF-8 on every system.
//
// A std::filesystem::path built directly from a narrow string takes the string in the system's
// own 8-bit encoding: on Windows that is the ANSI code page, so "año" written in UTF-8 names
// another file (and a name outside that code page cannot be written at all). Only this layer
// builds paths from text or text from paths; a test keeps the rest of the program from doing so.

#include <filesystem>
#include <string>
#include <string_view>

namespace pelmira::platform {

// The path named by the UTF-8 text `utf8`. Never fails: where the system stores names as UTF-16
// (Windows), a byte sequence that is not UTF-8 becomes U+FFFD; elsewhere the bytes are the name.
std::filesystem::path pathFromText(std::string_view utf8);

// The path as UTF-8 text, for messages and for comparing names. Never fails: on Windows a name
// that is not valid UTF-16 (a lone surrogate) shows U+FFFD in its place; elsewhere the name's bytes
// are given as they are.
std::string pathText(const std::filesystem::path& path);

} // namespace pelmira::platform
