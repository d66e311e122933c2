// The real program with too few threads for the toolkit: it shows its window, or it ends with the
// unhandled-error report and exit code 1; it never hangs. Threads refused to its workers later, once
// the window is up, are passed over in silence.
//
// It runs on an X server of its own, the platform where the toolkit brings up its accessibility bridge
// and, with it, its D-Bus thread. The threads are limited either by a pids cgroup of the program's own
// or, for a user that runs nothing else, by its process limit (RLIMIT_NPROC); a kind of limit this
// machine does not offer is skipped, saying why.

#include "WithoutTheCallersDesktop.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <memory>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

constexpr int HangGuardMs = 60'000; // start-up under a sanitizer on a slow, busy machine takes seconds

enum class Limit { PidsCgroup, ProcessLimit };

// A pids cgroup beside this process's own, removed with whatever is left in it.
class PidsCgroup {
public:
    explicit PidsCgroup(int maxTasks)
    {
        const QString parent = Parent();
        if (parent.isEmpty()) {
            reason_ = "no pids cgroup controller is mounted";
            return;
        }
        static int made = 0;
        const QString path = QStringLiteral("%1/zenthoral-test-%2-%3").arg(parent).arg(getpid()).arg(++made);
        if (!QDir().mkdir(path)) {
            reason_ = "no cgroup can be made under " + parent;
            return;
        }
        path_ = path;
        if (!SetMax(maxTasks)) {
            reason_ = "the pids controller does not limit " + path;
            return;
        }
        procs_ = QFile::encodeName(path + "/cgroup.procs");
    }

    ~PidsCgroup()
    {
        if (path_.isEmpty())
            return;
        // A program that hung is gone by now, but a process it started may not be.
        for (int tries = 0; tries < 1000 && !QDir().rmdir(path_); ++tries) {
            QFile procs(path_ + "/cgroup.procs");
            if (procs.open(QIODevice::ReadOnly))
                for (const QByteArray& pid : procs.readAll().split('\n'))
                    if (!pid.isEmpty())
                        ::kill(pid.toInt(), SIGKILL);
            QTest::qWait(10);
        }
    }

    bool IsValid() const { return !procs_.isEmpty(); }
    QString Reason() const { return reason_; }
    // The file the program writes 0 into, in its child process, to move itself into the group.
    QByteArray ProcsFile() const { return procs_; }

    // Tasks may be added while fewer than this are in the group; lowering it ends none.
    bool SetMax(int tasks) const
    {
        QFile max(path_ + "/pids.max");
        return max.open(QIODevice::WriteOnly) && max.write(QByteArray::number(tasks)) > 0 && max.flush();
    }

    int Tasks() const { return Read("pids.current").trimmed().toInt(); }

