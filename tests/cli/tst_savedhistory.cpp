// The saved history read from a results folder that holds, beside two saved runs, one stray file of each
// kind a user or a program may leave there: the history names it with its reason and shows the two runs,
// and never waits on it (a FIFO with no writer would hang a reader that opened it blocking).

#include "cli/compare/SavedResults.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <sys/fsuid.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

constexpr const char* Host = "vm"; // the fixtures' machine

// The runs from the comparison fixtures under the names a save gives.
const char* const Saved[][2] = {{"quiet.json", "20261219T130000000Z.json"}, {"slower.json", "20261219T132000000Z.json"}};

// Reads the folder as an ordinary user would, even where the test runs as root: file system access under
// another uid also drops the capability to read any file. The test's folders and files grant their group
// what they grant others, whatever groups the reader keeps.
struct AsOrdinaryUser {
    bool asRoot = geteuid() == 0;
    AsOrdinaryUser()
    {
        if (asRoot) {
            setfsgid(65534);
            setfsuid(65534);
        }
    }
    ~AsOrdinaryUser()
    {
        if (asRoot) {
            setfsuid(0);
            setfsgid(getegid());
        }
    }
};

constexpr auto Readable = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;

// As the system says it in the test's language.
QString PermissionDenied()
{
    return QString::fromLocal8Bit(std::strerror(EACCES));
}

bool MakeSocket(const QString& path)
{
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    if (fd < 0 || std::size_t(name.size()) >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, name.constData(), std::size_t(name.size()));
    const bool bound = bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    close(fd); // the socket's file stays
    return bound;
}

} // namespace

class TestSavedHistory : public QObject {
    Q_OBJECT

private slots:
    void init();
    void strayFileIsSkippedWithItsName_data();
    void strayFileIsSkippedWithItsName();
    void unreadableFolderIsNamed();

private:
    std::unique_ptr<QTemporaryDir> data_;
    QString results_;
};

void TestSavedHistory::init()
{
    data_ = std::make_unique<QTemporaryDir>();
    QVERIFY(data_->isValid());
    results_ = data_->path() + QStringLiteral("/zenthoral/results");
    QVERIFY(QDir().mkpath(results_));
    // Open to the ordinary user the reads run as.
    for (const QString& folder : {data_->path(), data_->path() + QStringLiteral("/zenthoral"), results_})
        QVERIFY(QFile::setPermissions(folder, QFile::permissions(folder) | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther
                                                  | QFile::ExeOther));
    for (const auto& [fixture, name] : Saved) {
        const QString saved = results_ + QLatin1Char('/') + QLatin1String(name);
        QVERIFY(QFile::copy(QStringLiteral(COMPARE_FIXTURES "/") + QLatin1String(fixture), saved));
        QVERIFY(QFile::setPermissions(saved, Readable));
    }
    qputenv("XDG_DATA_HOME", QFile::encodeName(data_->path()));
}

void TestSavedHistory::strayFileIsSkippedWithItsName_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason"); // how it begins after "<file>: "; {results}: the results folder

    QTest::newRow("a FIFO") << "fifo"
                            << "cannot read: a FIFO, not a report file";
    QTest::newRow("a link to /dev/zero") << "link:/dev/zero"
                                         << "cannot read: a device, not a report file";
    QTest::newRow("a link to /dev/null") << "link:/dev/null"
                                         << "cannot read: a device, not a report file";
    QTest::newRow("a folder") << "folder"
                              << "cannot read: a folder, not a report file";
    QTest::newRow("a socket") << "socket"
                              << "cannot read: a socket, not a report file";
    QTest::newRow("a file this user cannot read") << "unreadable"
                                                  << "cannot read: {EACCES}";
    QTest::newRow("a file beyond the bound") << "huge"
                                             << "cannot read: larger than 64 MiB, which no report is";
    QTest::newRow("a corrupt file") << "corrupt"
                                    << "not JSON or cut short";
    QTest::newRow("a link to nothing") << "link:{results}/gone.json"
                                       << "a link to {results}/gone.json, which does not exist";
    QTest::newRow("a link to itself") << "link:{results}/stray.json"
                                      << "a link to {results}/stray.json, which does not exist";
}

void TestSavedHistory::strayFileIsSkippedWithItsName()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    kind.replace(QStringLiteral("{results}"), results_);
    reason.replace(QStringLiteral("{results}"), results_).replace(QStringLiteral("{EACCES}"), PermissionDenied());
    const QString stray = results_ + QStringLiteral("/stray.json");
    const QByteArray path = QFile::encodeName(stray);
    if (kind == QLatin1String("fifo")) {
        QCOMPARE(mkfifo(path.constData(), 0666), 0);
    } else if (kind == QLatin1String("folder")) {
        QVERIFY(QDir().mkdir(stray));
    } else if (kind == QLatin1String("socket")) {
        QVERIFY(MakeSocket(stray));
    } else if (kind == QLatin1String("unreadable")) {
        QFile file(stray);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("{}") == 2);
        file.close();
        QVERIFY(QFile::setPermissions(stray, QFile::WriteOwner));
    } else if (kind == QLatin1String("huge")) {
        QFile huge(stray); // sparse: as large as it says, with no disk under it
        QVERIFY(huge.open(QIODevice::WriteOnly) && huge.resize((qint64(64) << 20) + 1));
        huge.close();
        QVERIFY(QFile::setPermissions(stray, Readable));
    } else if (kind == QLatin1String("corrupt")) {
        QFile file(stray);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("{\"context\": {") == 13);
        file.close();
        QVERIFY(QFile::setPermissions(stray, Readable));
    } else {
        QVERIFY(kind.startsWith(QLatin1String("link:")));
        QVERIFY(QFile::link(kind.mid(5), stray));
    }

    QString error;
    std::optional<SavedHistory> history;
    {
        const AsOrdinaryUser user;
        history = LoadHistory(QLatin1String(Host), &error);
    }
    QVERIFY2(history, qPrintable(error));
    QStringList files;
    for (const auto& run : Saved)
        files << results_ + QLatin1Char('/') + QLatin1String(run[1]);
    QCOMPARE(history->files, files);
    QCOMPARE(history->skipped.size(), 1);
    QVERIFY2(history->skipped.front().startsWith(stray + QStringLiteral(": ") + reason), qPrintable(history->skipped.front()));
}

// A folder that is there but cannot be listed is said to be so, never taken for one without runs.
void TestSavedHistory::unreadableFolderIsNamed()
{
    QVERIFY(QFile::setPermissions(results_, QFile::WriteOwner | QFile::ExeOwner));
    QString error;
    std::optional<SavedHistory> history;
    {
        const AsOrdinaryUser user;
        history = LoadHistory(QLatin1String(Host), &error);
    }
    QVERIFY(QFile::setPermissions(results_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QVERIFY(!history);
    QCOMPARE(error, QStringLiteral("cannot read %1: %2").arg(results_, PermissionDenied()));
}

QTEST_GUILESS_MAIN(TestSavedHistory)
#include "tst_savedhistory.moc"
