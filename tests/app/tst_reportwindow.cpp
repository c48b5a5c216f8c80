// The message that ends a completed run and the report window it opens: the plain box when the
// report is empty, the box with "Ver informe" and the count otherwise, the report window's
// summary and details folded until opened, saving as text and as HTML through a scripted picker,
// F1; and the main window keeping a report for each run.

#include "app/ErrorBox.h"
#include "app/Help.h"
#include "app/HelpWindow.h"
#include "app/MainForm.h"
#include "app/QtInteraction.h"
#include "app/ReportWindow.h"
#include "app_test_support.h"
#include "export/report_texts.h"
#include "run/report_html.h"
#include "run/report_model.h"
#include "run/report_words.h"
#include "run/report_summary.h"
#include "support/temp_dir.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <deque>
#include <filesystem>
#include <fstream>
#include <sstream>

using namespace pelmira;

namespace {

// Reads the file in binary mode, so the text checks below see the bytes as written, with no
// newline translation.
std::string readAll(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A cause text template. {n} becomes the count, {v} the values, and each [a|b] and <a|b> pair
// picks singular or plural. Traced with the two LABORATORIO events: n=2 gives "2 líneas de horario
// sin aula: los códigos LABORATORIO1 y LABORATORIO2 no caben en los 10 caracteres de AULAT".
constexpr run::ReportCause kNoRoom{run::ReportCost::Empty,
                                   "{n} [línea de horario|líneas de horario] sin aula: <el "
                                   "código|los códigos> {v} no <cabe|caben> en los 10 caracteres "
                                   "de AULAT"};
// With the one event for group 9Z, n=1 picks the singular forms: "1 línea de horario no llega a
// Horvex: el grupo 9Z no está en GRUPOST".
constexpr run::ReportCause kLost{run::ReportCost::Lost,
                                 "{n} [línea de horario no llega|líneas de horario no llegan] a "
                                 "Horvex: <el grupo|los grupos> {v} no <está|están> en GRUPOST"};

// An event of the export's step and kind, headed as the export heads them.
run::ReportEvent told(const run::ReportStep& step, const run::ReportKind& kind,
                      std::string_view location, std::string_view message,
                      const run::ReportCause* cause, std::string_view value = {}) {
    // The fields are filled in declaration order: step code, kind code, location, message, cause,
    // value, an empty member, then the step title and the kind heading that the detail tree shows.
    return {step.code, kind.code, location, message, cause, value, {}, step.title, kind.heading};
}

// A report of three events from two steps: two lines without a room, one line lost.
void fill(run::RunReport& report) {
    namespace texts = exporting::texts;
    report.event(told(texts::kRoomsStep, texts::kCut, "aula 1 (LABORATORIO0)",
                      "ABREV_ITACA LABORATORIO0 recortado a 10 caracteres", nullptr));
    report.event(told(texts::kGroupTimetablesStep, texts::kRoomNotFound, "horario_grupo 14",
                      "el aula LABORATORIO1 no está en AULAT; la línea no da aula a su fila",
                      &kNoRoom, "LABORATORIO1"));
    report.event(told(texts::kGroupTimetablesStep, texts::kWithoutRow, "horario_grupo 20",
                      "se descarta, el grupo 9Z no está en GRUPOST", &kLost, "9Z"));
    report.event(told(texts::kGroupTimetablesStep, texts::kRoomNotFound, "horario_grupo 22",
                      "el aula LABORATORIO2 no está en AULAT; la línea no da aula a su fila",
                      &kNoRoom, "LABORATORIO2"));
}

// Answers the save dialog with the files given, in order; nullopt: cancelled.
class ScriptedPicker : public app::ReportFilePicker {
public:
    // Each call to pickReportFile takes the front answer, so the test queues one answer for each
    // click on Save.
    std::deque<std::optional<app::ReportFileChoice>> answers;
    // Each start path the window offers is recorded, so the test can check where every save dialog
    // would open.
    std::vector<std::filesystem::path> suggested;

    std::optional<app::ReportFileChoice>
    pickReportFile(QWidget*, const std::filesystem::path& start) override {
        suggested.push_back(start);
        auto answer = answers.front();
        answers.pop_front();
        return answer;
    }
};

// The texts are sorted, so the comparisons do not depend on button order. "&" sorts before "A",
// giving {"&Ver informe", "Aceptar"}.
QStringList buttonTexts(QMessageBox* box) {
    QStringList texts;
    for (QAbstractButton* b : box->buttons())
        texts << b->text();
    texts.sort();
    return texts;
}

QStringList childTexts(QTreeWidgetItem* item) {
    QStringList texts;
    for (int i = 0; i < item->childCount(); ++i)
        texts << item->child(i)->text(0);
    return texts;
}

QStringList topTexts(QTreeWidget* tree) {
    QStringList texts;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        texts << tree->topLevelItem(i)->text(0);
    return texts;
}

} // namespace

class TstReportWindow : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs once before every test; the box titles compared below are expected to be this name.
    void initTestCase() { QApplication::setApplicationName("Pelmira"); }

