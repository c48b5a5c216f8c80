// The help file that ships with the program: its contents and the topics of the help context
// numbers the windows use (1, 3 and the report window's 4), shown in the help window.

#include "app/ChmFile.h"
#include "app/Help.h"
#include "app/HelpWindow.h"

#include <QTest>
#include <QTreeWidget>

using namespace pelmira;
using app::HelpSystem;

class TstItacaHelp : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs after every test function and after every data row; the help system is a single shared
    // instance whose window outlives a row, so closing it here keeps one row from finding the
    // window the previous row opened.
    void cleanup() { HelpSystem::instance().closeWindow(); }

    void contents() {
        // Reads the built help file at the path the build passes in as PELMIRA_HELP_FILE.
        app::ChmFile chm(PELMIRA_HELP_FILE);
        QCOMPARE(chm.firstTopic(), std::string("/index.html"));
        // Exactly one top entry; the sections checked below are its children.
        QCOMPARE(chm.contents().size(), std::size_t(1));
        const auto& root = chm.contents()[0];
        QCOMPARE(root.name, QString("Ayuda de Pelmira"));
        QStringList names;
        for (const auto& entry : root.children) {
            names << entry.name;
            // The entry's local path is the failure message, so a broken entry is named in the
            // test output.
            QVERIFY2(chm.read(entry.local), entry.local.c_str()); // every entry leads to a page
        }
        QVERIFY(names.contains(QString::fromUtf8("Las dos preguntas de la exportación")));
        QVERIFY(names.contains(QString::fromUtf8("Qué significa cada mensaje")));
        QVERIFY(names.contains(QString::fromUtf8("Cómo arranca Horvex el programa")));
        QVERIFY(
            names.contains(QString::fromUtf8("El informe: lo que una transformación deja fuera")));
    }

    // Each row pairs a context number with the topic path the browser must show and a phrase its
    // page text must contain; number 2 has no topic of its own and falls back to the contents
    // page.
    void numberedTopics_data() {
        QTest::addColumn<int>("context");
        QTest::addColumn<QString>("topic");
        QTest::addColumn<QString>("text");
        QTest::newRow("1: main window") << 1 << "/ventana.html" << QString::fromUtf8("VALENCIÁ");
        QTest::newRow("3: run buttons") << 3 << "/ejecuciones.html"
                                        << "Los botones de las dos transformaciones";
        QTest::newRow("4: report window")
            << 4 << "/informe.html" << QString::fromUtf8("Qué corregir en ITACA");
        QTest::newRow("unknown number: contents") << 2 << "/index.html"
                                                  << "Ayuda de Pelmira";
    }

    void numberedTopics() {
        QFETCH(int, context);
        QFETCH(QString, topic);
        QFETCH(QString, text);
        HelpSystem& help = HelpSystem::instance();
        // Set on every row because cleanup closes the window; the file must be set before
        // showContext looks the number up.
        help.setHelpFile(PELMIRA_HELP_FILE);
        help.showContext(context);
        QVERIFY(help.window() && help.window()->isVisible());
        // currentTopic returns a std::string, converted to compare with the QString column.
        QCOMPARE(QString::fromStdString(help.window()->browser()->currentTopic()), topic);
        QVERIFY(help.window()->browser()->toPlainText().contains(text));
    }
};

QTEST_MAIN(TstItacaHelp)
#include "tst_itacahelp.moc"
