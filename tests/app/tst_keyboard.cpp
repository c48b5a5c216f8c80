// Keyboard use, names for screen readers and places on the screen: Enter presses the focused
// button in every window, a focused button shows a clear frame, the help closes with Escape and
// Ctrl+W, the controls carry their accessible names, and windows are fitted into the screen's
// available area.

#include "app/FormKit.h"
#include "app/Help.h"
#include "app/HelpWindow.h"
#include "app/KeyboardKit.h"
#include "app/MainForm.h"
#include "app/ReportWindow.h"
#include "app/ScreenFit.h"
#include "app_test_support.h"
#include "support/temp_dir.h"

#include <QAccessible>
#include <QComboBox>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace pelmira;

Q_DECLARE_METATYPE(QMargins)

namespace {

// Answers the save dialog with "cancelled", counting the questions.
class CountingPicker : public app::ReportFilePicker {
public:
    int asked = 0;
    std::optional<app::ReportFileChoice> pickReportFile(QWidget*,
                                                        const std::filesystem::path&) override {
        ++asked;
        return std::nullopt;
    }
};

QString accessibleText(QWidget* w, QAccessible::Text which) {
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
    return iface ? iface->text(which) : QString();
}

// The text of the label that labels `w` for assistive technology.
QString labelOf(QWidget* w) {
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
    if (!iface)
        return {};
    const auto labels = iface->relations(QAccessible::Label);
    return labels.isEmpty() ? QString() : labels.first().first->text(QAccessible::Name);
}

// The names of the objects of role `role` under `iface`, in the order a screen reader walks them.
void namesInReadingOrder(QAccessibleInterface* iface, QAccessible::Role role, QStringList& out) {
    if (iface->role() == role)
        out.push_back(iface->text(QAccessible::Name));
    if (iface->role() == QAccessible::Tree)
        return; // not into the items
    for (int i = 0; i < iface->childCount(); ++i)
        if (QAccessibleInterface* child = iface->child(i))
            namesInReadingOrder(child, role, out);
}

bool showActive(QWidget& w) {
    w.show();
    w.activateWindow();
    return QTest::qWaitForWindowActive(&w);
}

// How many pixels of `image` have the colour `c`.
int pixelsOf(const QImage& image, QColor c) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += image.pixelColor(x, y).rgb() == c.rgb();
    return n;
}

} // namespace

