// The text table's columns as a terminal shows them: cells measured in the columns their characters
// take, not in bytes, so that names such as a host's line up whatever their letters.

#include "cli/writers/TextTable.h"

#include <QString>
#include <QStringList>
#include <QRegularExpression>
#include <QTest>

#include <sstream>

class TextTableTest : public QObject {
    Q_OBJECT

private slots:
    void measuresColumnsNotBytes_data()
    {
        QTest::addColumn<QByteArray>("cell");
        QTest::addColumn<int>("width");
        QTest::addColumn<QByteArray>("printed"); // as the table prints the cell

        QTest::newRow("ASCII") << QByteArray("host-a") << 6 << QByteArray("host-a");
        QTest::newRow("umlauts") << QByteArray("b\xc3\xbcro-m\xc3\xbcnchen") << 12 << QByteArray("b\xc3\xbcro-m\xc3\xbcnchen");
        QTest::newRow("a combining mark") << QByteArray("cafe\xcc\x81") << 4 << QByteArray("cafe\xcc\x81");
        QTest::newRow("wide East Asian") << QByteArray("\xe6\x9d\xb1\xe4\xba\xac-1") << 6
                                         << QByteArray("\xe6\x9d\xb1\xe4\xba\xac-1");
        QTest::newRow("invalid UTF-8") << QByteArray("ab\xff\xfe"
                                                     "c")
                                       << 5
                                       << QByteArray("ab\xef\xbf\xbd\xef\xbf\xbd"
                                                     "c");
        QTest::newRow("cut inside a character") << QByteArray("m\xc3") << 2 << QByteArray("m\xef\xbf\xbd");
    }

    void measuresColumnsNotBytes()
    {
        QFETCH(QByteArray, cell);
        QFETCH(int, width);
        QFETCH(QByteArray, printed);
        QCOMPARE(TextTable::DisplayWidth(cell.toStdString()), std::size_t(width));
        // Beside a plain ASCII name and figures: each figure ends in the same column.
        TextTable table;
        table.Add({cell.toStdString(), "1.00"});
        table.Add({"plain", "123.45"});
        std::ostringstream out;
        table.Print(out, "  ", 80);
        const QStringList lines = QString::fromStdString(out.str()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 2);
        QVERIFY2(lines[0].toUtf8().startsWith("  " + printed + ' '), qPrintable(lines[0]));
        QCOMPARE(TextTable::DisplayWidth(lines[0].toStdString()), TextTable::DisplayWidth(lines[1].toStdString()));
        QCOMPARE(TextTable::DisplayWidth(lines[1].toStdString()), std::size_t(2 + std::max(width, 5) + 2 + 6));
    }

    // Tables as the run and compare print them, at the widths of a narrow terminal, the default and a wide
    // one: no line wider than the width, every cell's text there in its order, and the row names repeated
    // where the columns went to further blocks.
    void fitsTheWidthAndLosesNoCell_data()
    {
        QTest::addColumn<bool>("headed");
        QTest::addColumn<QList<QStringList>>("rows");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("nameShown"); // how often the first row's name is printed: once per block

        const QList<QStringList> compare{
            {"run", "host", "cores", "version", "per core, sums/s", "rank", "whole machine, sums/s", "rank",
             "throughput, all threads, sums/s", "vs plain (8 workers)", "lag p99 (100 workers), ms", "neighbours' load, cores",
             "comparable"},
            {"quiet", "vm", "15 (0-14)", "1.0.0", "14.19", "1", "66.94", "1", "186.64", "0.96", "3.240 [3.227, 3.295]",
             "0.14 at most, 0 of 8 busy", "yes"},
            {"busy", "vm", "15 (0-14)", "1.0.0", "14.19", "1", "66.94", "1", "186.64", "0.96", "3.240 [3.227, 3.295] (busy)",
             "14.70 at most, 2 of 8 busy", "no: 2 of 8 measurements beside busy neighbours (others' load up to 14.70 cores)"}};
        const QList<QStringList> scaling{{"presses", "workers", "first completion", "last completion", "first/lone",
                                          "last/lone", "speed-up", "plain", "vs plain"},
                                         {"lone worker", "1", "", "71.5 [71.0, 71.9]"},
                                         {"1", "4", "70.6 [68.9, 103.4]", "139.3 [130.9, 139.6]", "0.98 [0.97, 1.53]",
                                          "1.93 [1.84, 2.03]", "2.07 [1.97, 2.18]", "2.10 [2.00, 2.35]", "0.89 [0.84, 1.04]"},
                                         {"16", "64", "1115.7 [1094.0, 1127.0]", "2211.7 [2193.3, 2218.6]",
                                          "15.66 [15.36, 15.83]", "30.07 [29.82, 30.15]", "12.60 [12.54, 12.86]",
                                          "12.61 [12.60, 12.64]", "1.01 [0.97, 1.10]"}};
        const QList<QStringList> named{
            {"ProcTime (first completion)", "70.3 [69.7, 74.8]"},
            {"first and last worker thread running", "0.58 [0.51, 0.60] .. 6.95 [6.26, 7.04]"},
            {"a name as long as a line of its own, which no terminal of forty columns holds beside a figure",
             "0.0046 [0.0042, 0.0051]"}};

        QTest::newRow("compare at 80: a figure a line") << true << compare << 80 << 1;
        QTest::newRow("compare at 100: three blocks") << true << compare << 100 << 3;
        QTest::newRow("compare at 200: two blocks") << true << compare << 200 << 2;
        QTest::newRow("compare at 430: one block") << true << compare << 430 << 1;
        QTest::newRow("scaling at 80: blocks") << true << scaling << 80 << 3;
        QTest::newRow("scaling at 100: headings wrapped, two blocks") << true << scaling << 100 << 2;
        QTest::newRow("scaling at 200: one block") << true << scaling << 200 << 1;
        QTest::newRow("names and figures at 40") << false << named << 40 << 1;
        QTest::newRow("names and figures at 80") << false << named << 80 << 1;
        QTest::newRow("names and figures at 200") << false << named << 200 << 1;
    }

