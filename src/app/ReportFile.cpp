/*
 * Lets the user choose where, and in which format, a run's report is saved, and then writes it
 * there. formatOfName turns a file's extension into a format. pickReportFile runs Qt's save
 * dialog, keeps the default suffix in step with the chosen filter, and settles the format by the
 * typed extension first and the filter second. saveReport renders the model as text or HTML and
 * passes the whole content to platform::replaceFile.
 */
#include "app/ReportFile.h"

#include "app/EmbeddedHost.h"
#include "platform/atomic_file.h"
#include "platform/path_text.h"
#include "run/report_html.h"

#include <QFileDialog>
#include <QStringList>
#include <string>

namespace pelmira::app {

namespace {

// The filters are matched by their text against the dialog's selected filter, so each must be
// exactly the string given to setNameFilters.
const QString kTextFilter = QStringLiteral("Texto (*.txt)");
const QString kHtmlFilter = QString::fromUtf8("Página web (*.html *.htm)");

} // namespace

// Only the last extension counts, in any letter case: "informe.HTML" gives Html,
// "informe.html.txt" gives Text, and a name with no extension or any other one gives nullopt.
std::optional<ReportFormat> formatOfName(const std::filesystem::path& file) {
    const QString extension =
        QString::fromStdString(platform::pathText(file.extension())).toLower();
    if (extension == QLatin1String(".txt"))
        return ReportFormat::Text;
    if (extension == QLatin1String(".html") || extension == QLatin1String(".htm"))
        return ReportFormat::Html;
    return std::nullopt;
}

std::optional<ReportFileChoice>
QtReportFilePicker::pickReportFile(QWidget* parent, const std::filesystem::path& suggested) {
    QFileDialog dialog(dialogParent(parent), QStringLiteral("Guardar el informe"));
    ownDialog(&dialog);
    dialog.setObjectName(QStringLiteral("SaveDialogInforme"));
    // Qt's own dialog, as for the ITACA file: the same in every system and in the tests.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters({kTextFilter, kHtmlFilter});
    // A suggested name ending in .htm or .html opens under the web page filter; any other name, an
    // empty path included, opens under the text filter.
    const bool html = formatOfName(suggested) == ReportFormat::Html;
    dialog.selectNameFilter(html ? kHtmlFilter : kTextFilter);
    dialog.setDefaultSuffix(html ? QStringLiteral("html") : QStringLiteral("txt"));
    // Switching filters changes the suffix added to a name typed without one: "informe" is saved
    // as "informe.html" under the web page filter.
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog](const QString& f) {
        dialog.setDefaultSuffix(f == kHtmlFilter ? QStringLiteral("html") : QStringLiteral("txt"));
    });
    if (!suggested.empty())
        dialog.selectFile(QString::fromStdString(platform::pathText(suggested)));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    const std::filesystem::path file =
        platform::pathFromText(dialog.selectedFiles().constFirst().toStdString());
    const ReportFormat byFilter =
        dialog.selectedNameFilter() == kHtmlFilter ? ReportFormat::Html : ReportFormat::Text;
    // A typed extension wins over the filter: "x.txt" accepted under the web page filter is
    // written as text.
    return ReportFileChoice{file, formatOfName(file).value_or(byFilter)};
}

void saveReport(const ReportFileChoice& choice, const run::ReportModel& model) {
    // The content is built before replaceFile is called, so a failure while formatting throws
    // before the file is touched.
    const std::string content = choice.format == ReportFormat::Html ? run::formatReportHtml(model)
                                                                    : run::formatReport(model);
    platform::replaceFile(
        choice.file, [&](platform::Sink& sink) { sink.write(content.data(), content.size()); });
}

} // namespace pelmira::app
