#pragma once

#include <QDateTime>
#include <QString>

// When a report's run ran, from its date. Google Benchmark writes the local time with its offset
// ("2026-12-19T13:04:05+09:00"); a report from elsewhere may use any form ISO 8601 allows: an offset of
// hours alone (+09) or without its colon (+0900), Z or z for UTC, the basic format without separators
// (20261219T130405+0900), a fraction of a second, minutes without seconds, 24:00 for the end of a day.
struct ReportTime {
    enum class Kind {
        Instant, // a valid date and time with its offset
        NoZone, // a valid date and time, but no offset: it could be any zone's
        Invalid, // not a date and time (2026-13-45T10:00:00+00:00, "yesterday")
        Missing, // no date at all
    };
    Kind kind = Kind::Missing;
    QDateTime instant; // in UTC; valid for Kind::Instant only

    // Why there is no instant, as a note about the run says it ("its date names no time zone").
    QString Problem() const;
    // The same, short, for a table's cell beside the date ("no time zone").
    QString ShortProblem() const;

private:
    QString date_;
    friend ReportTime ReadReportTime(const QString& date);
};

ReportTime ReadReportTime(const QString& date);
