/*
 * Builds HTML as strings: Table escapes its caption, class and cells through Escape and returns a
 * finished table, and Page wraps a body of such pieces in a document with the style inline. The
 * body goes into Page as it is, so text in it must already be escaped. No state is kept between
 * calls.
 */
#include "HtmlText.h"

namespace {

constexpr const char* Style = R"(
body { font-family: "Liberation Sans", Arial, sans-serif; margin: 1.5em auto; padding: 0 1em; max-width: 60em; color: #111; }
h1 { font-size: 1.5em; } h2 { font-size: 1.2em; margin-top: 1.6em; border-bottom: 1px solid #999; }
table { border-collapse: collapse; margin: .6em 0; }
th, td { border: 1px solid #bbb; padding: .2em .5em; text-align: right; vertical-align: top; }
th[scope=row], td:first-child, table.machine td, table.machine th, table.findings th, table.findings td { text-align: left; }
table.findings td.standing { white-space: nowrap; }
thead th { background: #eee; }
caption { text-align: left; font-weight: bold; padding: .2em 0; }
.verdict { padding: .6em 1em; border: 2px solid; margin: 1em 0; }
.verdict.good { border-color: #2a7d2a; background: #eef8ee; }
.verdict.caution { border-color: #a86200; background: #fff6e5; }
.verdict.failed { border-color: #b00020; background: #fdecee; }
.banner { padding: .6em 1em; margin: 1em 0; border-left: .4em solid #a86200; background: #fff6e5; }
.missed, .failed-text, td.failed { color: #b00020; font-weight: bold; }
td.good { color: #2a7d2a; }
td.unmeasured, ul.unmeasured { color: #666; }
.warning { color: #8a4b00; font-weight: bold; }
figure.chart { margin: 1em 0; page-break-inside: avoid; }
.chart-svg { width: 100%; max-width: 720px; height: auto; display: block; }
table.chart-data { font-size: .85em; }
.note { color: #444; font-size: .9em; }
@media print { body { max-width: none; margin: 0; } h2 { page-break-after: avoid; } }
)";

} // namespace

namespace Html {

QString Escape(const QString& text)
{
    // Replaces <, >, & and the double quote, but not the single quote, so an attribute holding
    // escaped text needs double quotes, as in Table.
    return text.toHtmlEscaped();
}

QString Table(const QString& caption, const std::vector<QStringList>& rows, const QString& cssClass, Header header)
{
    QString html = cssClass.isEmpty() ? QStringLiteral("<table>")
                                      : QStringLiteral("<table class=\"%1\">").arg(Escape(cssClass));
    if (!caption.isEmpty())
        html += QStringLiteral("<caption>%1</caption>").arg(Escape(caption));
    // Without a header this is the largest size_t, an index no row reaches, so every row takes the
    // body branches below.
    const std::size_t headRow = header == Header::FirstRow ? 0 : std::size_t(-1);
    // With a header the tbody opens only after the first row closes its thead.
    if (header == Header::None)
        html += QStringLiteral("<tbody>");
    for (std::size_t row = 0; row < rows.size(); ++row) {
        html += row == headRow ? QStringLiteral("<thead><tr>") : QStringLiteral("<tr>");
        // Rows may differ in length: each writes just the cells it has. With a header, the rows
        // {"run", "p50"} and {"a", "0.02"} give two column headers, then "a" as a row header and
        // 0.02 as a plain cell.
        for (int column = 0; column < rows[row].size(); ++column) {
            const QString cell = Escape(rows[row][column]);
            if (row == headRow)
                html += QStringLiteral("<th scope=\"col\">%1</th>").arg(cell);
            else if (column == 0)
                html += QStringLiteral("<th scope=\"row\">%1</th>").arg(cell);
            else
                html += QStringLiteral("<td>%1</td>").arg(cell);
        }
        html += row == headRow ? QStringLiteral("</tr></thead><tbody>") : QStringLiteral("</tr>");
    }
    return html + QStringLiteral("</tbody></table>\n");
}

QString Page(const QString& title, const QString& body)
{
    // All three values go in through one arg call, which does not scan inserted text again: a "%1"
    // in the title or body stays as written. Chained calls would replace it. The title fills both
    // places marked %1.
    return QStringLiteral("<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
                          "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
                          "<title>%1</title><style>%2</style></head>\n<body>\n<h1>%1</h1>\n%3</body></html>\n")
        .arg(Escape(title), QLatin1String(Style), body);
}

} // namespace Html
