#include "SavedResults.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

QString ResultsDirectory()
{
    QString data = qEnvironmentVariable("XDG_DATA_HOME");
    if (!QDir::isAbsolutePath(data))
        data = QDir::homePath() + QStringLiteral("/.local/share");
    return data + QStringLiteral("/zenthoral/results");
}

void SaveResult(const std::string& json, RunErrors& errors)
{
    const QString directory = ResultsDirectory();
    if (!QDir().mkpath(directory)) {
        errors.Add("cannot save the report: cannot make " + directory.toStdString());
        return;
    }
    const QString stem = directory + QLatin1Char('/')
                         + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmsszzz'Z'"));
    // Named by the time to the millisecond, so that names sort as the runs ended; two runs within one
    // millisecond keep both, the second under the next free name.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString name = stem + (attempt ? QStringLiteral("-%1").arg(attempt) : QString()) + QStringLiteral(".json");
        QFile file(name);
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            if (QFileInfo::exists(name))
                continue;
            errors.Add("cannot save the report as " + name.toStdString() + ": " + file.errorString().toStdString());
            return;
        }
        const bool written = file.write(json.data(), qint64(json.size())) == qint64(json.size()) && file.flush();
        file.close();
        if (!written || file.error() != QFileDevice::NoError)
            errors.Add("cannot save the report as " + name.toStdString() + ": " + file.errorString().toStdString());
        return;
    }
    errors.Add("cannot save the report: no free name under " + directory.toStdString());
}

QStringList SavedResultFiles()
{
    const QDir directory(ResultsDirectory());
    QStringList files;
    for (const QString& name : directory.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name))
        files << directory.filePath(name);
    return files;
}