    // Nothing to report: the box of every message, as it always was.
    void plainBoxWithoutReport_data() {
        QTest::addColumn<bool>("withReport");
        QTest::newRow("no report") << false;
        QTest::newRow("an empty report") << true;
    }

    // Both with no report and with a report that has no events, completed must show the ordinary
    // box: no informative text and "Aceptar" alone.
    void plainBoxWithoutReport() {
        QFETCH(bool, withReport);
        run::RunReport empty;
        app::QtInteraction ui(nullptr);
        if (withReport)
            ui.setReport(&empty, run::ReportRun::Export);
        QString title, text, informative;
        QStringList buttons;
        testing::whenModal([&](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            title = box->windowTitle();
            text = box->text();
            informative = box->informativeText();
            buttons = buttonTexts(box);
            box->buttons().first()->click();
        });
        ui.completed("Proceso finalizado");
        QCOMPARE(title, QString("Pelmira"));
        QCOMPARE(text, QString("Proceso finalizado"));
        QCOMPARE(informative, QString());
        QCOMPARE(buttons, QStringList{"Aceptar"});
    }

    // Enter and Escape answer "Aceptar", as in the plain box; the report is not opened.
    void boxKeysAnswerAceptar_data() {
        QTest::addColumn<int>("key");
        QTest::newRow("Enter") << int(Qt::Key_Return);
        QTest::newRow("Escape") << int(Qt::Key_Escape);
    }

    void boxKeysAnswerAceptar() {
        QFETCH(int, key);
        run::RunReport report;
        fill(report);
        app::QtInteraction ui(nullptr);
        ui.setReport(&report, run::ReportRun::Export);
        bool reportOpened = false;
        testing::whenModal([&](QWidget* w) {
            // The nested handler has a 200 ms deadline. It records whether a report window appears
            // after the key press and closes it if one does.
            QTest::keyClick(w, Qt::Key(key));
            testing::whenModal(
                [&](QWidget* again) {
                    reportOpened = qobject_cast<app::TInforme*>(again) != nullptr;
                    again->close();
                },
                QDeadlineTimer(200));
        });
        ui.completed("Proceso finalizado");
        // Waiting 300 ms outlasts the nested deadline, so a report window that opened late would
        // still be seen before the check.
        QTest::qWait(300);
        QVERIFY(!reportOpened);
    }

