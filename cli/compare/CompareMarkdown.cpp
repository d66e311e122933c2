#include "CompareMarkdown.h"

#include "cli/compare/CompareVerdict.h"

namespace {

// A cell GitHub keeps in its column: a bar would end it, a line break would end the row.
QString Cell(QString text)
{
    text.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    text.replace(QLatin1Char('|'), QStringLiteral("\\|"));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

// A table GitHub renders: a header row, the row of dashes under it, then a row a line; figures right
// aligned, the first column (the names) left.
QString Table(const std::vector<QStringList>& rows)
{
    if (rows.empty())
        return {};
    QString table;
    const auto line = [&table](const QStringList& cells) {
        QStringList escaped;
        for (const QString& cell : cells)
            escaped << Cell(cell);
        table += QStringLiteral("| ") + escaped.join(QStringLiteral(" | ")) + QStringLiteral(" |\n");
    };
    line(rows.front());
    QStringList rule{QStringLiteral(":---")};
    for (qsizetype column = 1; column < rows.front().size(); ++column)
        rule << QStringLiteral("---:");
    table += QStringLiteral("| ") + rule.join(QStringLiteral(" | ")) + QStringLiteral(" |\n");
    for (std::size_t row = 1; row < rows.size(); ++row)
        line(rows[row]);
    return table;
}

} // namespace

QByteArray CompareMarkdown(const std::vector<ComparedRun>& runs, RowOrder order, const std::vector<FailedHost>& failed,
                           const QStringList& skipped)
{
    QString text
        = QStringLiteral("## zenthoral-bench compare: %1 %2\n\n").arg(runs.size()).arg(runs.size() == 1 ? "run" : "runs");
    for (const QString& line : VerdictLines(runs))
        text += QStringLiteral("- **%1**\n").arg(Cell(line));
    text += QStringLiteral("\nPer core: sums per second of a lone worker; whole machine: of all the workers.\n\n");
    text += Table(ComparisonRows(runs, order));
    const std::vector<QStringList> differences = DifferenceRows(runs);
    if (differences.size() > 1)
        text += QStringLiteral("\n### How the second run differs from the first\n\n%1\n\n").arg(UTestNote())
                + Table(differences);
    if (const QString hosts = FailedHostsText(failed, runs); !hosts.isEmpty())
        text += QStringLiteral("\n```\n%1```\n").arg(hosts);
    for (const QString& file : skipped)
        text += QStringLiteral("\nskipped %1\n").arg(Cell(file));
    return text.toUtf8();
}
