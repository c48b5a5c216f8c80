#include "app/QtInteraction.h"

#include "app/EmbeddedHost.h"
#include "app/Plantihoras.h"
#include "app/ReportWindow.h"
#include "platform/local_time.h"
#include "platform/path_text.h"
#include "run/report_words.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <ctime>

namespace pelmira::app {

namespace {

// Before a dialog is shown and after it has closed: a host that has gone away ends the run.
void throwIfHostGone() {
    if (EmbeddedHost* host = EmbeddedHost::current(); host && host->isGone())
        throw RunAbandoned();
}

} // namespace

QString messageText(const std::string& utf8) {
    QString text = QString::fromStdString(utf8);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text;
}

QtInteraction::QtInteraction(QWidget* parent) : parent_(parent) {}

QtInteraction::~QtInteraction() {
    while (busyDepth_ > 0) {
        QApplication::restoreOverrideCursor();
        --busyDepth_;
    }
}

std::optional<std::filesystem::path> QtInteraction::pickXmlFile() {
    throwIfHostGone();
    QFileDialog dialog(dialogParent(parent_), QStringLiteral("Archivo XML"));
    ownDialog(&dialog);
    dialog.setObjectName(QStringLiteral("OpenDialogXML"));
    // Qt's own dialog: a platform dialog cannot be driven or tested the same everywhere.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // A typed name that does not exist is accepted: the run then says so.
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(QStringLiteral("*.xml"));
    dialog.setDefaultSuffix(QStringLiteral("xml"));
    if (!initialFile_.empty()) {
        dialog.selectFile(QString::fromStdString(platform::pathText(initialFile_)));
    }
    const int answer = dialog.exec();
    throwIfHostGone();
    if (answer != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    const std::filesystem::path chosen =
        platform::pathFromText(dialog.selectedFiles().constFirst().toStdString());
    initialFile_ = chosen;
    return chosen;
}

void QtInteraction::showChooser(itaca::TemplateChooser& chooser) {
    throwIfHostGone();
    TPlantillas window(chooser, dialogParent(parent_));
    ownDialog(&window);
    window.exec();
    throwIfHostGone();
}

namespace {

// A confirmation box that tells closing by its close box apart from the Escape key: both give
// the escape button, but the two questions read a closed box differently.
class ConfirmationBox : public QMessageBox {
public:
    using QMessageBox::QMessageBox;
    bool closedByCloseBox() const { return closed_; }

protected:
    void closeEvent(QCloseEvent* event) override {
        closed_ = true;
        QMessageBox::closeEvent(event);
    }

private:
    bool closed_ = false;
};

} // namespace

bool QtInteraction::ask(Question which, const std::string& text) {
    throwIfHostGone();
    ConfirmationBox box(QMessageBox::Question, QStringLiteral("Confirmación"), messageText(text),
                        QMessageBox::NoButton, dialogParent(parent_));
    ownDialog(&box);
    QPushButton* yes = box.addButton(QStringLiteral("&Si"), QMessageBox::YesRole);
    QPushButton* no = box.addButton(QStringLiteral("&No"), QMessageBox::NoRole);
    box.setDefaultButton(yes);
    box.setEscapeButton(no);
    box.exec();
    throwIfHostGone();
    // Closing the box is no answer: the group-timetable step goes on unless told Si, pruning
    // goes on unless told No.
    if (box.closedByCloseBox() && box.clickedButton() != yes)
        return which == Question::PruneUnused;
    return box.clickedButton() == yes;
}

void QtInteraction::message(const std::string& text) {
    throwIfHostGone();
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Pelmira"), messageText(text),
                    QMessageBox::NoButton, dialogParent(parent_));
    ownDialog(&box);
    box.addButton(QStringLiteral("Aceptar"), QMessageBox::AcceptRole);
    box.exec();
    throwIfHostGone();
}

void QtInteraction::setReport(const run::RunReport* report, run::ReportRun which) {
    report_ = report;
    reportRun_ = which;
}

QString reportCountText(const run::ReportModel& model) {
    return QString::fromStdString(run::closingLine(model));
}

std::filesystem::path QtInteraction::suggestedReportFile() const {
    std::filesystem::path name = platform::pathFromText(run::reportTitle(reportRun_));
    name += ".txt";
    return initialFile_.empty() ? name : initialFile_.parent_path() / name;
}

void QtInteraction::completed(const std::string& text) {
    if (!report_ || report_->empty()) {
        message(text);
        return;
    }
    throwIfHostGone();
    // The message box of every message, with a second line and a button that opens the report
    // over it; "Aceptar" stays the default, Enter and Escape answer it.
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Pelmira"), messageText(text),
                    QMessageBox::NoButton, dialogParent(parent_));
    ownDialog(&box);
    run::RunEnd end;
    end.dateText = platform::localDateTimeText(platform::localTime(std::time(nullptr)));
    const run::ReportModel model = run::buildReportModel(*report_, reportRun_, end);
    box.setInformativeText(reportCountText(model));
    QPushButton* show = box.addButton(QStringLiteral("&Ver informe"), QMessageBox::ActionRole);
    show->setObjectName(QStringLiteral("BVerInforme"));
    // The report line, which a screen reader would not read on its own, said with its button.
    show->setAccessibleDescription(box.informativeText());
    QPushButton* accept = box.addButton(QStringLiteral("Aceptar"), QMessageBox::AcceptRole);
    box.setDefaultButton(accept);
    box.setEscapeButton(accept);
    // A button of a message box closes it; this one must leave it open under the report.
    if (auto* buttonBox = box.findChild<QDialogButtonBox*>())
        QObject::disconnect(show, &QAbstractButton::clicked, buttonBox, nullptr);
    QObject::connect(show, &QAbstractButton::clicked, &box, [this, &box, &model] {
        if (EmbeddedHost* host = EmbeddedHost::current(); host && host->isGone())
            return;
        TInforme window(*report_, model, *picker_, suggestedReportFile(), &box);
        window.exec();
    });
    // Should a later Qt close the box all the same, it comes back until "Aceptar" closes it.
    do {
        box.exec();
        throwIfHostGone();
    } while (box.clickedButton() == show);
}

void QtInteraction::setBusy(bool busy) {
    if (busy) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        ++busyDepth_;
    } else if (busyDepth_ > 0) {
        QApplication::restoreOverrideCursor();
        --busyDepth_;
    }
}

} // namespace pelmira::app