    // The box offers the report; the report window opens over it, shows the summary and the
    // folded details, saves the report as text and as HTML, and gives way to the box again.
    void boxOpensTheReport() {
        testing::TempDir dir;
        testing::RecordedErrors errors;
        run::RunReport report;
        fill(report);
        ScriptedPicker picker;
        const auto txt = dir / "informe de la exportación.txt";
        const auto html = dir / "informe.HTML";
        // The four answers are used by the four clicks on Save, in this order: cancel, text, HTML,
        // and a file in a folder that does not exist.
        picker.answers = {
            std::nullopt, app::ReportFileChoice{txt, app::ReportFormat::Text},
            app::ReportFileChoice{html, app::ReportFormat::Html},
            app::ReportFileChoice{dir / "no" / "existe.txt", app::ReportFormat::Text}};
        app::QtInteraction ui(nullptr);
        // The first save suggestion is built from this file's folder and the report title, as the
        // check on suggested[0] shows.
        ui.setInitialFile(dir / "centro.xml");
        ui.setReport(&report, run::ReportRun::Export);
        ui.setReportFilePicker(&picker);

        QString informative;
        QStringList buttons;
        bool boxStayed = false, reportChecked = false;
        QString savedLabel;
        testing::whenModal([&](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            QVERIFY(box);
            QCOMPARE(box->text(), QString("Proceso finalizado"));
            informative = box->informativeText();
            buttons = buttonTexts(box);
            // With Aceptar as the default, Enter closes the box without opening the report.
            QCOMPARE(box->defaultButton()->text(), QString("Aceptar"));

            // The report, over the box.
            testing::whenModal([&](QWidget* r) {
                auto* window = qobject_cast<app::TInforme*>(r);
                QVERIFY(window);
                QCOMPARE(window->objectName(), QString("Informe"));
                QCOMPARE(window->windowTitle(), QString::fromUtf8("Informe de la exportación"));
                QVERIFY(box->isVisible());

                // The summary: what the run worked on, what to put right (the most serious
                // first), then what needs no fix; each line folded.
                QTreeWidget* summary = window->summaryTree();
                QCOMPARE(topTexts(summary),
                         (QStringList{QString::fromUtf8("Datos de la transformación"),
                                      QString::fromUtf8("Qué corregir en ITACA"),
                                      QString::fromUtf8(run::rulesHeading().data())}));
                QVERIFY(childTexts(summary->topLevelItem(0))
                            .contains(QString::fromUtf8("Plantilla horaria: no se llegó a "
                                                        "elegir")));
                // The to-fix group opens unfolded, while the rules group stays folded.
                QTreeWidgetItem* toFix = summary->topLevelItem(1);
                QVERIFY(toFix->isExpanded());
                QVERIFY(!summary->topLevelItem(2)->isExpanded());
                // The lost line comes first although it counts one event against two: it is
                // ordered by cost, not by count. The two room events are merged into a single
                // line.
                QCOMPARE(childTexts(toFix),
                         (QStringList{QString::fromUtf8("1 línea de horario no llega a Horvex: el "
                                                        "grupo 9Z no está en GRUPOST"),
                                      QString::fromUtf8(
                                          "2 líneas de horario sin aula: los códigos LABORATORIO1 "
                                          "y LABORATORIO2 no caben en los 10 caracteres de "
                                          "AULAT")}));
                // The cause's events are loaded lazily. The line has no children yet but shows an
                // expand indicator, and unfolding it fills in its events.
                QTreeWidgetItem* line = toFix->child(1);
                QVERIFY(!line->isExpanded());
                QCOMPARE(line->childCount(), 0);
                QCOMPARE(line->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);
                line->setExpanded(true);
                QCOMPARE(childTexts(line),
                         (QStringList{QString::fromUtf8("horario_grupo 14: el aula LABORATORIO1 "
                                                        "no está en AULAT; la línea no da aula a "
                                                        "su fila"),
                                      QString::fromUtf8("horario_grupo 22: el aula LABORATORIO2 "
                                                        "no está en AULAT; la línea no da aula a "
                                                        "su fila")}));
                // Folded and unfolded again: the lines are not added twice.
                line->setExpanded(false);
                line->setExpanded(true);
                // Still two children after folding and unfolding again, so filling the line
                // happens only once.
                QCOMPARE(line->childCount(), 2);

                // The details: by step, then by kind, folded.
                QTreeWidget* details = window->detailTree();
                // Each step heading carries its event count, with "aviso" for one event and
                // "avisos" for more.
                QCOMPARE(topTexts(details),
                         (QStringList{"Aulas (1 aviso)", "Horarios de grupo (3 avisos)"}));
                QTreeWidgetItem* step = details->topLevelItem(1);
                QVERIFY(!step->isExpanded());
                // Under a step the kinds are listed with their counts. Here the two room events
                // and the one line without a row.
                QCOMPARE(childTexts(step),
                         (QStringList{"Aulas que no están en AULAT: 2",
                                      QString::fromUtf8("Líneas sin fila en ASIGT, que se "
                                                        "descartan: 1")}));
                step->setExpanded(true);
                step->child(1)->setExpanded(true);
                QCOMPARE(childTexts(step->child(1)),
                         QStringList{QString::fromUtf8(
                             "horario_grupo 20: se descarta, el grupo 9Z no está en GRUPOST")});

                // Saving: cancelled, as text, as HTML, into a folder that does not exist.
                auto* save = window->findChild<QPushButton*>("BGuardar");
                QCOMPARE(save->text(), QString::fromUtf8("&Guardar…"));
                auto* label = window->findChild<QLabel*>("LabelGuardado");
                // The first click is cancelled, so the "saved" label stays hidden.
                save->click();
                QVERIFY(label->isHidden());
                save->click();
                save->click();
                // The label is read after the HTML save, the last one that succeeds.
                savedLabel = label->text();
                save->click();
                // The save into a missing folder gives exactly one recorded error, and the folder
                // is not created, as the last check of the test confirms.
                QCOMPARE(errors.texts.size(), 1);
                QVERIFY2(errors.texts.front().startsWith("No se puede guardar el archivo"),
                         qPrintable(errors.texts.front()));
                reportChecked = true;
                // Closing the report ends its modal loop, so control returns to the box handler
                // after the click on "Ver informe".
                window->findChild<QPushButton*>("BCerrar")->click();
            });
            // "Ver informe" leaves the box open under the report, and it is still open after.
            testing::boxButton(box, "&Ver informe")->click();
            // After the report closes, the box must still be shown and be the active modal widget.
            // Only then does Aceptar end completed.
            boxStayed = box->isVisible() && QApplication::activeModalWidget() == box;
            testing::boxButton(box, "Aceptar")->click();
        });
        ui.completed("Proceso finalizado");

        QVERIFY(reportChecked);
        QVERIFY(boxStayed);
        // "2 cosas" counts the two summary lines to fix, not the three group timetable events.
        QCOMPARE(informative, QString::fromUtf8("El informe señala 2 cosas que corregir y recoge "
                                                "además lo que el intercambio no lleva por sus "
                                                "reglas."));
        QCOMPARE(buttons, (QStringList{"&Ver informe", "Aceptar"}));
        // The save dialog starts beside the ITACA file, then where the last save went.
        QCOMPARE(picker.suggested.size(), std::size_t(4));
        QCOMPARE(picker.suggested[0], dir / "Informe de la exportación.txt");
        QCOMPARE(picker.suggested[2], txt);
        QCOMPARE(picker.suggested[3], html);

        // rfind with position 0 checks only for a match at the very start, so this asserts a
        // prefix.
        QVERIFY(readAll(txt).rfind("Informe de la exportación\n\nLa exportación se ha "
                                   "completado",
                                   0) == 0);
        QVERIFY(readAll(txt).find("Resumen\n  Qué corregir en ITACA\n    - 1 línea de horario "
                                  "no llega a Horvex: el grupo 9Z no está en GRUPOST\n") !=
                std::string::npos);
        QVERIFY(readAll(html).rfind("<!DOCTYPE html>", 0) == 0);
        QVERIFY(readAll(html).find("<h3>Qué corregir en ITACA</h3>") != std::string::npos);
        QVERIFY(savedLabel.startsWith(QString::fromUtf8("Informe guardado en ")));
        QVERIFY(savedLabel.endsWith(QString::fromStdString(html.filename().string())));
        QVERIFY(!std::filesystem::exists(dir / "no"));
    }

