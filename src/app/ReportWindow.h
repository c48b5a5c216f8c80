#pragma once

// The report window TInforme: what a run dropped, cut or left empty, for the person who has to
// put it right. How the run ended on top, then the summary (what to put right, then what needs
// no fix, one line per cause), the details below (by step, then by kind), each folded until
// opened; "Guardar…" writes the report as a
// file, F1 and "Ayuda" open the help on it.

#include "app/ReportFile.h"
#include "run/report.h"
#include "run/report_model.h"

#include <QDialog>
#include <QString>
#include <filesystem>
#include <vector>

class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace pelmira::app {

// The help context number of the report window.
inline constexpr int kReportHelpContext = 4;

class TInforme : public QDialog {
    Q_OBJECT

public:
    // `report` and `picker` must outlive the window; `title` names the run ("Informe de la
    // exportación"); `suggested` is the file the save dialog proposes.
    TInforme(const run::RunReport& report, run::ReportModel model, ReportFilePicker& picker,
             std::filesystem::path suggested, QWidget* parent = nullptr);

    QTreeWidget* summaryTree() const { return TreeResumen; }
    QTreeWidget* detailTree() const { return TreeDetalle; }

public Q_SLOTS:
    void BGuardarClick();
    void BAyudaClick();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void fillHead();
    void nameForScreenReaders();
    void fillSummary();
    void fillDetails();
    // An item whose event lines are added when it is first opened.
    QTreeWidgetItem* foldedItem(QTreeWidgetItem* parent, const QString& text,
                                std::vector<const run::ReportEvent*> events);
    void unfold(QTreeWidgetItem* item);

    const run::RunReport& report_;
    run::ReportModel model_;
    ReportFilePicker& picker_;
    std::filesystem::path suggested_;
    std::vector<std::vector<const run::ReportEvent*>> pending_; // the events of folded items

    QLabel* LabelTotal = nullptr;
    QLabel* LabelResumen = nullptr;
    QTreeWidget* TreeResumen = nullptr;
    QLabel* LabelDetalle = nullptr;
    QTreeWidget* TreeDetalle = nullptr;
    QLabel* LabelGuardado = nullptr;
    QPushButton* BAyuda = nullptr;
    QPushButton* BGuardar = nullptr;
    QPushButton* BCerrar = nullptr;
};

} // namespace pelmira::app
