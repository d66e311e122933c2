// The window is what its definition says, whatever the command line or the user's scaling variables
// ask of the toolkit: the program reads no command line, and pixels are used as stored.

#include "ProbedProgram.h"

#include <QTest>

// Each row starts the real program with one option or one variable added and compares the single
// WINDOW line in its log with the line of a plain start. QtTest calls initTestCase before the
// rows, so that line is stored and checked by then, and if its checks fail no row runs. Both
// starts go through WindowLine and inherit the same system environment, so a difference comes from
// what the row asked.
class TestOutsideSettings : public QObject {
    Q_OBJECT

private:
    QString asDefined; // the WINDOW line of a start with nothing asked

    static QString WindowLine(const QStringList& arguments, const QProcessEnvironment& asked)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Put in after the system's variables, so a row's value replaces one the caller has
        // already set.
        environment.insert(asked);
        QProcessEnvironment probe;
        probe.insert(QStringLiteral("ZENTHORAL_PROBE_RUN"), QStringLiteral("1")); // shown, run, closed
        const ProbedRun run = RunProbed(environment, probe, {}, 60'000, arguments);
        const QStringList lines = run.log.filter(QStringLiteral("WINDOW "));
        // A failed start yields a text that cannot begin with "WINDOW ", so the comparison fails
        // and shows the log.
        if (!run.finished || run.exitCode != 0 || lines.size() != 1)
            return QStringLiteral("no window described: ") + run.Describe();
        return lines.first();
    }

private slots:
    void initTestCase()
    {
        asDefined = WindowLine({}, {});
        // Without this check a failed start's text could become the baseline for all rows.
        QVERIFY2(asDefined.startsWith(QStringLiteral("WINDOW Zenthoral|ltr|")), qPrintable(asDefined));
        QVERIFY2(asDefined.contains(QStringLiteral("|1|")), qPrintable(asDefined)); // one device pixel a pixel
    }

    void windowIsAsDefined_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("variable");
        QTest::addColumn<QString>("value");
        // A row sets either arguments or a variable; an empty name marks a command-line row.
        QTest::newRow("-qwindowtitle") << QStringList{"-qwindowtitle", "Hacked"} << QString() << QString();
        QTest::newRow("-reverse") << QStringList{"-reverse"} << QString() << QString();
        QTest::newRow("-style") << QStringList{"-style", "Windows"} << QString() << QString();
        QTest::newRow("-qwindowgeometry") << QStringList{"-qwindowgeometry", "200x100+0+0"} << QString() << QString();
        QTest::newRow("-platform") << QStringList{"-platform", "minimal"} << QString() << QString();
        // If obeyed, a factor of 2 would give two device pixels a pixel, against the baseline's 1.
        QTest::newRow("QT_SCALE_FACTOR") << QStringList() << "QT_SCALE_FACTOR"
                                         << "2";
        QTest::newRow("QT_SCREEN_SCALE_FACTORS") << QStringList() << "QT_SCREEN_SCALE_FACTORS"
                                                 << "2";
        QTest::newRow("QT_ENABLE_HIGHDPI_SCALING") << QStringList() << "QT_ENABLE_HIGHDPI_SCALING"
                                                   << "1";
        QTest::newRow("QT_FONT_DPI") << QStringList() << "QT_FONT_DPI"
                                     << "192";
        QTest::newRow("QT_USE_PHYSICAL_DPI") << QStringList() << "QT_USE_PHYSICAL_DPI"
                                             << "1";
    }

    void windowIsAsDefined()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, variable);
        QFETCH(QString, value);
        QProcessEnvironment asked;
        if (!variable.isEmpty())
            asked.insert(variable, value);
        QCOMPARE(WindowLine(arguments, asked), asDefined);
    }
};

QTEST_GUILESS_MAIN(TestOutsideSettings)

#include "tst_outsidesettings.moc"