    // The real save dialog: the extension typed decides the format, else the type chosen, which
    // also gives the extension.
    void saveDialog_data() {
        // The typed extension decides the format regardless of the type chosen. A name without an
        // extension takes the chosen type's extension and format. For example, "informe" under
        // type 1 becomes "informe.html" as HTML, and "INFORME.TXT" under type 1 stays text, so
        // case does not matter.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("filter"); // 0 text, 1 web page
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("format");
        const int text = int(app::ReportFormat::Text), html = int(app::ReportFormat::Html);
        QTest::newRow("name without extension, text") << "informe" << 0 << "informe.txt" << text;
        QTest::newRow("name without extension, web page")
            << "informe" << 1 << "informe.html" << html;
        QTest::newRow(".html typed under the text type")
            << "informe.html" << 0 << "informe.html" << html;
        QTest::newRow(".TXT typed under the web page type")
            << "INFORME.TXT" << 1 << "INFORME.TXT" << text;
        QTest::newRow(".htm") << "informe.htm" << 0 << "informe.htm" << html;
    }

    void saveDialog() {
        QFETCH(QString, typed);
        QFETCH(int, filter);
        QFETCH(QString, file);
        QFETCH(int, format);
        testing::TempDir dir;
        QString title;
        QStringList filters;
        testing::whenModal([&](QWidget* w) {
            auto* dialog = qobject_cast<QFileDialog*>(w);
            QVERIFY(dialog);
            title = dialog->windowTitle();
            filters = dialog->nameFilters();
            dialog->setDirectory(QString::fromStdString(dir.path().string()));
            auto* types = dialog->findChild<QComboBox*>("fileTypeCombo");
            types->setCurrentIndex(filter);
            // As the user's choice: both signals a choice in the list gives.
            Q_EMIT types->activated(filter);
            Q_EMIT types->textActivated(types->currentText());
            dialog->findChild<QLineEdit*>("fileNameEdit")->setText(typed);
            QMetaObject::invokeMethod(dialog, "accept");
        });
        app::QtReportFilePicker picker;
        const auto choice = picker.pickReportFile(nullptr, dir / "Informe de la importación.txt");
        QCOMPARE(title, QString("Guardar el informe"));
        QCOMPARE(filters,
                 (QStringList{"Texto (*.txt)", QString::fromUtf8("Página web (*.html *.htm)")}));
        QVERIFY(choice);
        // The name is compared through UTF-16, so no narrow encoding is assumed.
        QCOMPARE(QString::fromStdU16String(choice->file.filename().u16string()), file);
        QCOMPARE(int(choice->format), format);

        testing::whenModal([](QWidget* w) { static_cast<QDialog*>(w)->reject(); });
        // A rejected dialog gives nothing, even when the start path is empty.
        QVERIFY(!picker.pickReportFile(nullptr, {}));
    }

