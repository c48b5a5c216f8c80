// The main window MForm: its stored layout, the start modes, the run buttons after each outcome
// and the value it leaves in Horvex.ini.

#include "app/FormKit.h"
#include "app/GradientPanel.h"
#include "app/Help.h"
#include "app/HelpWindow.h"
#include "app/MainForm.h"
#include "app_test_support.h"
#include "support/temp_dir.h"

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <sstream>

using namespace pelmira;
using app::TMForm;

namespace {

// The school data file used as run input; putting it in ui.file makes the scripted file dialog
// answer with it, while std::nullopt answers as if the dialog were cancelled.
const std::filesystem::path kSchool = PELMIRA_TEST_DATA "/escuela.xml";

// A window with its ini file and work folder in a temporary folder.
struct Fixture {
    // Declared first on purpose: members are initialized in declaration order, and ini and work
    // below are built from dir.
    testing::TempDir dir;
    // Stands in for the form's dialogs: the tests set its file and chooser answers, then read back
    // messages and chooserShown.
    testing::ScriptedInteraction ui;
    // Collects the error texts reported while the fixture lives; tests compare it with the exact
    // list they expect.
    testing::RecordedErrors errors;
    // Kept inside the temporary folder, so the file written in embedded mode never lands beside
    // the program.
    std::filesystem::path ini = dir / "Horvex.ini";
    // Only a path here; the folder itself is created when form() is called.
    std::filesystem::path work = dir / "HTEMP";

    // Every test declares its Fixture before the form this returns, so the form is destroyed first
    // and ui, errors and dir outlive it.
    std::unique_ptr<TMForm> form(QStringList params) {
        // No error if the folder already exists, so form() can be called more than once on one
        // fixture.
        std::filesystem::create_directories(work);
        TMForm::Options o;
        o.params = std::move(params);
        o.iniPath = ini;
        o.workFolder = worktables::WorkFolder(work);
        // Every interaction the form opens is forwarded to the fixture's ui, so its scripted
        // answers and recorded messages cover the whole run.
        o.interactionFactory = testing::forwardTo<TMForm>(ui);
        auto f = std::make_unique<TMForm>(std::move(o));
        // Shown before returning: visibility of panels and controls, which the start-mode checks
        // rely on, is only meaningful once the form is shown.
        f->show();
        return f;
    }
};

// Finds a descendant by object name; qFatal stops the test program at once, so no test goes on
// with a null control.
template <class T> T* child(QWidget& form, const char* name) {
    T* w = form.findChild<T*>(QString::fromLatin1(name));
    if (!w)
        qFatal("no control %s", name);
    return w;
}

} // namespace

