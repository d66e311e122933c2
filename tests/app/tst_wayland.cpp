// The real program natively on Wayland, under weston's and GNOME's headless compositors. Wayland lets no
// client place its window, so the stored position is the compositor's to choose; the rest holds as on
// X11: the window's size, a run with the right sums, the keys, the close, and the compositor going away,
// which ends the session with exit code 0.

#include "Compositor.h"
#include "LongerRuns.h"
#include "ProbedProgram.h"
#include "RemoteKeys.h"
#include "RunBound.h"
#include "SineIntervalCount.h"

#include "engine/BenchmarkSum.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTest>

#include <memory>

Q_DECLARE_METATYPE(Compositor::Kind)

namespace {

constexpr int OuterWidth = 462;
constexpr int OuterHeight = 341;
constexpr int EndBoundMs = 1000; // from the close sent, or the compositor gone, to the program's end

std::unique_ptr<Compositor> StartCompositor(Compositor::Kind kind)
{
    auto compositor = std::make_unique<Compositor>(kind);
    if (compositor->WaylandDisplay().isEmpty())
        qWarning("the compositor did not come up; its log:\n%s", qPrintable(compositor->Log().right(3000)));
    return compositor;
}

QProcessEnvironment NativeEnvironment(const Compositor& compositor)
{
    QProcessEnvironment environment = compositor.SessionEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
    return environment;
}

QString LastLine(const QStringList& log, const QString& prefix)
{
    const QStringList lines = log.filter(QRegularExpression(QLatin1Char('^') + QRegularExpression::escape(prefix)));
    return lines.isEmpty() ? QString() : lines.last().mid(prefix.size());
}

} // namespace

class TestWayland : public QObject {
    Q_OBJECT

private:
    QString sumText;

    static void AddCompositorRows()
    {
        QTest::addColumn<Compositor::Kind>("kind");
        QTest::newRow("weston") << Compositor::Kind::Weston;
        QTest::newRow("mutter") << Compositor::Kind::Mutter;
    }

    static void SkipWhenMissing(Compositor::Kind kind)
    {
        const QString missing = Compositor::Missing(kind);
        if (!missing.isEmpty())
            QSKIP(qPrintable(QStringLiteral("not installed here: %1 (tools/install-deps --tests installs it)").arg(missing)));
    }

private slots:
    void initTestCase()
    {
        sumText = QString::number(CountSineAboveHalf(BenchmarkSum::Steps).count);
        RunBoundMs(0); // the loop it is measured by runs now, alone
    }

    // The window's size as stored, frame included, its controls' fonts unscaled; a run writes the sums
    // and the elapsed time; the close that follows ends the program with exit code 0.
    void windowAndRun_data() { AddCompositorRows(); }
    void windowAndRun()
    {
        QFETCH(Compositor::Kind, kind);
        SkipWhenMissing(kind);
        const auto compositor = StartCompositor(kind);
        QVERIFY(!compositor->WaylandDisplay().isEmpty());
        QProcessEnvironment probe;
        probe.insert(QStringLiteral("ZENTHORAL_PROBE_RUN"), QStringLiteral("1"));

        const ProbedRun run = RunProbed(NativeEnvironment(*compositor), probe, {}, RunBoundMs(4));

        QVERIFY2(run.finished && run.status == QProcess::NormalExit && run.exitCode == 0, qPrintable(run.Describe()));
        const QRegularExpressionMatch platform = QRegularExpression(QStringLiteral("^wayland\\|(\\d+),(\\d+),(\\d+),(\\d+)$"))
                                                     .match(LastLine(run.log, QStringLiteral("PLATFORM ")));
        QVERIFY2(platform.hasMatch(), qPrintable(run.Describe()));
        const int width = OuterWidth - platform.captured(1).toInt() - platform.captured(3).toInt();
        const int height = OuterHeight - platform.captured(2).toInt() - platform.captured(4).toInt();
        QCOMPARE(LastLine(run.log, QStringLiteral("WINDOW ")),
                 QStringLiteral("Zenthoral|ltr|fusion|1|%1x%2|11").arg(width).arg(height));
        const QString result = QStringLiteral("%1 %1 %1 %1 ").arg(sumText);
        const QString shown = LastLine(run.log, QStringLiteral("RESULT "));
        QVERIFY2(shown.startsWith(result), qPrintable(run.Describe()));
        QVERIFY2(QRegularExpression(QStringLiteral("^(0|[1-9][0-9]*)$")).match(shown.mid(result.size())).hasMatch(),
                 qPrintable(run.Describe()));
        QVERIFY2(run.log.filter(QStringLiteral("BOX ")).isEmpty(), qPrintable(run.Describe()));
    }