    // How many new tasks the limit has refused.
    int Refusals() const
    {
        for (const QByteArray& line : Read("pids.events").split('\n'))
            if (line.startsWith("max "))
                return line.mid(4).toInt();
        return -1;
    }

private:
    QByteArray Read(const QString& name) const
    {
        QFile file(path_ + "/" + name);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // cgroup v1's pids hierarchy, else v2's unified one, at the place of this process.
    static QString Parent()
    {
        QFile own("/proc/self/cgroup");
        if (!own.open(QIODevice::ReadOnly))
            return {};
        QString v1, v2;
        for (const QByteArray& line : own.readAll().split('\n')) {
            const QList<QByteArray> fields = line.split(':'); // id, controllers, place
            if (fields.size() < 3)
                continue;
            const QString place = QString::fromUtf8(fields.mid(2).join(':'));
            if (fields[1].split(',').contains("pids") && QFileInfo::exists("/sys/fs/cgroup/pids"))
                v1 = QDir::cleanPath("/sys/fs/cgroup/pids/" + place);
            else if (fields[0] == "0" && fields[1].isEmpty() && QFileInfo::exists("/sys/fs/cgroup/cgroup.controllers"))
                v2 = QDir::cleanPath("/sys/fs/cgroup/" + place);
        }
        return v1.isEmpty() ? v2 : v1;
    }

    QString path_;
    QByteArray procs_;
    QString reason_;
};

// A user id that owns no process and lies within this process's user namespace: its process count
// is the program's own.
uid_t UnusedUserId()
{
    QSet<uint> used;
    for (const QString& pid : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile status("/proc/" + pid + "/status");
        if (!status.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("Uid:"))
                for (const QByteArray& id : line.mid(4).simplified().split(' '))
                    used.insert(id.toUInt());
    }
    QFile map("/proc/self/uid_map");
    QList<QPair<uint, uint>> mapped; // first id and count
    if (map.open(QIODevice::ReadOnly))
        for (const QByteArray& line : map.readAll().split('\n')) {
            const QList<QByteArray> fields = line.simplified().split(' ');
            if (fields.size() == 3)
                mapped.append({fields[0].toUInt(), fields[2].toUInt()});
        }
    for (uint id = 65533; id >= 60000; --id) {
        const bool inNamespace = std::any_of(mapped.begin(), mapped.end(),
                                             [id](const auto& range) { return id - range.first < range.second; });
        if (inNamespace && !used.contains(id))
            return id;
    }
    return 0;
}

// True when every folder on the way to the file, and the file, let other users in.
bool OthersCanRun(const QString& file)
{
    QFileInfo info(file);
    if (!(info.permissions() & QFileDevice::ExeOther))
        return false;
    for (QDir dir = info.absoluteDir(); !dir.isRoot(); dir.cdUp())
        if (!(QFileInfo(dir.absolutePath()).permissions() & QFileDevice::ExeOther))
            return false;
    return true;
}

} // namespace

class TestThreadLimits : public QObject {
    Q_OBJECT

private:
    QProcess xServer_;
    QString display_;

    // Runs xdotool on this test's X server; its output when it succeeds.
    QByteArray XDoTool(const QStringList& arguments)
    {
        QProcess tool;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("DISPLAY", display_);
        tool.setProcessEnvironment(environment);
        tool.start("xdotool", arguments);
        if (!tool.waitForFinished(HangGuardMs) || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0)
            return {};
        return tool.readAllStandardOutput().trimmed();
    }

    // The program's window once it is on the screen; empty until then.
    QString WindowOf(const QProcess& program)
    {
        return QString::fromLatin1(
            XDoTool({"search", "--onlyvisible", "--pid", QString::number(program.processId())}).split('\n').first());
    }