    void fitsTheWidthAndLosesNoCell()
    {
        QFETCH(bool, headed);
        QFETCH(QList<QStringList>, rows);
        QFETCH(int, width);
        QFETCH(int, nameShown);
        TextTable table(headed);
        for (const QStringList& row : rows) {
            std::vector<std::string> cells;
            for (const QString& cell : row)
                cells.push_back(cell.toStdString());
            table.Add(cells);
        }
        std::ostringstream out;
        table.Print(out, "  ", std::size_t(width));
        const QString printed = QString::fromStdString(out.str());
        const QStringList lines = printed.split(QLatin1Char('\n'));
        for (const QString& line : lines)
            QVERIFY2(TextTable::DisplayWidth(line.toStdString()) <= std::size_t(width), qPrintable(line + "\n" + printed));
        // A figure is never split over lines, and a text wrapped at its spaces reads on in its order:
        // every cell is there with the text's spaces and line breaks as one space. Headings may wrap
        // beside each other, so each of their words is there.
        QString flowing = printed.simplified();
        for (int index = headed ? 1 : 0; index < rows.size(); ++index)
            for (const QString& cell : rows[index])
                QVERIFY2(flowing.contains(cell), qPrintable(cell + "\n" + printed));
        if (headed)
            for (const QString& heading : rows[0])
                for (const QString& word : heading.split(QLatin1Char(' ')))
                    QVERIFY2(printed.contains(word), qPrintable(word + "\n" + printed));
        const QString name = rows[headed ? 1 : 0][0];
        QCOMPARE(printed.count(QRegularExpression(QStringLiteral("^  (\\S[^:]*: )?") + QRegularExpression::escape(name)
                                                      + QStringLiteral("(  |$)"),
                                                  QRegularExpression::MultilineOption)),
                 nameShown);
    }

    // The lines of a text: broken at its spaces, a word longer than the line over several, nothing lost.
    void wrapsAtSpaces_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("width");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("fits") << "no: busy" << 20 << QStringList{"no: busy"};
        QTest::newRow("at spaces") << "no: 2 of 8 measurements beside busy" << 12
                                   << QStringList{"no: 2 of 8", "measurements", "beside busy"};
        QTest::newRow("a word longer than the line")
            << "Lag/NiceZero/Workers:100" << 10 << QStringList{"Lag/NiceZe", "ro/Workers", ":100"};
        QTest::newRow("wide characters by their columns")
            << "\u6771\u4eac\u6771\u4eac" << 5 << QStringList{"\u6771\u4eac", "\u6771\u4eac"};
        QTest::newRow("empty") << "" << 10 << QStringList{""};
    }

    void wrapsAtSpaces()
    {
        QFETCH(QString, text);
        QFETCH(int, width);
        QFETCH(QStringList, lines);
        QStringList wrapped;
        for (const std::string& line : TextTable::Wrap(text.toStdString(), std::size_t(width)))
            wrapped << QString::fromStdString(line);
        QCOMPARE(wrapped, lines);
    }
};

QTEST_GUILESS_MAIN(TextTableTest)
#include "tst_texttable.moc"
