// How errors reach the user: the texts of the reports, and what the program does after each kind.

#include "platform/fatal/FatalError.h"

#include "XServer.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

#include <optional>

class TestErrors : public QObject {
    Q_OBJECT

private:
    struct Outcome {
        int exitCode = -1;
        QProcess::ExitStatus status = QProcess::CrashExit;
        QString out, err;
    };

    static Outcome Run(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment)
    {
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(program, arguments);
        if (!process.waitForFinished(60000)) { // a hang guard, never a measure
            process.kill();
            process.waitForFinished();
        }
        return {process.exitCode(), process.exitStatus(), QString::fromUtf8(process.readAllStandardOutput()),
                QString::fromUtf8(process.readAllStandardError())};
    }

private slots:
    void fullStop_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("without") << "Out of memory"
                                 << "Out of memory.";
        QTest::newRow("ending in a full stop") << "Out of memory."
                                               << "Out of memory.";
        QTest::newRow("ending in other punctuation") << "Really?"
                                                     << "Really?.";
        QTest::newRow("full stop inside") << "v1.2 failed"
                                          << "v1.2 failed.";
    }

    void fullStop()
    {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        QCOMPARE(WithFullStop(message), shown);
        const QString text = UnhandledErrorText({"std::bad_alloc", message}, "zenthoral", reinterpret_cast<void*>(0x4a2f0));
        QCOMPARE(text, "Exception std::bad_alloc in module zenthoral at 0x4a2f0.\n" + shown);
    }

    // The report is formatted without printf, which may ask for memory; the address still reads as the
    // toolkit's %p writes it.
    void addressReadsAsPrintfWritesIt_data()
    {
        QTest::addColumn<quintptr>("address");
        QTest::newRow("small") << quintptr(0x4a2f0);
        QTest::newRow("one digit") << quintptr(0x7);
        QTest::newRow("typical of a program") << quintptr(0x55d54e3d935e);
        QTest::newRow("every bit set") << ~quintptr(0);
        QTest::newRow("null") << quintptr(0);
    }

    void addressReadsAsPrintfWritesIt()
    {
        QFETCH(quintptr, address);
        const auto* const pointer = reinterpret_cast<const void*>(address);
        QCOMPARE(UnhandledErrorText({"std::bad_alloc", ""}, "zenthoral", pointer),
                 QString::asprintf("Exception std::bad_alloc in module zenthoral at %p.\n", pointer));
    }

    void describesTheError_data()
    {
        QTest::addColumn<int>("which");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        QTest::newRow("standard") << 0 << "std::runtime_error"
                                  << "disk on fire";
        QTest::newRow("allocation") << 1 << "std::bad_alloc"
                                    << "std::bad_alloc";
        QTest::newRow("not an exception class") << 2 << "int"
                                                << "";
    }

    void describesTheError()
    {
        QFETCH(int, which);
        QFETCH(QString, kind);
        QFETCH(QString, message);
        std::exception_ptr error;
        try {
            if (which == 0)
                throw std::runtime_error("disk on fire");
            if (which == 1)
                throw std::bad_alloc();
            throw 42;
        } catch (...) {
            error = std::current_exception();
        }
        const ErrorDescription description = DescribeError(error);
        QCOMPARE(description.kind, kind);
        QCOMPARE(description.message, message);
    }

    void unhandledErrorsEndTheProgram_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        QTest::newRow("at start-up") << "startup"
                                     << "std::runtime_error"
                                     << "the window could not be built.";
        QTest::newRow("in a worker") << "worker"
                                     << "std::length_error"
                                     << "worker gave up.";
        QTest::newRow("carried back by Synchronize") << "synchronize"
                                                     << "std::bad_alloc"
                                                     << "std::bad_alloc.";
        QTest::newRow("ending in std::terminate") << "terminate"
                                                  << "std::domain_error"
                                                  << "escaped a thread of its own.";
        QTest::newRow("in a worker, the UI thread busy for long") << "busy"
                                                                  << "std::length_error"
                                                                  << "worker gave up.";
    }

    // The report as standard error has it; message with its full stop.
    static QRegularExpression ReportOnStandardError(const QString& module, const QString& kind, const QString& message)
    {
        return QRegularExpression("Exception " + QRegularExpression::escape(kind) + " in module "
                                  + QRegularExpression::escape(module) + " at 0x[0-9a-f]+\\.\\n"
                                  + QRegularExpression::escape(message) + "\\n");
    }

    // Exit code 1 after the report on standard error and the same text in a task-modal box titled
    // "Application Error", which the program under test answers itself.
    static void VerifyUnhandledErrorReport(const Outcome& outcome, const QString& module, const QString& kind,
                                           const QString& message)
    {
        QCOMPARE(outcome.status, QProcess::NormalExit);
        QCOMPARE(outcome.exitCode, 1);
        const QRegularExpressionMatch match = ReportOnStandardError(module, kind, message).match(outcome.err);
        QVERIFY2(match.hasMatch(), qPrintable(outcome.err));
        const QString box = "BOX Application Error|" + match.captured().trimmed() + "|modal=2";
        QVERIFY2(outcome.out.contains(box), qPrintable(outcome.out));
    }

    void unhandledErrorsEndTheProgram()
    {
        QFETCH(QString, mode);
        QFETCH(QString, kind);
        QFETCH(QString, message);
        const Outcome outcome = Run(FAULT_APP, {mode}, QProcessEnvironment::systemEnvironment());
        VerifyUnhandledErrorReport(outcome, "fault_app", kind, message);
    }

    void anUnhandledErrorAsTheProgramEndsStillEndsItWithCodeOne_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("runs");
        QTest::addColumn<bool>("reportSeen"); // standard error reaches the test as the program wrote it
        QTest::addColumn<bool>("boxShown");
        // Where the loop's end meets the report differs from run to run; the other two points are fixed.
        QTest::newRow("loop told to end as the worker fails") << "during-loop" << 40 << true << false;
        QTest::newRow("report waiting for its box as the loop ends") << "at-close" << 3 << true << true;
        // The fixture holds standard error itself here, and what it passes on may be cut short by the end.
        QTest::newRow("report under way at the normal exit") << "after-close" << 3 << false << false;
    }

    // A worker fails while the program ends; the fixture says on standard output that it reached the point
    // it was asked for.
    void anUnhandledErrorAsTheProgramEndsStillEndsItWithCodeOne()
    {
        QFETCH(QString, mode);
        QFETCH(int, runs);
        QFETCH(bool, reportSeen);
        QFETCH(bool, boxShown);
        for (int run = 1; run <= runs; ++run) {
            const Outcome outcome = Run(EXIT_RACE_APP, {mode}, QProcessEnvironment::systemEnvironment());
            const QString context = QStringLiteral("run %1 of %2\n%3%4").arg(run).arg(runs).arg(outcome.out, outcome.err);
            QVERIFY2(outcome.out.contains("REACHED " + mode), qPrintable(context));
            QVERIFY2(outcome.status == QProcess::NormalExit && outcome.exitCode == 1, qPrintable(context));
            if (boxShown)
                VerifyUnhandledErrorReport(outcome, "exit_race_app", "std::runtime_error", "failed as the program ended.");
            else if (reportSeen)
                QVERIFY2(outcome.err.contains(
                             ReportOnStandardError("exit_race_app", "std::runtime_error", "failed as the program ended.")),
                         qPrintable(context));
        }
    }

    void withNoBoxToShowTheReportStillEndsTheProgramWithCodeOne_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("boxCrashes"); // building the box brings the toolkit down
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        QTest::newRow("box crashing, the UI thread's own report") << "startup" << true << "std::runtime_error"
                                                                  << "the window could not be built.";
        QTest::newRow("box crashing, a worker's report") << "worker" << true << "std::length_error"
                                                         << "worker gave up.";
        // The worker's report waits a while for the UI thread, then ends the program without it.
        QTest::newRow("UI thread stopped for good") << "stuck" << false << "std::length_error"
                                                    << "worker gave up.";
    }

    void withNoBoxToShowTheReportStillEndsTheProgramWithCodeOne()
    {
        QFETCH(QString, mode);
        QFETCH(bool, boxCrashes);
        QFETCH(QString, kind);
        QFETCH(QString, message);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        if (boxCrashes) {
            environment.insert("LD_PRELOAD", BOX_CRASH_FAULT);
            environment.insert("ASAN_OPTIONS", environment.value("ASAN_OPTIONS") + ":verify_asan_link_order=0");
        }
        const Outcome outcome = Run(FAULT_APP, {mode}, environment);
        QCOMPARE(outcome.status, QProcess::NormalExit);
        QCOMPARE(outcome.exitCode, 1);
        QVERIFY2(outcome.err.contains(ReportOnStandardError("fault_app", kind, message)), qPrintable(outcome.err));
        QVERIFY2(!outcome.out.contains("BOX "), qPrintable(outcome.out));
    }

    // A log-off's signal while a worker's report waits for a UI thread that never comes back: the
    // error still ends the program with exit code 1, not the signal's 0.
    void aSignalDuringAReportLeavesExitCodeOne()
    {
        QProcess program;
        program.start(FAULT_APP, {QStringLiteral("stuck")});
        QVERIFY(program.waitForStarted());
        // The report is on standard error before the worker asks for its box: it has begun.
        program.setReadChannel(QProcess::StandardError);
        const QByteArray begun = "Exception std::length_error in module fault_app at 0x";
        QByteArray err;
        while (!err.contains(begun) && program.waitForReadyRead(60'000))
            err += program.readAllStandardError();
        QVERIFY2(err.contains(begun), err.constData());
        QCOMPARE(::kill(pid_t(program.processId()), SIGTERM), 0);
        QVERIFY(program.waitForFinished(60'000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 1);
    }

    void anErrorWhileTheRealMainWindowIsBuiltEndsTheProgram()
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("LD_PRELOAD", WINDOW_CREATION_FAULT);
        // A sanitizer's runtime wants to be the first library; here the fault comes first.
        environment.insert("ASAN_OPTIONS", environment.value("ASAN_OPTIONS") + ":verify_asan_link_order=0");
        const Outcome outcome = Run(ZENTHORAL_BIN, {}, environment);
        VerifyUnhandledErrorReport(outcome, "zenthoral", "std::bad_alloc", "std::bad_alloc.");
    }

    void anErrorInAHandlerIsShownAndTheLoopGoesOn_data()
    {
        // The box's title is the program file's name cut at its first full stop, every letter after
        // the first in lower case.
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("title");
        QTest::newRow("as built") << "fault_app"
                                  << "fault_app";
        QTest::newRow("full stop and capitals") << "Fault.App"
                                                << "Fault";
        QTest::newRow("all capitals, two full stops") << "FAULT.APP.BIN"
                                                      << "Fault";
        QTest::newRow("capitals inside") << "fAULT_App"
                                         << "fault_app";
    }

    void anErrorInAHandlerIsShownAndTheLoopGoesOn()
    {
        QFETCH(QString, fileName);
        QFETCH(QString, title);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString program = folder.filePath(fileName);
        QVERIFY(QFile::copy(FAULT_APP, program)); // a copy: the name is read from the file the process runs
        const Outcome outcome = Run(program, {"handler"}, QProcessEnvironment::systemEnvironment());
        QCOMPARE(outcome.exitCode, 0);
        QVERIFY2(outcome.out.contains("BOX " + title + "|a handler failed.|"), qPrintable(outcome.out));
        QVERIFY(outcome.out.contains("LOOP still running"));
        QVERIFY2(!outcome.err.contains("Exception"), qPrintable(outcome.err));
    }

    // A display that cannot be opened, or one the toolkit cannot paint on: the platform's error report on
    // standard error, never a blank window.
    void aDisplayThatCannotServeIsAnErrorAtStartUp_data()
    {
        QTest::addColumn<QString>("screen"); // of an X server of the test's own; empty: no server at all
        QTest::addColumn<QString>("message"); // a pattern of the report's message line
        QTest::addColumn<QString>("told"); // what standard error also tells
        QTest::newRow("no server") << ""
                                   << "[^\\n]*platform plugin[^\\n]*"
                                   << "could not connect to display";
        QTest::newRow("8 bits a pixel") << "640x480x8"
                                        << "The display has 8 bits a pixel; [^\\n]*"
                                        << "";
    }

    void aDisplayThatCannotServeIsAnErrorAtStartUp()
    {
        QFETCH(QString, screen);
        QFETCH(QString, message);
        QFETCH(QString, told);
        std::optional<XServer> server;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "xcb");
        environment.insert("DISPLAY", ":65000"); // no server answers there
        if (!screen.isEmpty()) {
            if (!XServer::Available())
                QSKIP("Xvfb is missing (tools/install-deps --tests installs it)");
            server.emplace(screen);
            QVERIFY(!server->Display().isEmpty());
            environment = server->ProgramEnvironment();
        }
        const Outcome outcome = Run(ZENTHORAL_BIN, {}, environment);
        QCOMPARE(outcome.status, QProcess::NormalExit); // a report, not the toolkit's abort
        QCOMPARE(outcome.exitCode, 1);
        const QRegularExpression report("Exception EPlatformError in module zenthoral at 0x[0-9a-f]+\\.\\n" + message
                                        + "\\.\\n");
        QVERIFY2(outcome.err.contains(report), qPrintable(outcome.err));
        QVERIFY2(outcome.err.contains(told), qPrintable(outcome.err));
        QVERIFY2(!outcome.err.contains("QPainter"), qPrintable(outcome.err));
    }
};

QTEST_GUILESS_MAIN(TestErrors)

#include "tst_errors.moc"