// Each test builds its own form; a slot ending in _data supplies the rows for the slot of the same
// name without it.
class TstMainForm : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // initTestCase runs once before the first test, so every form built below sees this
    // application name.
    void initTestCase() { QApplication::setApplicationName("Pelmira"); }

    // A form built without Options must come up with the stored design values: fixed size, stored
    // position, help context 1 and the 8-point font.
    void storedWindow() {
        // Declared before the form so it also catches anything the constructor reports; none is
        // allowed.
        testing::RecordedErrors errors;
        TMForm form;
        QCOMPARE(form.objectName(), QString("MForm"));
        QCOMPARE(form.windowTitle(), QString("Exportar e importar datos entre Horvex e ITACA"));
        // Size, minimum and maximum are all 632 x 266, so the window cannot be resized.
        QCOMPARE(form.size(), QSize(632, 266));
        QCOMPARE(form.minimumSize(), QSize(632, 266));
        QCOMPARE(form.maximumSize(), QSize(632, 266));
        QVERIFY(!(form.windowFlags() & Qt::WindowMinimizeButtonHint));
        QVERIFY(!(form.windowFlags() & Qt::WindowMaximizeButtonHint));
        QCOMPARE(form.pos(), QPoint(194, 167));
        QCOMPARE(form.property(app::kHelpContextProperty).toInt(), 1);
        QCOMPARE(form.font().pointSize(), 8);
        QCOMPARE(form.font().families().value(0), QString("MS Sans Serif"));
        // With no start parameters nothing counts as a launch parameter and the transfer result
        // starts at 0.
        QCOMPARE(form.launchParamCount(), 0);
        QCOMPARE(form.transferResult(), 0);
        QVERIFY(errors.texts.isEmpty());
    }

    // The top panels are 169 high, spanning y 0 to 168, and the bottom panel starts at y 168, so
    // they share one row; the bottom panel is first in the stacking order, so the two top panels
    // are painted over it.
    void panels_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("place");
        QTest::addColumn<QColor>("start");
        QTest::addColumn<QColor>("middle");
        QTest::addColumn<QColor>("end");
        QTest::addColumn<int>("stackIndex");
        QTest::newRow("bottom") << "Draw3D1" << QRect(0, 168, 633, 97) << QColor(194, 205, 254)
                                << QColor(207, 242, 254) << QColor(204, 216, 230) << 0;
        QTest::newRow("export") << "Draw3D2" << QRect(0, 0, 315, 169) << QColor(249, 211, 125)
                                << QColor(Qt::white) << QColor(255, 238, 221) << 1;
        QTest::newRow("import") << "Draw3D3" << QRect(316, 0, 317, 169) << QColor(249, 211, 125)
                                << QColor(Qt::white) << QColor(255, 238, 221) << 2;
    }

    void panels() {
        QFETCH(QString, name);
        QFETCH(QRect, place);
        QFETCH(QColor, start);
        QFETCH(QColor, middle);
        QFETCH(QColor, end);
        QFETCH(int, stackIndex);
        TMForm form;
        auto* panel = form.findChild<app::GradientPanel*>(name);
        QVERIFY(panel);
        QCOMPARE(panel->parentWidget(), &form);
        QCOMPARE(panel->geometry(), place);
        QCOMPARE(panel->startColor(), start);
        QCOMPARE(panel->middleColor(), middle);
        QCOMPARE(panel->endColor(), end);
        // All three panels carry help context 3.
        QCOMPARE(panel->property(app::kHelpContextProperty).toInt(), 3);
        // Stacking: children are painted in the order of the parent's list, lowest first.
        QList<app::GradientPanel*> order;
        // Only GradientPanel children are collected, so other widgets placed directly on the form
        // do not shift the index.
        for (QObject* o : form.children())
            if (auto* p = qobject_cast<app::GradientPanel*>(o))
                order.push_back(p);
        QCOMPARE(order.indexOf(panel), stackIndex);
    }

    // The kinds "confirm" and "close" are push buttons told apart by their button-kind property;
    // the other kinds are Qt class names.
    void controls_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("panel");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QRect>("place"); // width/height -1: sized to the caption
        QTest::addColumn<QString>("caption");
        QTest::addColumn<bool>("bold");
        QTest::addColumn<QColor>("color"); // invalid: the default
        QTest::addColumn<int>("helpContext");
        const QColor none;
        // The trailing space is part of the expected caption; the comparison is exact.
        QTest::newRow("Label3") << "Label3"
                                << "Draw3D2"
                                << "QLabel" << QRect(24, 24, 265, 57)
                                << "Transformar datos desde ITACA hacia Horvex " << true << none
                                << 0;
        // Width and height of -1 mean the label is sized to its caption; the test then requires
        // its width to reach the size hint.
        QTest::newRow("Label9") << "Label9"
                                << "Draw3D2"
                                << "QLabel" << QRect(6, 73, -1, -1) << "Recoger Textos en:" << true
                                << app::kRed << 0;
        // Only the height is left to the style; its help context is 1, where the run buttons have
        // 3.
        QTest::newRow("ComboBoxValCast") << "ComboBoxValCast"
                                         << "Draw3D2"
                                         << "QComboBox" << QRect(168, 68, 133, -1)
                                         << QString::fromUtf8("VALENCIÁ") << true << none << 1;
        // Both run buttons sit at 96,120 because each place is relative to its own panel, not to
        // the form.
        QTest::newRow("BExportar")
            << "BExportar"
            << "Draw3D2"
            << "confirm" << QRect(96, 120, 89, 25) << "Aceptar" << false << none << 3;
        QTest::newRow("Label4") << "Label4"
                                << "Draw3D3"
                                << "QLabel" << QRect(8, 24, 305, 57)
                                << "Transformar datos desde Horvex hacia ITACA" << true << none
                                << 0;
        QTest::newRow("BImportar")
            << "BImportar"
            << "Draw3D3"
            << "confirm" << QRect(96, 120, 89, 25) << "Aceptar" << false << none << 3;
        QTest::newRow("Label1") << "Label1"
                                << "Draw3D1"
                                << "QLabel" << QRect(8, 72, -1, -1) << "Pelmira para RX30 V-1.1"
                                << true << app::kRed << 0;
        QTest::newRow("BClose") << "BClose"
                                << "Draw3D1"
                                << "close" << QRect(256, 32, 89, 25) << "&Salir" << false << none
                                << 3;
        QTest::newRow("Button1") << "Button1"
                                 << "Draw3D1"
                                 << "QPushButton" << QRect(48, 40, 75, 25) << "F1 Ayuda" << false
                                 << none << 1;
        // The caption column is not used for this kind; the list exists but must stay hidden.
        QTest::newRow("ListBoxPlanti")
            << "ListBoxPlanti"
            << "Draw3D1"
            << "QListWidget" << QRect(576, 4, 49, 29) << "" << true << app::kBlue << 0;
    }

    void controls() {
        QFETCH(QString, name);
        QFETCH(QString, panel);
        QFETCH(QString, kind);
        QFETCH(QRect, place);
        QFETCH(QString, caption);
        QFETCH(bool, bold);
        QFETCH(QColor, color);
        QFETCH(int, helpContext);

        // The form is shown so that each control's isVisible reflects the layout rather than
        // reading false for all of them.
        TMForm form;
        form.show();
        auto* w = form.findChild<QWidget*>(name);
        QVERIFY(w);
        QCOMPARE(w->parentWidget()->objectName(), panel);
        // The top left corner is always compared; width and height only when the row gives them as
        // zero or more.
        QCOMPARE(w->pos(), place.topLeft());
        if (place.width() >= 0)
            QCOMPARE(w->width(), place.width());
        if (place.height() >= 0)
            QCOMPARE(w->height(), place.height());
        QCOMPARE(w->font().bold(), bold);
        // An invalid colour in the row skips the check, leaving the palette unchecked.
        if (color.isValid())
            QCOMPARE(w->palette().color(QPalette::WindowText), color);
        QCOMPARE(w->property(app::kHelpContextProperty).toInt(), helpContext);

        // Confirm and close buttons must carry their kind as a string property and an icon beside
        // the caption.
        if (kind == "confirm" || kind == "close") {
            auto* b = qobject_cast<QPushButton*>(w);
            QVERIFY(b);
            QCOMPARE(b->property(app::kButtonKindProperty).toString(), kind);
            QVERIFY(!b->icon().isNull());
            QCOMPARE(b->text(), caption);
        } else if (kind == "QLabel") {
            auto* l = qobject_cast<QLabel*>(w);
            QVERIFY(l);
            QCOMPARE(l->text(), caption);
            // Only for labels sized to their caption: the width may exceed the hint but never cut
            // the text.
            if (place.width() < 0)
                QVERIFY(l->width() >= l->sizeHint().width()); // the whole caption shows
        } else if (kind == "QComboBox") {
            auto* c = qobject_cast<QComboBox*>(w);
            QVERIFY(c);
            // Editable, so a language can be typed; languageThroughTheChooser relies on
            // setEditText.
            QVERIFY(c->isEditable());
            QCOMPARE(c->currentText(), caption);
            // Exactly two entries, in this order.
            QCOMPARE(c->count(), 2);
            QCOMPARE(c->itemText(0), QString::fromUtf8("VALENCIÁ"));
            QCOMPARE(c->itemText(1), QString("CASTELLANO"));
        } else if (kind == "QPushButton") {
            auto* b = qobject_cast<QPushButton*>(w);
            QVERIFY(b);
            QCOMPARE(b->text(), caption);
        } else if (kind == "QListWidget") {
            QVERIFY(qobject_cast<QListWidget*>(w));
            // The list is created on the bottom panel but kept hidden even after show.
            QVERIFY(!w->isVisible());
        }
        // Every other control must be visible once the form is shown.
        if (kind != "QListWidget")
            QVERIFY(w->isVisible());
        // Labels with a fixed place are word-wrapped headings.
        if (name == "Label3" || name == "Label4") {
            // The headings use 12-point Arial, unlike the form's 8-point MS Sans Serif.
            QCOMPARE(w->font().pointSize(), 12);
            QCOMPARE(w->font().families().value(0), QString("Arial"));
            QVERIFY(static_cast<QLabel*>(w)->wordWrap());
        }
    }

    // Only exactly two parameters whose second is accepted count as launch parameters: zero, one
    // and three parameters all give a count of 0 and the stand-alone layout.
    void startModes_data() {
        QTest::addColumn<QStringList>("params");
        QTest::addColumn<int>("launchParamCount");
        QTest::addColumn<bool>("exportShown");
        QTest::addColumn<bool>("importShown");
        QTest::addColumn<bool>("bottomCovered");
        QTest::addColumn<QString>("error");
        QTest::newRow("no parameters") << QStringList{} << 0 << true << true << false << "";
        QTest::newRow("one parameter")
            << QStringList{"exportar"} << 0 << true << true << false << "";
        QTest::newRow("three parameters")
            << QStringList{"exportar", "1A", "2"} << 0 << true << true << false << "";
        // The keyword is matched without regard to case: "EXPORTAR" hides the import panel and
        // lets the export panel fill the window.
        QTest::newRow("EXPORTAR") << QStringList{"EXPORTAR", "1A"} << 2 << true << false << true
                                  << "";
        QTest::newRow("importar") << QStringList{"importar", "1A"} << 2 << false << true << true
                                  << "";
        // A keyword that is neither run still counts 2 and makes the form embedded, but both
        // panels keep their stand-alone places.
        QTest::newRow("unknown keyword")
            << QStringList{"transformar", "1A"} << 2 << true << true << false << "";
        // The second parameter is rejected: the error quotes it with a $ in front, and the count
        // falls back to 0, so the form starts stand-alone.
        QTest::newRow("0x prefix") << QStringList{"exportar", "0x1A"} << 0 << true << true << false
                                   << QString::fromUtf8("'$0x1A' no es un valor entero válido.");
    }

    void startModes() {
        QFETCH(QStringList, params);
        QFETCH(int, launchParamCount);
        QFETCH(bool, exportShown);
        QFETCH(bool, importShown);
        QFETCH(bool, bottomCovered);
        QFETCH(QString, error);

        Fixture fx;
        auto form = fx.form(params);
        QCOMPARE(form->launchParamCount(), launchParamCount);
        // Embedded exactly when two launch parameters were counted.
        QCOMPARE(form->state().embedded, launchParamCount == 2);
        auto* exp = child<QWidget>(*form, "Draw3D2");
        auto* imp = child<QWidget>(*form, "Draw3D3");
        QCOMPARE(exp->isVisible(), exportShown);
        QCOMPARE(imp->isVisible(), importShown);
        if (bottomCovered) {
            // The panel that stays shown must take the form's whole client area.
            QWidget* filling = exportShown ? exp : imp;
            QCOMPARE(filling->geometry(), form->rect());
            // The run's heading and button show; the bottom panel's controls are covered.
            QCOMPARE(form->childAt(BottomPoint), filling);
        } else {
            QCOMPARE(exp->geometry(), QRect(0, 0, 315, 169));
            QCOMPARE(imp->geometry(), QRect(316, 0, 317, 169));
            // Not covered, the deepest widget at the point is Button1 itself rather than its
            // panel.
            QCOMPARE(form->childAt(BottomPoint)->objectName(), QString("Button1"));
        }
        // Either no error at all or exactly the one the row names.
        QCOMPARE(fx.errors.texts, error.isEmpty() ? QStringList{} : QStringList{error});

        // Closing the form is what writes the file in embedded mode, so it must come before the
        // checks below.
        form->close();
        // Only embedded mode writes the handshake file.
        QCOMPARE(std::filesystem::exists(fx.ini), launchParamCount == 2);
        // Closed without a run, the stored value is 0; the line ends are CRLF and compared byte
        // for byte.
        if (launchParamCount == 2)
            QCOMPARE(testing::readFile(fx.ini),
                     std::string("[Transformadores]\r\nTransformado=0\r\n"));
    }

    // Stand-alone: the window stays open with both buttons enabled after the missing file, and
    // both buttons are disabled after a completed run.
    void standAloneOutcomes() {
        // One form goes through three runs in turn: the state after each click carries into the
        // next.
        Fixture fx;
        auto form = fx.form({});
        auto* bExp = child<QPushButton>(*form, "BExportar");
        auto* bImp = child<QPushButton>(*form, "BImportar");

        // Cancelled file dialog: one message, the result stays 0 and both buttons stay usable for
        // another try.
        fx.ui.file = std::nullopt;
        QTest::mouseClick(bExp, Qt::LeftButton);
        QCOMPARE(fx.ui.messages, std::vector<std::string>{"No existe archivo"});
        QCOMPARE(form->transferResult(), 0);
        QVERIFY(form->isVisible());
        QVERIFY(bExp->isEnabled() && bImp->isEnabled());

        fx.ui.messages.clear();
        // Only the last message is checked, so the import may show others before it.
        QTest::mouseClick(bImp, Qt::LeftButton);
        QCOMPARE(fx.ui.messages.back(), std::string("No existe archivo XML o Solución."));
        QVERIFY(bExp->isEnabled() && bImp->isEnabled());

        fx.ui.messages.clear();
        // With the school file the export completes: result 1, both run buttons disabled, the
        // window still open and the chooser shown exactly once.
        fx.ui.file = kSchool;
        QTest::mouseClick(bExp, Qt::LeftButton);
        QVERIFY2(fx.errors.texts.isEmpty(), qPrintable(fx.errors.texts.join('\n')));
        QCOMPARE(fx.ui.messages.back(), std::string("Proceso finalizado"));
        QCOMPARE(form->transferResult(), 1);
        QVERIFY(!bExp->isEnabled() && !bImp->isEnabled());
        QVERIFY(form->isVisible());
        QCOMPARE(fx.ui.chooserShown, 1);
        // The chooser's period list went into the hidden list.
        auto* list = child<QListWidget>(*form, "ListBoxPlanti");
        // The hidden list holds one item per entry of the state's period list; the first item's
        // text, leading space included, is compared exactly.
        QCOMPARE(list->count(), int(form->state().periodList.size()));
        QVERIFY(list->count() > 0);
        QCOMPARE(list->item(0)->text(), QString(" 1 de 08:00 a 08:55"));

        // Closing stand-alone hides the form and never writes the ini file, even after a completed
        // run.
        QTest::mouseClick(child<QPushButton>(*form, "BClose"), Qt::LeftButton);
        QVERIFY(!form->isVisible());
        QVERIFY(!std::filesystem::exists(fx.ini));
    }

    // The language typed in the main window reaches the run, and what the chooser hands back
    // shows in the main window.
    void languageThroughTheChooser() {
        // The combo box's text goes to the chooser, and the chooser's text comes back to the combo
        // box.
        Fixture fx;
        auto form = fx.form({});
        auto* lang = child<QComboBox>(*form, "ComboBoxValCast");
        // Works because the combo box is editable; the typed text need not be one of its items.
        lang->setEditText("CASTELLANO");
        fx.ui.file = kSchool;
        std::string seen;
        // Called while the chooser is shown: it records the language text it was handed and
        // replaces it with the Valencian value.
        fx.ui.chooser = [&](itaca::TemplateChooser& c) {
            seen = c.languageText();
            c.setLanguageText(std::string(text::kValencian));
        };
        QTest::mouseClick(child<QPushButton>(*form, "BExportar"), Qt::LeftButton);
        QCOMPARE(seen, std::string("CASTELLANO"));
        // After the run the combo box shows the chooser's value, compared here as "VALENCIÁ".
        QCOMPARE(lang->currentText(), QString::fromUtf8("VALENCIÁ"));
    }

    // The stored value is 1 after a completed run, -1 when the input file was not given and 0 when
    // the run reported an error and the window was closed by hand.
    void embeddedOutcomes_data() {
        QTest::addColumn<QString>("run");
        QTest::addColumn<bool>("fileGiven");
        QTest::addColumn<bool>("workFolderMissing");
        QTest::addColumn<bool>("closesItself");
        QTest::addColumn<QString>("ini");
        QTest::newRow("export completed") << "exportar" << true << false << true << "1";
        QTest::newRow("export input missing") << "exportar" << false << false << true << "-1";
        // The error comes from a work folder that does not exist; the form stays open until
        // closed.
        QTest::newRow("export error, then closed") << "exportar" << true << true << false << "0";
        QTest::newRow("unknown keyword: a completed run still closes")
            << "transformar" << true << false << true << "1";
        QTest::newRow("import input missing") << "importar" << false << false << true << "-1";
        // The error comes from the empty SOLUC.DBF written below, even though the input file is
        // given.
        QTest::newRow("import error, then closed") << "importar" << true << false << false << "0";
    }

    void embeddedOutcomes() {
        QFETCH(QString, run);
        QFETCH(bool, fileGiven);
        QFETCH(bool, workFolderMissing);
        QFETCH(bool, closesItself);
        QFETCH(QString, ini);

        Fixture fx;
        auto form = fx.form({run, "1A"});
        // Replaces the fixture's work folder after construction with a path that was never
        // created.
        if (workFolderMissing)
            form->setWorkFolder(worktables::WorkFolder(fx.dir / "missing"));
        if (run == "importar") {
            // An import needs SOLUC.DBF; an empty one is not a dBase table.
            fx.ui.file = kSchool;
            // The temporary stream is closed at the end of the statement, so the empty file exists
            // before the click.
            std::ofstream(fx.work / "SOLUC.DBF") << "";
        }
        if (fileGiven)
            fx.ui.file = kSchool;
        else
            fx.ui.file = std::nullopt;
        const char* button = run == "importar" ? "BImportar" : "BExportar";
        QTest::mouseClick(child<QPushButton>(*form, button), Qt::LeftButton);

        // A form that closes itself has recorded no error; one that stays open has recorded at
        // least one.
        QCOMPARE(!form->isVisible(), closesItself);
        QCOMPARE(fx.errors.texts.isEmpty(), closesItself);
        if (!closesItself) {
            // While the form stays open after an error, nothing has been written yet and the run
            // button is usable again.
            QVERIFY(!std::filesystem::exists(fx.ini));
            QVERIFY(child<QPushButton>(*form, button)->isEnabled());
            form->close(); // Horvex closes the window
        }
        // Every row ends with the file holding its value; for the error rows it was written by the
        // close above.
        QCOMPARE(testing::readFile(fx.ini),
                 "[Transformadores]\r\nTransformado=" + ini.toStdString() + "\r\n");
    }

    // Embedded mode with an ini path whose folder does not exist: the write fails, yet the form
    // still closes.
    void unwritableIni() {
        Fixture fx;
        auto form = fx.form({"exportar", "1A"});
        const auto ini = fx.dir / "no-folder" / "Horvex.ini";
        // Replaces the fixture's path after construction; the failure is reported as "Unable to
        // write to <path>." with the full path.
        form->setIniPath(ini);
        fx.ui.file = std::nullopt;
        QTest::mouseClick(child<QPushButton>(*form, "BExportar"), Qt::LeftButton);
        QVERIFY(!form->isVisible()); // closes all the same
        QCOMPARE(fx.errors.texts,
                 QStringList{QString::fromStdString("Unable to write to " + ini.string() + ".")});
    }

    // Without Options the ini file is taken from the folder of the running program.
    void iniBesideTheProgramByDefault() {
        // Catches anything the default form reports; its contents are not checked here.
        testing::RecordedErrors errors;
        TMForm form;
        QCOMPARE(QString::fromStdString(form.iniPath().string()),
                 QCoreApplication::applicationDirPath() + "/Horvex.ini");
    }

    // Button1 opens the help window; F1 then follows the focused control's help context.
    void helpButtonAndF1() {
        Fixture fx;
        auto form = fx.form({});
        app::HelpSystem::instance().setHelpFile(APP_TEST_CHM);
        // Button1 sets the help file "ITACA.chm" again: beside the test program, built there.
        QTest::mouseClick(child<QPushButton>(*form, "Button1"), Qt::LeftButton);
        QVERIFY2(fx.errors.texts.isEmpty(), qPrintable(fx.errors.texts.join('\n')));
        app::HelpWindow* help = app::HelpSystem::instance().window();
        QVERIFY(help && help->isVisible());
        // The topic the test help file shows for Button1's request.
        QCOMPARE(help->browser()->currentTopic(), std::string("/indice.html"));
        help->grab().save("help-window.png"); // for a look at it, in the test's folder

        // F1 on a run button: its help context 3.
        auto* bExp = child<QPushButton>(*form, "BExportar");
        // The form is activated and the run button focused before F1 is sent.
        form->activateWindow();
        bExp->setFocus();
        QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
        // The key goes to the form, yet the topic follows the focused button's context 3 rather
        // than the form's 1.
        QApplication::sendEvent(form.get(), &f1);
        QCOMPARE(help->browser()->currentTopic(), std::string("/botones.html"));
        form->close();
        // This class has no cleanup slot, so the shared help window is closed here by hand.
        app::HelpSystem::instance().closeWindow();
    }

