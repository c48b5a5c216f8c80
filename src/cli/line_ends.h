#pragma once

// pelmira-cli ends every line it prints with LF alone. The runs' texts are the window's: some
// carry the CR LF of a Windows message box (the import run's reminder), which would otherwise
// leave one line of the output with another line end than the rest.

#include <string>
#include <string_view>

namespace pelmira::cli {

// `text` with every CR LF turned into LF; a CR on its own stays.
std::string withLfLineEnds(std::string_view text);

} // namespace pelmira::cli