    // The keys as a person types them on mutter's keyboard: the tab order, typing into the memo, Return
    // and Space on the button, then Alt+F4, which mutter turns into a close.
    void keys_data() { AddCompositorRows(); }
    void keys()
    {
        QFETCH(Compositor::Kind, kind);
        SkipWhenMissing(kind);
        if (kind == Compositor::Kind::Weston)
            QSKIP("weston's headless backend takes no input from outside");
        const auto compositor = StartCompositor(kind);
        QVERIFY(!compositor->WaylandDisplay().isEmpty());
        QProcessEnvironment probe;
        probe.insert(QStringLiteral("ZENTHORAL_PROBE_WATCH"), QStringLiteral("1"));
        // Before the program: its window then has the keyboard's focus from the start.
        RemoteKeys keyboard(compositor->BusAddress());
        QVERIFY2(keyboard.Error().isEmpty(), qPrintable(keyboard.Error()));
        ProbedProgram program(NativeEnvironment(*compositor), probe);
        QVERIFY2(program.WaitForLine(QStringLiteral("FOCUS Thread2Result"), 60'000),
                 qPrintable(program.Log().join(QStringLiteral(" / "))));

        const auto focusAfter = [&](const QList<unsigned>& keys, const QString& control) {
            if (!keyboard.Chord(keys))
                return false;
            return QTest::qWaitFor([&] { return LastLine(program.Log(), QStringLiteral("FOCUS ")) == control; }, 10'000);
        };
        const QList<unsigned> tab{Keysym::Tab};
        const QStringList order{QStringLiteral("StartButton"),   QStringLiteral("Memo1"),      QStringLiteral("Thread3Result"),
                                QStringLiteral("Thread4Result"), QStringLiteral("ProcTime"),   QStringLiteral("Thread1Result"),
                                QStringLiteral("Thread2Result"), QStringLiteral("StartButton")};
        for (const QString& control : order.mid(0, 2))
            QVERIFY2(focusAfter(tab, control),
                     qPrintable(control + QStringLiteral(": ") + program.Log().join(QStringLiteral(" / "))));
        QVERIFY(keyboard.Type(QStringLiteral("typed")));
        QVERIFY2(QTest::qWaitFor(
                     [&] { return LastLine(program.Log(), QStringLiteral("TEXT Memo1|")).contains(QStringLiteral("typed")); },
                     10'000),
                 qPrintable(program.Log().join(QStringLiteral(" / "))));
        for (const QString& control : order.mid(2))
            QVERIFY2(focusAfter(tab, control),
                     qPrintable(control + QStringLiteral(": ") + program.Log().join(QStringLiteral(" / "))));
        QVERIFY2(focusAfter({Keysym::ShiftL, Keysym::Tab}, QStringLiteral("Thread2Result")),
                 qPrintable(program.Log().join(QStringLiteral(" / "))));
        QVERIFY2(focusAfter(tab, QStringLiteral("StartButton")), qPrintable(program.Log().join(QStringLiteral(" / "))));

        // A key held past the compositor's repeat delay presses again, as on a machine too busy to take
        // the key's release in time: at least one press is what each key must give.
        const auto clicks = [&] { return program.Log().filter(QStringLiteral("CLICKED")).size(); };
        QVERIFY(keyboard.Chord({Keysym::Return}));
        QVERIFY2(QTest::qWaitFor([&] { return clicks() >= 1; }, 10'000), qPrintable(program.Log().join(QStringLiteral(" / "))));
        for (const char* box : {"Thread1Result", "Thread2Result", "Thread3Result", "Thread4Result"})
            QVERIFY2(QTest::qWaitFor(
                         [&] { return LastLine(program.Log(), QStringLiteral("TEXT %1|").arg(QLatin1String(box))) == sumText; },
                         RunBoundMs(4)),
                     qPrintable(program.Log().join(QStringLiteral(" / "))));
        const int beforeSpace = clicks();
        QVERIFY(keyboard.Chord({Keysym::Space}));
        QVERIFY2(QTest::qWaitFor([&] { return clicks() > beforeSpace; }, 10'000),
                 qPrintable(program.Log().join(QStringLiteral(" / "))));

        QElapsedTimer sent;
        QVERIFY(keyboard.Chord({Keysym::AltL, Keysym::F4}));
        sent.start();
        const ProbedRun run = program.Finish(60'000);
        QVERIFY2(run.finished && run.status == QProcess::NormalExit && run.exitCode == 0, qPrintable(run.Describe()));
        QVERIFY2(sent.elapsed() <= EndBoundMs, qPrintable(QStringLiteral("ended %1 ms after Alt+F4").arg(sent.elapsed())));
    }

    // Alt+F4 on mutter, idle and while a run goes on, ends the program with exit code 0 at once, every
    // time: the toolkit's teardown on Wayland could hang now and then, so one close proves little.
    void closes_data()
    {
        QTest::addColumn<bool>("duringARun");
        QTest::newRow("idle") << false;
        QTest::newRow("during a run") << true;
    }
    void closes()
    {
        QFETCH(bool, duringARun);
        SkipWhenMissing(Compositor::Kind::Mutter);
        const auto compositor = StartCompositor(Compositor::Kind::Mutter);
        QVERIFY(!compositor->WaylandDisplay().isEmpty());
        RemoteKeys keyboard(compositor->BusAddress());
        QVERIFY2(keyboard.Error().isEmpty(), qPrintable(keyboard.Error()));
        QProcessEnvironment probe;
        probe.insert(QStringLiteral("ZENTHORAL_PROBE_WATCH"), QStringLiteral("1"));
        for (int round = 1; round <= 10; ++round) {
            ProbedProgram program(NativeEnvironment(*compositor), probe);
            QVERIFY2(program.WaitForLine(QStringLiteral("FOCUS Thread2Result"), 60'000),
                     qPrintable(program.Log().join(QStringLiteral(" / "))));
            if (duringARun) {
                QVERIFY(keyboard.Chord({Keysym::Tab}));
                QVERIFY2(program.WaitForLine(QStringLiteral("FOCUS StartButton"), 10'000),
                         qPrintable(program.Log().join(QStringLiteral(" / "))));
                // The first run written, then a second one going, as a person would close the window.
                QVERIFY(keyboard.Chord({Keysym::Return}));
                QVERIFY2(program.WaitForLine(QStringLiteral("TEXT ProcTime|"), RunBoundMs(4)),
                         qPrintable(program.Log().join(QStringLiteral(" / "))));
                // At least one more press: a key the compositor repeats presses more than once.
                const qsizetype before = program.Log().filter(QStringLiteral("CLICKED")).size();
                QVERIFY(keyboard.Chord({Keysym::Space}));
                QVERIFY2(
                    QTest::qWaitFor([&] { return program.Log().filter(QStringLiteral("CLICKED")).size() > before; }, 10'000),
                    qPrintable(program.Log().join(QStringLiteral(" / "))));
            }
            QElapsedTimer sent;
            QVERIFY(keyboard.Chord({Keysym::AltL, Keysym::F4}));
            sent.start();
            const ProbedRun run = program.Finish(60'000);
            QVERIFY2(run.finished && run.status == QProcess::NormalExit && run.exitCode == 0,
                     qPrintable(QStringLiteral("round %1: %2").arg(round).arg(run.Describe())));
            QVERIFY2(sent.elapsed() <= EndBoundMs,
                     qPrintable(QStringLiteral("round %1: ended %2 ms after Alt+F4").arg(round).arg(sent.elapsed())));
        }
    }

    // On a Wayland session that has an X server beside it, as GNOME's has, the window goes to the X server,
    // where it is placed and framed as stored; without one, or where it cannot be reached, onto Wayland.
    // The user's QT_QPA_PLATFORM decides over both.
    void defaultPlatform_data()
    {
        QTest::addColumn<QString>("display"); // DISPLAY, or "unset"
        QTest::addColumn<QString>("asked"); // QT_QPA_PLATFORM, or "unset"
        QTest::addColumn<QString>("platform");
        QTest::newRow("XWayland beside") << QString() << QStringLiteral("unset") << QStringLiteral("xcb");
        QTest::newRow("XWayland beside, wayland asked for")
            << QString() << QStringLiteral("wayland") << QStringLiteral("wayland");
        QTest::newRow("no X server") << QStringLiteral("unset") << QStringLiteral("unset") << QStringLiteral("wayland");
        QTest::newRow("an X server that is not there")
            << QStringLiteral(":64999") << QStringLiteral("unset") << QStringLiteral("wayland");
    }
    void defaultPlatform()
    {
        QFETCH(QString, display);
        QFETCH(QString, asked);
        QFETCH(QString, platform);
        SkipWhenMissing(Compositor::Kind::Mutter);
        const auto compositor = StartCompositor(Compositor::Kind::Mutter);
        QVERIFY(!compositor->WaylandDisplay().isEmpty());
        QProcessEnvironment environment = compositor->SessionEnvironment();
        environment.insert(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("wayland"));
        environment.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("GNOME"));
        if (display == QLatin1String("unset"))
            environment.remove(QStringLiteral("DISPLAY"));
        else if (!display.isEmpty())
            environment.insert(QStringLiteral("DISPLAY"), display);
        if (asked != QLatin1String("unset"))
            environment.insert(QStringLiteral("QT_QPA_PLATFORM"), asked);
        QProcessEnvironment probe;
        probe.insert(QStringLiteral("ZENTHORAL_PROBE_RUN"), QStringLiteral("1"));

        const ProbedRun run = RunProbed(environment, probe, {}, RunBoundMs(4));

        QVERIFY2(run.finished && run.status == QProcess::NormalExit && run.exitCode == 0, qPrintable(run.Describe()));
        QVERIFY2(LastLine(run.log, QStringLiteral("PLATFORM ")).startsWith(platform + QLatin1Char('|')),
                 qPrintable(run.Describe()));
        QVERIFY2(LastLine(run.log, QStringLiteral("RESULT ")).startsWith(QStringLiteral("%1 %1 %1 %1 ").arg(sumText)),
                 qPrintable(run.Describe()));
    }

    // The compositor going away, as at many a log-off, ends the session: exit code 0 at once, with no
    // error report, idle or during a run.
    void compositorGoes_data()
    {
        QTest::addColumn<Compositor::Kind>("kind");
        QTest::addColumn<bool>("duringARun");
        for (const auto& [name, kind] :
             {std::pair{"weston", Compositor::Kind::Weston}, std::pair{"mutter", Compositor::Kind::Mutter}}) {
            QTest::addRow("%s, idle", name) << kind << false;
            QTest::addRow("%s, during a run", name) << kind << true;
        }
    }
    void compositorGoes()
    {
        QFETCH(Compositor::Kind, kind);
        QFETCH(bool, duringARun);
        SkipWhenMissing(kind);
        // A run already over when the compositor goes proves nothing: it is tried again longer.
        for (const int presses : LongerRuns(duringARun ? 16 : 0)) {
            const auto compositor = StartCompositor(kind);
            QVERIFY(!compositor->WaylandDisplay().isEmpty());
            QProcessEnvironment probe;
            if (duringARun)
                probe.insert(QStringLiteral("ZENTHORAL_PROBE_PRESSES"), QString::number(presses));
            ProbedProgram program(NativeEnvironment(*compositor), probe);
            QVERIFY2(program.WaitForLine(duringARun ? QStringLiteral("PRESSED") : QStringLiteral("WINDOW "), 60'000),
                     qPrintable(program.Log().join(QStringLiteral(" / "))));
            if (duringARun && !program.WorkersRunning())
                continue;

            // Timed from the compositor's end, when its sockets are closed: on a busy machine its own end
            // took over a second, which is no time of the program's.
            compositor->Kill();
            QElapsedTimer gone;
            gone.start();
            const ProbedRun run = program.Finish(60'000);
            const qint64 tookMs = gone.elapsed();

            QVERIFY2(run.finished && run.status == QProcess::NormalExit && run.exitCode == 0, qPrintable(run.Describe()));
            QVERIFY2(run.err.contains(QStringLiteral("The Wayland connection broke")), qPrintable(run.Describe()));
            QVERIFY2(!run.err.contains(QStringLiteral("Exception")), qPrintable(run.Describe()));
            QVERIFY2(run.log.filter(QStringLiteral("BOX ")).isEmpty(), qPrintable(run.Describe()));
            QVERIFY2(tookMs <= EndBoundMs,
                     qPrintable(QStringLiteral("ended %1 ms after the compositor was killed").arg(tookMs)));
            return;
        }
        QFAIL("no worker was still running after the most presses");
    }
};

QTEST_GUILESS_MAIN(TestWayland)

#include "tst_wayland.moc"
