// The real dialogs of a run: Qt's own file dialog, the confirmation box, the message box, the
// error box and the hourglass.

#include "app/ErrorBox.h"
#include "app/QtInteraction.h"
#include "app_test_support.h"
#include "platform/path_text.h"
#include "support/temp_dir.h"

#include <QFileDialog>
#include <QLineEdit>
#include <QTest>

using namespace pelmira;
using Question = run::Interaction::Question;

class TstQtInteraction : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Checks the dialog pickXmlFile shows: its title, its one filter, its default suffix and that
    // it is Qt's own dialog rather than the native one. The name is typed as "centro" with no
    // extension, and the result must be the written centro.xml, so the "xml" suffix has to be
    // added. A second call that is rejected must give an empty optional.
    void fileDialog() {
        testing::TempDir dir;
        const auto xml = dir.write("centro.xml", "<centro/>");
        app::QtInteraction ui(nullptr);
        QString title, filter, suffix;
        bool native = true;
        testing::whenModal([&](QWidget* w) {
            auto* dialog = qobject_cast<QFileDialog*>(w);
            // A modal widget that is not a file dialog is closed, so pickXmlFile returns and the
            // comparisons below report the mismatch.
            if (!dialog) {
                w->close();
                return;
            }
            title = dialog->windowTitle();
            filter = dialog->nameFilters().join('|');
            suffix = dialog->defaultSuffix();
            // The "fileNameEdit" line edit used below exists only in Qt's widget-based dialog, so
            // the test also needs DontUseNativeDialog to be set.
            native = !dialog->testOption(QFileDialog::DontUseNativeDialog);
            // The name typed without extension: the default one is added.
            dialog->setDirectory(QString::fromStdString(dir.path().string()));
            dialog->findChild<QLineEdit*>("fileNameEdit")->setText("centro");
            // Calling the accept slot by name takes the typed name as pressing the accept button
            // would.
            QMetaObject::invokeMethod(dialog, "accept");
        });
        const auto picked = ui.pickXmlFile();
        QCOMPARE(title, QString("Archivo XML"));
        QCOMPARE(filter, QString("*.xml"));
        QCOMPARE(suffix, QString("xml"));
        QVERIFY(!native);
        QVERIFY(picked);
        // Both sides are made canonical, so two spellings of the same temporary path still compare
        // equal.
        QCOMPARE(std::filesystem::canonical(*picked), std::filesystem::canonical(xml));

        // Cancelled.
        testing::whenModal([](QWidget* w) { static_cast<QDialog*>(w)->reject(); });
        QVERIFY(!ui.pickXmlFile());
    }

    // A file of a Spanish school, "año/horario Ñ.xml": picked by its name in the dialog, it is
    // the file itself, and the next dialog starts at it.
    void fileDialogAccentedName() {
        testing::TempDir dir;
        // The file sits in a subfolder whose name has a non-ASCII letter, so the path is encoded
        // on the way in and on the way out.
        const auto xml = dir.write("año/horario Ñ.xml", "<centro/>");
        app::QtInteraction ui(nullptr);
        testing::whenModal([&](QWidget* w) {
            auto* dialog = qobject_cast<QFileDialog*>(w);
            QVERIFY(dialog);
            // fromStdString reads UTF-8, so the folder "año" is found only if pathText gives UTF-8
            // text.
            dialog->setDirectory(QString::fromStdString(platform::pathText(dir / "año")));
            dialog->findChild<QLineEdit*>("fileNameEdit")->setText(QStringLiteral("horario Ñ.xml"));
            QMetaObject::invokeMethod(dialog, "accept");
        });
        const auto picked = ui.pickXmlFile();
        QVERIFY(picked);
        // equivalent compares files rather than spellings; the filename check below then requires
        // the "Ñ" to come back unchanged as text.
        QVERIFY(std::filesystem::equivalent(*picked, xml));
        QCOMPARE(platform::pathText(picked->filename()), std::string("horario Ñ.xml"));

        // The second dialog is accepted without typing anything. What it had selected when it
        // opened must be the first pick's full path, and accepting must return that file again.
        // value(0) gives an empty string if nothing is selected.
        QString selected;
        testing::whenModal([&](QWidget* w) {
            auto* dialog = qobject_cast<QFileDialog*>(w);
            QVERIFY(dialog);
            selected = dialog->selectedFiles().value(0);
            QMetaObject::invokeMethod(dialog, "accept");
        });
        const auto again = ui.pickXmlFile();
        QCOMPARE(selected, QString::fromStdString(platform::pathText(xml)));
        QVERIFY(again && std::filesystem::equivalent(*again, xml));
    }

    void question_data() {
        // Button texts keep the "&" that marks their mnemonic. Escape must answer No, and Enter
        // the default button, Si.
        QTest::addColumn<QString>("press"); // a button text, "Escape" or "Enter"
        QTest::addColumn<bool>("answer");
        QTest::newRow("Si") << "&Si" << true;
        QTest::newRow("No") << "&No" << false;
        QTest::newRow("Escape answers No") << "Escape" << false;
        QTest::newRow("Enter takes the default, Si") << "Enter" << true;
    }

    void question() {
        QFETCH(QString, press);
        QFETCH(bool, answer);
        app::QtInteraction ui(nullptr);
        QString title, text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QStringList buttons;
        testing::whenModal([&](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            title = box->windowTitle();
            text = box->text();
            icon = box->icon();
            for (QAbstractButton* b : box->buttons())
                buttons << b->text();
            if (press == "Escape")
                QTest::keyClick(box, Qt::Key_Escape);
            else if (press == "Enter")
                QTest::keyClick(box, Qt::Key_Return);
            else
                testing::boxButton(box, press)->click();
        });
        // The question text has a "\r\n" line break, and the box is expected to show "\n" alone,
        // so ask turns CRLF into LF.
        const bool got = ui.ask(Question::PruneUnused, "Primera\r\nSegunda");
        QCOMPARE(title, QString::fromUtf8("Confirmación"));
        QCOMPARE(text, QString("Primera\nSegunda"));
        QCOMPARE(icon, QMessageBox::Question);
        // Exactly two buttons, Si and No, with no Cancel.
        QCOMPARE(buttons.size(), 2);
        QVERIFY(buttons.contains("&Si") && buttons.contains("&No"));
        QCOMPARE(got, answer);
    }

    // Closing the box answers neither Si nor No: each step goes on with its own work, so the
    // group-timetable question fits the rows (as No would) and pruning prunes (as Si would).
    void closedQuestion_data() {
        QTest::addColumn<int>("which");
        QTest::addColumn<bool>("answer");
        QTest::newRow("all templates: closing goes on as No")
            << int(Question::AllTemplates) << false;
        QTest::newRow("prune: closing goes on as Si") << int(Question::PruneUnused) << true;
    }

    // Closing the window is neither button. Each row gives the answer expected for its kind of
    // question: No for AllTemplates and Si for PruneUnused.
    void closedQuestion() {
        QFETCH(int, which);
        QFETCH(bool, answer);
        app::QtInteraction ui(nullptr);
        testing::whenModal([](QWidget* w) { w->close(); });
        QCOMPARE(ui.ask(Question(which), "Pregunta"), answer);
    }

    // A plain message must have the application name as its title and a single "Aceptar" button,
    // which is clicked so message returns.
    void message() {
        app::QtInteraction ui(nullptr);
        QString title, text;
        QStringList buttons;
        testing::whenModal([&](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            title = box->windowTitle();
            text = box->text();
            for (QAbstractButton* b : box->buttons())
                buttons << b->text();
            box->buttons().first()->click();
        });
        ui.message("Proceso finalizado");
        QCOMPARE(title, QString("Pelmira"));
        QCOMPARE(text, QString("Proceso finalizado"));
        QCOMPARE(buttons, QStringList{"Aceptar"});
    }

    void errorBox() {
        QString title, text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        int buttons = 0;
        testing::whenModal([&](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            title = box->windowTitle();
            text = box->text();
            icon = box->icon();
            buttons = int(box->buttons().size());
            box->buttons().first()->click();
        });
        // A handler's error reaches the box; the program goes on.
        const bool ok = app::guarded(nullptr, [] { throw Error("Falta la tabla PROFT"); });
        QVERIFY(!ok);
        QCOMPARE(title, QString("Pelmira"));
        QCOMPARE(text, QString("Falta la tabla PROFT."));
        QCOMPARE(icon, QMessageBox::Critical);
        QCOMPARE(buttons, 1);
    }

    // The BusyGuard sets a wait cursor for as long as it lives in its scope, and no override
    // cursor may be left once it is gone.
    void busy() {
        app::QtInteraction ui(nullptr);
        {
            run::BusyGuard guard(ui);
            QVERIFY(QApplication::overrideCursor());
            QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        }
        QVERIFY(!QApplication::overrideCursor());
        // An interaction dropped while busy restores the pointer.
        {
            // setBusy(true) is never undone here, so the destructor alone must remove the wait
            // cursor.
            app::QtInteraction dropped(nullptr);
            dropped.setBusy(true);
        }
        QVERIFY(!QApplication::overrideCursor());
    }
};

QTEST_MAIN(TstQtInteraction)
#include "tst_qtinteraction.moc"
