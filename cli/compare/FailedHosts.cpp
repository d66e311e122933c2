/*
 * Splits a "NAME: REASON" argument into a host and its reason, and renders a list of such hosts as
 * plain text or as an HTML section. Both renderings take their wording from Summary and Reason, so
 * they differ only in layout and escaping. A host counts as shown when its name equals a run's
 * label exactly, so the labels must still hold the hosts' names when these are called.
 */
#include "FailedHosts.h"

#include "cli/writers/HtmlText.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>

namespace {

bool AmongRuns(const FailedHost& host, const std::vector<ComparedRun>& runs)
{
    return std::any_of(runs.begin(), runs.end(), [&host](const ComparedRun& run) { return run.label == host.name; });
}

// What the reader must know first: how many gave nothing, and how many are shown although they failed.
QString Summary(const std::vector<FailedHost>& hosts, const std::vector<ComparedRun>& runs)
{
    const auto shown = std::size_t(
        std::count_if(hosts.begin(), hosts.end(), [&runs](const FailedHost& host) { return AmongRuns(host, runs); }));
    // Cannot wrap below zero: shown counts a subset of the same hosts. A name listed twice counts
    // twice in both figures.
    const std::size_t missing = hosts.size() - shown;
    QStringList sentences;
    if (missing > 0)
        sentences << (missing == 1 ? QStringLiteral("1 host gave no report: none of its figures are here.")
                                   : QStringLiteral("%1 hosts gave no report: none of their figures are here.").arg(missing));
    if (shown > 0)
        sentences << (shown == 1 ? QStringLiteral("1 host failed with a report, which is among the runs.")
                                 : QStringLiteral("%1 hosts failed with a report, which are among the runs.").arg(shown));
    return sentences.join(QLatin1Char(' '));
}

QString Reason(const FailedHost& host, const std::vector<ComparedRun>& runs)
{
    return AmongRuns(host, runs) ? host.reason + QStringLiteral(" (its report is among the runs)") : host.reason;
}

} // namespace

std::optional<FailedHost> ParseFailedHost(const QString& text)
{
    QString name;
    qsizetype colon = -1;
    if (text.startsWith(QLatin1Char('"'))) {
        // A quoted name ends at the first quote not escaped, and is read as JSON reads a string; the toolkit's
        // reader takes escapes JSON has not, such as \x, which are refused here.
        qsizetype end = 1;
        // An escape is stepped over as two characters, so that an escaped quote does not end the
        // name; a backslash with nothing after it is refused.
        while (end < text.size() && text[end] != QLatin1Char('"')) {
            if (text[end] == QLatin1Char('\\')
                && (end + 1 >= text.size() || !QStringLiteral("\"\\/bfnrtu").contains(text[end + 1])))
                return std::nullopt;
            end += text[end] == QLatin1Char('\\') ? 2 : 1;
        }
        if (end >= text.size() || !text.mid(end + 1).startsWith(QLatin1String(": ")))
            return std::nullopt;
        const QJsonDocument quoted = QJsonDocument::fromJson(QStringLiteral("[%1]").arg(text.left(end + 1)).toUtf8());
        if (!quoted.isArray() || !quoted.array().at(0).isString())
            return std::nullopt;
        name = quoted.array().at(0).toString();
        // For "a: b": down, the closing quote is at 5 and the colon at 6, so the reason starts at
        // 8.
        colon = end + 1;
    } else {
        colon = text.indexOf(QLatin1String(": "));
        // Refuses both no separator (-1) and nothing before it (0). In fe80::1: unreachable the
        // first colon followed by a space is at 7, which keeps the address whole.
        if (colon <= 0)
            return std::nullopt;
        name = text.left(colon).trimmed();
    }
    FailedHost host{name, text.mid(colon + 2).trimmed()};
    if (host.name.isEmpty() || host.reason.isEmpty())
        return std::nullopt;
    return host;
}

QString FailedHostsText(const std::vector<FailedHost>& hosts, const std::vector<ComparedRun>& runs)
{
    if (hosts.empty())
        return {};
    QString text = QStringLiteral("\nHosts that failed. %1\n").arg(Summary(hosts, runs));
    // One arg call fills both places in a single pass; chained calls would take a %2 inside a
    // host's name for a place to fill.
    for (const FailedHost& host : hosts)
        text += QStringLiteral("  %1: %2\n").arg(host.name, Reason(host, runs));
    return text;
}

QString FailedHostsSection(const std::vector<FailedHost>& hosts, const std::vector<ComparedRun>& runs)
{
    if (hosts.empty())
        return {};
    // A list of names and reasons rather than a table: a long reason does not squeeze the names.
    QString list;
    for (const FailedHost& host : hosts)
        list += QStringLiteral("<dt><strong>%1</strong></dt><dd>%2</dd>\n")
                    .arg(Html::Escape(host.name), Html::Escape(Reason(host, runs)));
    return QStringLiteral("<h2 id=\"failed-hosts\">Hosts that failed</h2>\n<p class=\"verdict fail\">%1</p>\n"
                          "<dl class=\"failed-hosts\">\n%2</dl>\n")
        .arg(Html::Escape(Summary(hosts, runs)), list);
}