    // F1 and "Ayuda" in the report window open the help.
    void helpFromTheReport() {
        run::RunReport report;
        fill(report);
        ScriptedPicker picker;
        app::HelpSystem::instance().setHelpFile(APP_TEST_CHM);
        testing::RecordedErrors errors;
        // The window is built directly from the model of an export report, without going through
        // the completion box.
        app::TInforme window(report, run::buildReportModel(report, run::ReportRun::Export, {}),
                             picker, {});
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTest::keyClick(window.summaryTree(), Qt::Key_F1);
        // F1 on the summary tree must open the help window without recording any error.
        QVERIFY2(errors.texts.isEmpty(), qPrintable(errors.texts.join('\n')));
        QVERIFY(app::HelpSystem::instance().window());
        QVERIFY(app::HelpSystem::instance().window()->isVisible());
        // The help is closed before the "Ayuda" click, so the next check proves the button
        // reopened it.
        app::HelpSystem::instance().closeWindow();
        window.findChild<QPushButton*>("BAyuda")->click();
        QVERIFY(app::HelpSystem::instance().window()->isVisible());
        app::HelpSystem::instance().closeWindow();
    }

    // The main window keeps a report for each run, as the observer of the run, and drops it with
    // the run.
    void mainWindowKeepsTheReportOfTheRun() {
        // completed is called while the run still exists. It samples the form's report, its title
        // and whether the report is the state's observer, then passes the text to message so it is
        // recorded.
        struct Capturing : testing::ScriptedInteraction {
            app::TMForm* form = nullptr;
            std::size_t events = 0;
            QString title;
            bool observed = false;
            void completed(const std::string& t) override {
                events = form->runReport() ? form->runReport()->events().size() : 0;
                title = form->runReportTitle();
                observed = form->state().observer == form->runReport();
                message(t);
            }
        };
        testing::TempDir dir;
        testing::RecordedErrors errors;
        Capturing ui;
        ui.file = std::filesystem::path(PELMIRA_TEST_DATA) / "escuela.xml";
        ui.allTemplatesAnswer = false;
        std::filesystem::create_directories(dir / "HTEMP");
        app::TMForm::Options o;
        o.iniPath = dir / "Horvex.ini";
        o.workFolder = worktables::WorkFolder(dir / "HTEMP");
        o.interactionFactory = testing::forwardTo<app::TMForm>(ui);
        app::TMForm form(std::move(o));
        ui.form = &form;
        // No report before a run, and none after it. Both the report and the observer are cleared
        // together with the run.
        QVERIFY(!form.runReport());
        form.BExportarClick();
        QVERIFY2(errors.texts.isEmpty(), qPrintable(errors.texts.join('\n')));
        QCOMPARE(ui.messages.back(), std::string("Proceso finalizado"));
        QVERIFY(ui.events > 0);
        QVERIFY(ui.observed);
        QCOMPARE(ui.title, QString::fromUtf8("Informe de la exportación"));
        QVERIFY(!form.runReport());
        QVERIFY(!form.state().observer);
    }
};

QTEST_MAIN(TstReportWindow)
#include "tst_reportwindow.moc"