    // Nothing of the caller's desktop reaches the program; its session bus cannot be reached, so
    // nothing starts one for it.
    QProcessEnvironment ProgramEnvironment(const QTemporaryDir& home)
    {
        QProcessEnvironment environment = WithoutTheCallersDesktop();
        environment.insert("QT_QPA_PLATFORM", "xcb");
        environment.insert("DISPLAY", display_);
        environment.insert("HOME", home.path());
        environment.insert("XDG_RUNTIME_DIR", home.filePath("runtime"));
        environment.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + home.filePath("runtime/no-bus"));
        // The leak check at exit needs a thread of its own, which the limit may refuse; the other
        // tests look for leaks.
        environment.insert("ASAN_OPTIONS", environment.value("ASAN_OPTIONS") + ":detect_leaks=0");
        return environment;
    }

    static bool MakeHome(const QTemporaryDir& home)
    {
        return home.isValid() && QDir(home.path()).mkpath("runtime")
               && QFile::setPermissions(home.filePath("runtime"),
                                        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    static std::function<void()> EnterCgroup(const PidsCgroup& cgroup)
    {
        return [procs = cgroup.ProcsFile()] {
            const int file = ::open(procs.constData(), O_WRONLY | O_CLOEXEC);
            if (file < 0 || ::write(file, "0", 1) != 1)
                ::_exit(126);
            ::close(file);
        };
    }

    static void Start(QProcess& program, const QProcessEnvironment& environment, const std::function<void()>& enterLimit)
    {
        program.setProcessEnvironment(environment);
        program.setChildProcessModifier([enterLimit] {
            enterLimit();
            ::prctl(PR_SET_PDEATHSIG, SIGKILL); // after any change of user, which clears it
        });
        program.start(ZENTHORAL_BIN, {});
    }

    // The program ends on SIGTERM as at a log-off, which only a running event loop can do.
    static void VerifyAnswersAndEnds(QProcess& program)
    {
        ::kill(pid_t(program.processId()), SIGTERM);
        QVERIFY2(program.waitForFinished(HangGuardMs), "the window is shown but the program does not answer");
        const QString err = QString::fromUtf8(program.readAllStandardError());
        QVERIFY2(program.exitStatus() == QProcess::NormalExit && program.exitCode() == 0 && !err.contains("Exception"),
                 qPrintable(QStringLiteral("exit code %1\n").arg(program.exitCode()) + err));
    }

private slots:
    void initTestCase()
    {
        if (QStandardPaths::findExecutable("Xvfb").isEmpty() || QStandardPaths::findExecutable("xdotool").isEmpty())
            QFAIL("Xvfb or xdotool is missing (tools/install-deps --tests installs them)");
        // The server writes its display number to standard output, and ends with this test.
        xServer_.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
        xServer_.start("Xvfb", {"-displayfd", "1", "-screen", "0", "1024x768x24", "-nolisten", "tcp", "-noreset"});
        QVERIFY(xServer_.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(xServer_.canReadLine() || xServer_.state() != QProcess::Running, HangGuardMs);
        const QByteArray number = xServer_.readLine().trimmed();
        QVERIFY2(!number.isEmpty(), xServer_.readAllStandardError().constData());
        display_ = ":" + QString::fromLatin1(number);
    }

    void cleanupTestCase()
    {
        xServer_.kill();
        xServer_.waitForFinished();
    }

    void tooFewThreadsShowTheWindowOrEndWithTheReport_data()
    {
        QTest::addColumn<Limit>("limit");
        QTest::addColumn<int>("extraThreads"); // threads allowed beside the main one
        QTest::addColumn<bool>("quiet"); // the toolkit's messages switched off by logging rules
        QTest::addColumn<bool>("windowNeeded"); // enough threads that the start must succeed
        for (const auto& [limit, name] :
             {std::pair{Limit::PidsCgroup, "pids cgroup"}, std::pair{Limit::ProcessLimit, "process limit"}}) {
            for (int extra = 0; extra <= 3; ++extra)
                QTest::addRow("%s, main thread + %d", name, extra) << limit << extra << false << false;
            QTest::addRow("%s, plenty of threads", name) << limit << 64 << false << true;
        }
        // A refused thread is told only by a message, which logging rules can silence. The D-Bus
        // thread's refusal must be seen all the same; the X reader's, missed, leaves a window that
        // never answers input, though the start goes on.
        for (int extra = 0; extra <= 1; ++extra)
            QTest::addRow("pids cgroup, main thread + %d, messages off", extra) << Limit::PidsCgroup << extra << true << false;
    }

    void tooFewThreadsShowTheWindowOrEndWithTheReport()
    {
        QFETCH(Limit, limit);
        QFETCH(int, extraThreads);
        QFETCH(bool, quiet);
        QFETCH(bool, windowNeeded);
        const int maxTasks = 1 + extraThreads;

        QTemporaryDir home;
        QVERIFY(MakeHome(home));

        std::unique_ptr<PidsCgroup> cgroup;
        std::function<void()> enterLimit;
        if (limit == Limit::PidsCgroup) {
            cgroup = std::make_unique<PidsCgroup>(maxTasks);
            if (!cgroup->IsValid())
                QSKIP(qPrintable("no pids cgroup to limit the program's threads: " + cgroup->Reason()));
            enterLimit = EnterCgroup(*cgroup);
        } else {
            // Root's processes are exempt from the limit, and another user's count includes all it runs.
            if (::geteuid() != 0)
                QSKIP("the process limit needs a user of the program's own, and only root can switch to one");
            const uid_t user = UnusedUserId();
            if (user == 0)
                QSKIP("no unused user id to run the program as");
            if (!OthersCanRun(ZENTHORAL_BIN))
                QSKIP("the program's folders keep other users out");
            for (const QString& folder : {home.path(), home.filePath("runtime")})
                QVERIFY(::chown(QFile::encodeName(folder).constData(), user, user) == 0);
            enterLimit = [user, maxTasks] {
                const rlimit tasks{rlim_t(maxTasks), rlim_t(maxTasks)};
                if (::setgroups(0, nullptr) != 0 || ::setgid(user) != 0 || ::setuid(user) != 0
                    || ::setrlimit(RLIMIT_NPROC, &tasks) != 0)
                    ::_exit(126);
            };
        }

        QProcessEnvironment environment = ProgramEnvironment(home);
        if (quiet)
            environment.insert("QT_LOGGING_RULES", "*=false");
        QProcess program;
        Start(program, environment, enterLimit);
        QVERIFY(program.waitForStarted());

        bool shown = false;
        const QDeadlineTimer guard(HangGuardMs);
        while (!guard.hasExpired() && !program.waitForFinished(20))
            if ((shown = !WindowOf(program).isEmpty()))
                break;
        if (!shown && program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished();
            QFAIL(qPrintable("no window and no end: the start hung\n" + program.readAllStandardError()));
        }
        if (shown) {
            VerifyAnswersAndEnds(program);
            return;
        }
        const QString err = QString::fromUtf8(program.readAllStandardError());
        QVERIFY2(!windowNeeded, qPrintable("no window with threads enough:\n" + err));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 1);
        // The report's first line, then the error's message with its full stop.
        const QRegularExpression report("^Exception \\S+ in module zenthoral at 0x[0-9a-f]+\\.\\n[^\\n]*\\S[^\\n]*\\.\\n",
                                        QRegularExpression::MultilineOption);
        QVERIFY2(report.match(err).hasMatch(), qPrintable(err));
    }

    void refusedWorkersLaterStaySilent()
    {
        PidsCgroup cgroup(64);
        if (!cgroup.IsValid())
            QSKIP(qPrintable("no pids cgroup to refuse the workers' threads: " + cgroup.Reason()));
        QTemporaryDir home;
        QVERIFY(MakeHome(home));
        QProcess program;
        Start(program, ProgramEnvironment(home), EnterCgroup(cgroup));
        QVERIFY(program.waitForStarted());
        QString window;
        QTRY_VERIFY_WITH_TIMEOUT(!(window = WindowOf(program)).isEmpty() || program.state() != QProcess::Running, HangGuardMs);
        QVERIFY2(!window.isEmpty(), program.readAllStandardError().constData());

        // Up with every thread it asked for, and now none to spare: a press's four workers are refused.
        QVERIFY(cgroup.SetMax(cgroup.Tasks()));
        const int refused = cgroup.Refusals();
        const int startButtonX = 272 + 97 / 2, startButtonY = 16 + 25 / 2;
        XDoTool({"mousemove", "--window", window, QString::number(startButtonX), QString::number(startButtonY), "click", "1"});
        const QDeadlineTimer guard(HangGuardMs);
        while (cgroup.Refusals() < refused + 4 && program.state() == QProcess::Running && !guard.hasExpired())
            program.waitForFinished(20);
        const int seen = cgroup.Refusals() - refused;
        if (seen < 4 || program.state() != QProcess::Running) {
            const bool ended = program.state() != QProcess::Running;
            program.kill();
            program.waitForFinished();
            QFAIL(qPrintable(QStringLiteral("%1 of the press's 4 workers refused; the program %2\n")
                                 .arg(seen)
                                 .arg(ended ? "ended" : "still runs")
                             + program.readAllStandardError()));
        }
        VerifyAnswersAndEnds(program);
    }
};

QTEST_GUILESS_MAIN(TestThreadLimits)

#include "tst_threadlimits.moc"