private:
    // Embedded with a run keyword, the covered bottom panel's buttons are out of the tab
    // order and their shortcuts are off: Alt+S ("&Salir") closes the window stand-alone only.
    void coveredControls_data() {
        // Stand-alone the bottom panel is uncovered; embedded with either run keyword it is
        // covered.
        QTest::addColumn<QStringList>("params");
        QTest::addColumn<bool>("covered");
        QTest::newRow("stand-alone") << QStringList{} << false;
        QTest::newRow("exportar") << QStringList{"exportar", "1A"} << true;
        QTest::newRow("importar") << QStringList{"importar", "1A"} << true;
    }

    void coveredControls() {
        QFETCH(QStringList, params);
        QFETCH(bool, covered);
        Fixture fx;
        auto form = fx.form(params);
        // Makes the form the active window, so Alt+S below can match a shortcut of one of its
        // buttons.
        QApplication::setActiveWindow(form.get());
        auto* close = child<QPushButton>(*form, "BClose");
        auto* help = child<QPushButton>(*form, "Button1");

        QStringList tabOrder;
        QWidget* w = form.get();
        // The focus chain wraps around, so forty steps may visit a widget more than once; the
        // contains checks below are unaffected by repeats.
        for (int i = 0; i < 40; ++i) {
            w = w->nextInFocusChain();
            // Counted only if the widget can take focus by Tab in its current state: visible
            // within the form, enabled and with a Tab focus policy.
            if (w->isVisibleTo(form.get()) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus))
                tabOrder << w->objectName();
        }
        QCOMPARE(tabOrder.contains("BClose"), !covered);
        QCOMPARE(tabOrder.contains("Button1"), !covered);
        QCOMPARE(close->isVisibleTo(form.get()), !covered);
        QCOMPARE(help->isVisibleTo(form.get()), !covered);

        // Alt+S matches the "&Salir" caption; only an uncovered close button may act on it.
        QTest::keyClick(form.get(), Qt::Key_S, Qt::AltModifier);
        // The form stays visible exactly when the bottom panel is covered.
        QCOMPARE(form->isVisible(), covered);
    }

    // In form coordinates: the bottom panel starts at y 168 and Button1 sits at 48,40 on it, 75 x
    // 25, so it spans x 48 to 122 and y 208 to 232, and 60,220 falls inside.
    static constexpr QPoint BottomPoint{60, 220}; // over Button1 on the bottom panel
};

// Creates the QApplication the widgets need and runs the test functions in declaration order.
QTEST_MAIN(TstMainForm)
#include "tst_mainform.moc"