class TstKeyboard : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { app::useKeyboardKit(); }
    void cleanup() { app::HelpSystem::instance().closeWindow(); }

    void fitted_data() {
        QTest::addColumn<QRect>("client");
        QTest::addColumn<QMargins>("frame");
        QTest::addColumn<QRect>("available");
        QTest::addColumn<bool>("resizable");
        QTest::addColumn<QSize>("minimum");
        QTest::addColumn<QRect>("expected");
        const QRect fullHd2x(0, 0, 960, 540); // 1920 x 1080 at 200 %
        const QMargins none;
        const QMargins framed(4, 24, 4, 4);
        QTest::newRow("fits where it is stored: stays")
            << QRect(194, 167, 632, 266) << framed << fullHd2x << false << QSize()
            << QRect(194, 167, 632, 266);
        QTest::newRow("the chooser at 200 %: moved up, not shrunk")
            << QRect(444, 334, 369, 265) << none << fullHd2x << true << QSize()
            << QRect(444, 275, 369, 265);
        QTest::newRow("the frame counts: its lower edge inside too")
            << QRect(444, 334, 369, 265) << framed << fullHd2x << true << QSize()
            << QRect(444, 271, 369, 265);
        QTest::newRow("the report at 200 %: shrunk to the height, frame and all")
            << QRect(70, 0, 820, 560) << framed << fullHd2x << true << QSize()
            << QRect(70, 24, 820, 512);
        QTest::newRow("shrunk no further than its minimum")
            << QRect(0, 0, 1200, 600) << none << fullHd2x << true << QSize(1000, 300)
            << QRect(0, 0, 1000, 540);
        QTest::newRow("too large and fixed: its caption stays reachable")
            << QRect(300, 300, 1000, 600) << framed << fullHd2x << false << QSize()
            << QRect(4, 24, 1000, 600);
        QTest::newRow("left and above the screen: moved in")
            << QRect(-50, -10, 300, 200) << framed << fullHd2x << false << QSize()
            << QRect(4, 24, 300, 200);
        QTest::newRow("past the right edge: moved left")
            << QRect(900, 100, 300, 200) << none << fullHd2x << false << QSize()
            << QRect(660, 100, 300, 200);
        QTest::newRow("a panel above the available area")
            << QRect(100, 0, 300, 200) << none << QRect(0, 32, 960, 508) << false << QSize()
            << QRect(100, 32, 300, 200);
        QTest::newRow("on a second screen, fitting: stays")
            << QRect(2000, 100, 300, 200) << none << QRect(1920, 0, 1280, 1024) << false << QSize()
            << QRect(2000, 100, 300, 200);
    }

    void fitted() {
        QFETCH(QRect, client);
        QFETCH(QMargins, frame);
        QFETCH(QRect, available);
        QFETCH(bool, resizable);
        QFETCH(QSize, minimum);
        QFETCH(QRect, expected);
        QCOMPARE(app::fittedClientRect(client, frame, available, resizable, minimum), expected);
    }

    // A window that does not fit its screen is brought inside it when shown.
    void shownWindowFitsTheScreen() {
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        QWidget w;
        w.resize(300, 200);
        w.move(screen.right() - 100, screen.bottom() - 50);
        app::keepOnScreen(&w);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QVERIFY2(screen.contains(w.frameGeometry()), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                                    .arg(w.x())
                                                                    .arg(w.y())
                                                                    .arg(w.width())
                                                                    .arg(w.height())));
    }

    void enterPressesTheFocusedButton_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<bool>("inDialog");
        QTest::newRow("Return, plain window")
            << int(Qt::Key_Return) << Qt::KeyboardModifiers() << false;
        QTest::newRow("keypad Enter, plain window")
            << int(Qt::Key_Enter) << Qt::KeyboardModifiers(Qt::KeypadModifier) << false;
        // In a dialog the focused button wins over the default one, even one that is no
        // automatic default (the report's "Ayuda" and "Guardar…").
        QTest::newRow("Return, dialog") << int(Qt::Key_Return) << Qt::KeyboardModifiers() << true;
        QTest::newRow("keypad Enter, dialog")
            << int(Qt::Key_Enter) << Qt::KeyboardModifiers(Qt::KeypadModifier) << true;
    }

    void enterPressesTheFocusedButton() {
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(bool, inDialog);
        std::unique_ptr<QWidget> window =
            inDialog ? std::make_unique<QDialog>() : std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        auto* first = new QPushButton("Uno", window.get());
        auto* second = new QPushButton("Dos", window.get());
        layout->addWidget(first);
        layout->addWidget(second);
        if (inDialog) {
            first->setDefault(true);
            second->setAutoDefault(false);
        }
        int firstClicks = 0, secondClicks = 0;
        connect(first, &QPushButton::clicked, [&] { ++firstClicks; });
        connect(second, &QPushButton::clicked, [&] { ++secondClicks; });
        QVERIFY(showActive(*window));
        second->setFocus();
        QTest::keyClick(second, Qt::Key(key), modifiers);
        QCOMPARE(secondClicks, 1);
        QCOMPARE(firstClicks, 0);
        // A disabled button takes nothing, and Ctrl+Enter is not Enter.
        QTest::keyClick(second, Qt::Key(key), modifiers | Qt::ControlModifier);
        QCOMPARE(secondClicks, 1);
    }

    // Where the focus is on no button, Enter still presses the dialog's default button.
    void enterElsewherePressesTheDefault() {
        QDialog dialog;
        auto* layout = new QVBoxLayout(&dialog);
        auto* edit = new QLineEdit(&dialog);
        auto* ok = new QPushButton("Aceptar", &dialog);
        layout->addWidget(edit);
        layout->addWidget(ok);
        ok->setDefault(true);
        int clicks = 0;
        connect(ok, &QPushButton::clicked, [&] { ++clicks; });
        QVERIFY(showActive(dialog));
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_Return);
        QCOMPARE(clicks, 1);
    }

    // The focused button shows a frame of the highlight colour; the others do not.
    void focusFrame() {
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* plain = new QPushButton("Uno", &window);
        auto* confirm = app::makeConfirmButton(&window, "B", "Aceptar", QRect(0, 0, 89, 25));
        layout->addWidget(plain);
        layout->addWidget(confirm);
        QVERIFY(showActive(window));
        const QColor highlight = window.palette().color(QPalette::Active, QPalette::Highlight);
        for (QPushButton* focused : {plain, confirm}) {
            focused->setFocus();
            QTRY_VERIFY(focused->hasFocus());
            QPushButton* other = focused == plain ? confirm : plain;
            const int inFocused = pixelsOf(focused->grab().toImage(), highlight);
            QVERIFY2(inFocused >= 2 * (focused->width() + focused->height()),
                     qPrintable(QString::number(inFocused)));
            QCOMPARE(pixelsOf(other->grab().toImage(), highlight), 0);
        }
    }

    void helpClosesWithKeys_data() {
        QTest::addColumn<QKeySequence>("keys");
        QTest::newRow("Escape") << QKeySequence(Qt::Key_Escape);
        QTest::newRow("Ctrl+W") << QKeySequence(Qt::CTRL | Qt::Key_W);
    }

    void helpClosesWithKeys() {
        QFETCH(QKeySequence, keys);
        app::HelpSystem& help = app::HelpSystem::instance();
        help.setHelpFile(APP_TEST_CHM);
        help.showContents();
        QPointer<app::HelpWindow> window = help.window();
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowActive(window));
        // Wherever the focus is: the contents or the page.
        window->browser()->setFocus();
        QTest::keySequence(window.data(), keys);
        QTRY_VERIFY(!window || !window->isVisible());
    }

    // The run buttons are told apart by their names, the combo box is named by its label, and
    // Tab then Enter starts the export.
    void mainWindowByKeyboard() {
        testing::TempDir dir;
        testing::ScriptedInteraction ui; // the file dialog cancelled: "No existe archivo"
        app::TMForm::Options options;
        options.iniPath = dir.path() / "Horvex.ini";
        options.workFolder = worktables::WorkFolder(dir.path());
        options.interactionFactory = testing::forwardTo<app::TMForm>(ui);
        app::TMForm form(options);
        auto* exportButton = form.findChild<QPushButton*>("BExportar");
        auto* importButton = form.findChild<QPushButton*>("BImportar");
        auto* language = form.findChild<QComboBox*>("ComboBoxValCast");
        QCOMPARE(accessibleText(exportButton, QAccessible::Name),
                 QString("Aceptar: exportar desde ITACA hacia Horvex"));
        QCOMPARE(accessibleText(importButton, QAccessible::Name),
                 QString("Aceptar: importar desde Horvex hacia ITACA"));
        QVERIFY(!accessibleText(exportButton, QAccessible::Description).isEmpty());
        // Named by its label: on Windows by its accessible name, on Linux (where a combo box is
        // read by its value) through the label it is labelled by.
        QCOMPARE(language->accessibleName(), QString("Recoger Textos en"));
        QCOMPARE(labelOf(language), QString("Recoger Textos en:"));
        QCOMPARE(exportButton->text(), QString("Aceptar"));
        QCOMPARE(importButton->text(), QString("Aceptar"));

        QVERIFY(showActive(form));
        QTRY_COMPARE(QApplication::focusWidget(), language);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), exportButton);
        QTest::keyClick(exportButton, Qt::Key_Return);
        QCOMPARE(ui.messages, std::vector<std::string>{"No existe archivo"});
        QTest::keyClick(exportButton, Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(ui.messages.size(), std::size_t(2));
    }

    // The report window: its trees named as their headings, no header named by a number,
    // and Enter on "Guardar…" saves rather than closes.
    void reportWindow() {
        run::RunReport report;
        CountingPicker picker;
        app::TInforme window(report, run::buildReportModel(report, run::ReportRun::Export, {}),
                             picker, {});
        for (const char* name : {"TreeResumen", "TreeDetalle"}) {
            auto* tree = window.findChild<QTreeWidget*>(name);
            QVERIFY(!accessibleText(tree, QAccessible::Name).isEmpty());
            QCOMPARE(tree->headerItem()->text(0), accessibleText(tree, QAccessible::Name));
        }
        QCOMPARE(accessibleText(window.summaryTree(), QAccessible::Name), QString("Resumen"));
        QCOMPARE(accessibleText(window.detailTree(), QAccessible::Name),
                 QString("Detalle por paso"));
        QVERIFY(showActive(window));
        // Read in the order of the screen: the summary above the details, then the buttons.
        QStringList trees, buttons;
        namesInReadingOrder(QAccessible::queryAccessibleInterface(&window), QAccessible::Tree,
                            trees);
        namesInReadingOrder(QAccessible::queryAccessibleInterface(&window), QAccessible::PushButton,
                            buttons);
        QCOMPARE(trees, (QStringList{"Resumen", "Detalle por paso"}));
        QCOMPARE(buttons, (QStringList{"Ayuda", QString::fromUtf8("Guardar…"), "Cerrar"}));
        auto* save = window.findChild<QPushButton*>("BGuardar");
        save->setFocus();
        QTest::keyClick(save, Qt::Key_Return);
        QCOMPARE(picker.asked, 1);
        QVERIFY(window.isVisible());
        QTest::keyClick(save, Qt::Key_Escape);
        QVERIFY(!window.isVisible());
    }
};

QTEST_MAIN(TstKeyboard)
#include "tst_keyboard.moc"
