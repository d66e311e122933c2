#pragma once

#include "cli/compare/Comparison.h"

#include <QString>

#include <optional>
#include <vector>

// The hosts of a fleet run that failed, each with why (unreachable, the exit code and message of its run, no
// report, a corrupt one), shown beside the runs: a page of what the fleet measured never leaves out a host
// that measured nothing, nor hides that a run shown (a wrong sum's) failed.
struct FailedHost {
    QString name;
    QString reason;
};

// "NAME: REASON", as --failed-host takes it: split at the first ": ", since a host's name may hold a colon
// (an IPv6 address); a name that holds ": " itself, or starts with a quote, is given as a JSON string
// ("it's: odd": REASON), read back exactly. Nullopt without a name or a reason.
std::optional<FailedHost> ParseFailedHost(const QString& text);

// For the text report: a heading and a line a host, a host among the runs said to be; empty for none.
QString FailedHostsText(const std::vector<FailedHost>& hosts, const std::vector<ComparedRun>& runs);

// For the page: the section naming them; empty for none.
QString FailedHostsSection(const std::vector<FailedHost>& hosts, const std::vector<ComparedRun>& runs);
