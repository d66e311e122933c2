// The text table's columns as a terminal shows them: cells measured in the columns their characters
// take, not in bytes, so that names such as a host's line up whatever their letters.

#include "cli/writers/TextTable.h"

#include <QString>
#include <QStringList>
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
        QTest::newRow("wide East Asian") << QByteArray("\xe6\x9d\xb1\xe4\xba\xac-1") << 6 << QByteArray("\xe6\x9d\xb1\xe4\xba\xac-1");
        QTest::newRow("invalid UTF-8") << QByteArray("ab\xff\xfe" "c") << 5 << QByteArray("ab\xef\xbf\xbd\xef\xbf\xbd" "c");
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
};

QTEST_GUILESS_MAIN(TextTableTest)
#include "tst_texttable.moc"
