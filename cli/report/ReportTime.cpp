#include "ReportTime.h"

#include <QRegularExpression>
#include <QTimeZone>

namespace {

// Date, time and offset, in the extended format (2026-12-19T13:04:05+09:00) or the basic one
// (20261219T130405+0900). The offset may take either form beside either: writers mix them.
const QRegularExpression& DateTimeForm()
{
    static const QRegularExpression form(QStringLiteral(
        "^(?:(?<year>\\d{4})-(?<month>\\d\\d)-(?<day>\\d\\d)[Tt ](?<hour>\\d\\d):(?<minute>\\d\\d)(?::(?<second>\\d\\d)"
        "(?:[.,](?<fraction>\\d+))?)?"
        "|(?<byear>\\d{4})(?<bmonth>\\d\\d)(?<bday>\\d\\d)[Tt](?<bhour>\\d\\d)(?<bminute>\\d\\d)(?:(?<bsecond>\\d\\d)"
        "(?:[.,](?<bfraction>\\d+))?)?)"
        "(?:(?<utc>[Zz])|(?<sign>[+-])(?<offsetHours>\\d\\d)(?::?(?<offsetMinutes>\\d\\d))?)?$"));
    return form;
}

} // namespace

ReportTime ReadReportTime(const QString& date)
{
    ReportTime time;
    time.date_ = date.trimmed();
    if (time.date_.isEmpty())
        return time;
    time.kind = ReportTime::Kind::Invalid;
    const QRegularExpressionMatch match = DateTimeForm().match(time.date_);
    if (!match.hasMatch())
        return time;
    // Each field from whichever format matched.
    const auto field = [&match](const char* extended, const char* basic) {
        const QString value = match.captured(QLatin1String(extended));
        return value.isEmpty() ? match.captured(QLatin1String(basic)) : value;
    };
    const QDate day(field("year", "byear").toInt(), field("month", "bmonth").toInt(), field("day", "bday").toInt());
    int hour = field("hour", "bhour").toInt();
    const int minute = field("minute", "bminute").toInt();
    int second = field("second", "bsecond").toInt();
    // Milliseconds: the first three digits of the fraction, whatever its length.
    const int millisecond = (field("fraction", "bfraction") + QStringLiteral("00")).left(3).toInt();
    // 24:00 is the end of the day, the next day's 00:00; a leap second (:60) is placed at the end of its minute.
    const bool endOfDay = hour == 24 && minute == 0 && second == 0 && millisecond == 0;
    if (endOfDay)
        hour = 0;
    const bool leapSecond = second == 60;
    if (leapSecond)
        second = 59;
    const QTime clock(hour, minute, second, leapSecond ? 999 : millisecond);
    const int offsetHours = match.captured(QStringLiteral("offsetHours")).toInt();
    const int offsetMinutes = match.captured(QStringLiteral("offsetMinutes")).toInt();
    if (!day.isValid() || !clock.isValid() || offsetHours > 23 || offsetMinutes > 59)
        return time;
    const bool utc = match.hasCaptured(QStringLiteral("utc"));
    if (!utc && !match.hasCaptured(QStringLiteral("sign"))) {
        time.kind = ReportTime::Kind::NoZone;
        return time;
    }
    const int sign = match.captured(QStringLiteral("sign")) == QLatin1String("-") ? -1 : 1;
    const int offset = utc ? 0 : sign * (offsetHours * 3600 + offsetMinutes * 60);
    // The offset added by hand: a time zone of its own would take only offsets of real zones (±14 h).
    time.instant = QDateTime(endOfDay ? day.addDays(1) : day, clock, QTimeZone::utc()).addSecs(-offset).toUTC();
    time.kind = time.instant.isValid() ? ReportTime::Kind::Instant : ReportTime::Kind::Invalid;
    return time;
}

QString ReportTime::Problem() const
{
    switch (kind) {
    case Kind::Instant:
        return {};
    case Kind::NoZone:
        return QStringLiteral("its date names no time zone");
    case Kind::Invalid:
        return QStringLiteral("its date \"%1\" is not a valid date and time").arg(date_);
    case Kind::Missing:
        break;
    }
    return QStringLiteral("it has no date");
}

QString ReportTime::ShortProblem() const
{
    switch (kind) {
    case Kind::Instant:
        return {};
    case Kind::NoZone:
        return QStringLiteral("no time zone");
    case Kind::Invalid:
        return QStringLiteral("not a valid date");
    case Kind::Missing:
        break;
    }
    return QStringLiteral("no date");
}
