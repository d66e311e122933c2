#include "FailedHosts.h"

#include "cli/writers/HtmlText.h"

namespace {

QString Heading(const std::vector<FailedHost>& hosts)
{
    return hosts.size() == 1 ? QStringLiteral("1 host gave no report; none of its figures are here")
                             : QStringLiteral("%1 hosts gave no report; none of their figures are here").arg(hosts.size());
}

} // namespace

std::optional<FailedHost> ParseFailedHost(const QString& text)
{
    const qsizetype colon = text.indexOf(QLatin1String(": "));
    if (colon <= 0)
        return std::nullopt;
    FailedHost host{text.left(colon).trimmed(), text.mid(colon + 2).trimmed()};
    if (host.name.isEmpty() || host.reason.isEmpty())
        return std::nullopt;
    return host;
}

QString FailedHostsText(const std::vector<FailedHost>& hosts)
{
    if (hosts.empty())
        return {};
    QString text = QStringLiteral("\n%1:\n").arg(Heading(hosts));
    for (const FailedHost& host : hosts)
        text += QStringLiteral("  %1: %2\n").arg(host.name, host.reason);
    return text;
}

QString FailedHostsSection(const std::vector<FailedHost>& hosts)
{
    if (hosts.empty())
        return {};
    // A list of names and reasons rather than a table: a long reason does not squeeze the names.
    QString list;
    for (const FailedHost& host : hosts)
        list += QStringLiteral("<dt><strong>%1</strong></dt><dd>%2</dd>\n").arg(Html::Escape(host.name), Html::Escape(host.reason));
    return QStringLiteral("<h2 id=\"failed-hosts\">Hosts without a report</h2>\n<p class=\"verdict fail\">%1.</p>\n"
                          "<dl class=\"failed-hosts\">\n%2</dl>\n")
        .arg(Html::Escape(Heading(hosts)), list);
}
