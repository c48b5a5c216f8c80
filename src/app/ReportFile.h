#pragma once

// The report saved as a file that can be read without Pelmira: plain text (UTF-8) or an HTML
// page, in a file the user picks. The picking goes through ReportFilePicker, so that tests can
// answer it; the real one is Qt's own save dialog.

#include "run/report_model.h"

#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

class QWidget;

namespace pelmira::app {

enum class ReportFormat { Text, Html };

struct ReportFileChoice {
    std::filesystem::path file;
    ReportFormat format;
};

class ReportFilePicker {
public:
    virtual ~ReportFilePicker() = default;
    // The file to save the report in, starting at `suggested`; nullopt: cancelled.
    virtual std::optional<ReportFileChoice>
    pickReportFile(QWidget* parent, const std::filesystem::path& suggested) = 0;
};

// The dialog "Guardar el informe" with the filters "Texto (*.txt)" and "Página web (*.html
// *.htm)": a name typed with one of those extensions decides the format, else the filter chosen
// does (and gives its extension).
class QtReportFilePicker : public ReportFilePicker {
public:
    std::optional<ReportFileChoice> pickReportFile(QWidget* parent,
                                                   const std::filesystem::path& suggested) override;
};

// The format the extension of a file name asks for (.txt, .htm, .html, any letter case).
std::optional<ReportFormat> formatOfName(const std::filesystem::path& file);

// Writes the report whole, or leaves the file as it was and throws pelmira::Error.
void saveReport(const ReportFileChoice& choice, const run::ReportModel& model);

} // namespace pelmira::app
