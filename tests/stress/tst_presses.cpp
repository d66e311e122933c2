// Presses under stress on the real window: many in quick succession, and presses while the system
// refuses some of the threads.

#include "RunBound.h"
#include "TestMain.h"
#include "SineIntervalCount.h"
#include "TrackedLaunch.h"

#include "engine/BenchmarkSum.h"
#include "platform/controls/Application.h"
#include "ui/Main.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <array>
#include <bit>
#include <memory>

namespace {

constexpr int QuickPresses = 25;

const QRegularExpression NonNegativeDecimal(QStringLiteral("^(0|[1-9][0-9]*)$"));

QStringList ErrorBoxes; // what the application object would have shown in an error box

void RecordErrorBox(const QString& title, const QString& message)
{
    ErrorBoxes << title + QStringLiteral(": ") + message;
}

} // namespace

class TestPresses : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TMainForm> form;
    std::unique_ptr<TrackedLaunch> launch;
    QString sumText;
    TApplication::ErrorPresenter previousPresenter = nullptr;

    // In the order the workers of a press are created: TSecondThread first.
    std::array<TEdit*, 4> Boxes() const { return form->ResultBoxes(); }

    void Press() { QTest::mouseClick(form->StartButton, Qt::LeftButton); }

private slots:
    void initTestCase()
    {
        sumText = QString::number(CountSineAboveHalf(BenchmarkSum::Steps).count);
        previousPresenter = TApplication::SetErrorPresenter(&RecordErrorBox);
        RunBoundMs(0); // the loop it is measured by runs now, alone
    }

    void cleanupTestCase() { TApplication::SetErrorPresenter(previousPresenter); }

    void init()
    {
        // Each test starts as the program does.
        StartTicks = 0;
        ElapsedTicks = 0;
        FinishedCount = 0;
        ErrorBoxes.clear();
        // A widget touched from a worker's thread makes the toolkit complain about threads.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("thread"), QRegularExpression::CaseInsensitiveOption));
        form = std::make_unique<TMainForm>();
        MainForm = form.get();
        form->show();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
    }

    void cleanup()
    {
        // No worker may outlive the window it writes to, not even after a failed check.
        if (launch)
            QVERIFY(launch->AwaitEnded());
        launch.reset();
        MainForm = nullptr;
        form.reset();
    }

    void quickPressesAllEndWithTheSum()
    {
        std::array<QStringList, 4> written;
        QStringList procTimeWritten;
        QObject watch; // goes first: after a failed check, a late write finds nobody listening
        for (std::size_t i = 0; i < written.size(); ++i)
            connect(Boxes()[i], &QLineEdit::textChanged, &watch, [&written, i](const QString& text) { written[i] << text; });
        connect(form->ProcTime, &QLineEdit::textChanged, &watch,
                [&procTimeWritten](const QString& text) { procTimeWritten << text; });

        launch = std::make_unique<TrackedLaunch>();
        for (int press = 0; press < QuickPresses; ++press)
            Press();
        QCOMPARE(launch->Calls(), 4 * QuickPresses);
        QCOMPARE(launch->Started(), 4 * QuickPresses);
        QVERIFY(launch->AwaitEnded());

        QCOMPARE(FinishedCount, 4 * QuickPresses);
        for (std::size_t i = 0; i < written.size(); ++i) {
            QCOMPARE(Boxes()[i]->text(), sumText);
            // Every worker's write carried the sum; after the first, a box already showed it.
            QCOMPARE(written[i], QStringList{sumText});
        }
        QCOMPARE(procTimeWritten.size(), 1);
        QVERIFY2(NonNegativeDecimal.match(procTimeWritten.front()).hasMatch(), qPrintable(procTimeWritten.front()));
        QCOMPARE(procTimeWritten.front(), QString::number(ElapsedTicks));
        QCOMPARE(form->ProcTime->text(), procTimeWritten.front());
        QVERIFY2(ErrorBoxes.isEmpty(), qPrintable(ErrorBoxes.join('\n')));
    }

    void refusedThreads_data()
    {
        // Bit n refuses the n-th creation of the press: TSecondThread (Thread1Result) is bit 0.
        QTest::addColumn<quint32>("refused");
        QTest::newRow("every second") << quint32(0b1010);
        QTest::newRow("every second from the first") << quint32(0b0101);
        QTest::newRow("the first") << quint32(0b0001);
        QTest::newRow("the last") << quint32(0b1000);
        QTest::newRow("all four") << quint32(0b1111);
        QTest::newRow("none") << quint32(0);
    }

    void refusedThreads()
    {
        QFETCH(quint32, refused);
        const std::array boxes = Boxes();
        for (std::size_t i = 0; i < boxes.size(); ++i)
            boxes[i]->setText(QStringLiteral("kept %1").arg(i + 1));
        std::array<std::unique_ptr<QSignalSpy>, 4> changes;
        for (std::size_t i = 0; i < boxes.size(); ++i)
            changes[i] = std::make_unique<QSignalSpy>(boxes[i], &QLineEdit::textChanged);
        QSignalSpy procTimeChanges(form->ProcTime, &QLineEdit::textChanged);
        const int started = 4 - std::popcount(refused);

        launch = std::make_unique<TrackedLaunch>(refused);
        Press();
        // The press went on past each refusal.
        QCOMPARE(launch->Calls(), 4);
        QCOMPARE(launch->Started(), started);
        QVERIFY(launch->AwaitEnded());

        // Only the workers that started sent a notice.
        QCOMPARE(FinishedCount, started);
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            const bool wasRefused = refused >> i & 1u;
            QCOMPARE(boxes[i]->text(), wasRefused ? QStringLiteral("kept %1").arg(i + 1) : sumText);
            QCOMPARE(changes[i]->count(), wasRefused ? 0 : 1);
        }
        if (started > 0) {
            QCOMPARE(procTimeChanges.count(), 1);
            QVERIFY2(NonNegativeDecimal.match(form->ProcTime->text()).hasMatch(), qPrintable(form->ProcTime->text()));
        } else {
            QCOMPARE(procTimeChanges.count(), 0);
            QCOMPARE(form->ProcTime->text(), QStringLiteral("ProcTime"));
        }
        // Nothing is shown for a refused thread.
        QVERIFY2(ErrorBoxes.isEmpty(), qPrintable(ErrorBoxes.join('\n')));

        // A refusal leaves nothing behind: the next press, with every thread granted, starts all four.
        const int before = FinishedCount;
        launch.reset();
        launch = std::make_unique<TrackedLaunch>();
        Press();
        QCOMPARE(launch->Started(), 4);
        QVERIFY(launch->AwaitEnded());
        QCOMPARE(FinishedCount, before + 4);
        for (QLineEdit* box : boxes)
            QCOMPARE(box->text(), sumText);
    }
};

ZENTHORAL_TEST_MAIN(TestPresses)

#include "tst_presses.moc"
