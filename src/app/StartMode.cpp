/*
 * Turns the launch parameters into a StartMode. Only two parameters whose second converts to a
 * handle make the mode embedded. Anything else stays stand-alone.
 */
#include "app/StartMode.h"

#include "text/text.h"

#include <exception>

namespace pelmira::app {

StartMode parseStartMode(const QStringList& params) {
    StartMode mode;
    if (params.size() != 2)
        return mode;
    try {
        // The handle text gets a "$" in front before conversion. A failure here returns with
        // launchParamCount still 0, so the mode is stand-alone and carries the error.
        const std::string handleText = "$" + text::toCp1252(params[1].toStdString());
        mode.hostWindow = static_cast<std::uint32_t>(text::strToInt(handleText));
    } catch (const std::exception& e) {
        mode.error = e.what();
        return mode;
    }
    // This is set only after the handle converts, so embedded() is true just for a usable handle.
    // An unknown keyword keeps RunPanel::Both.
    mode.launchParamCount = 2;
    const std::string keyword = text::lowerAscii(params[0].toStdString());
    if (keyword == "importar")
        mode.panel = RunPanel::Import;
    else if (keyword == "exportar")
        mode.panel = RunPanel::Export;
    return mode;
}

} // namespace pelmira::app
