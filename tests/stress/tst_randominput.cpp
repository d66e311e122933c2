// A seeded random run of user input on the real window while workers run: clicks, double clicks,
// keys, typed text, resizes and presses of StartButton, all as real input events. The seed is printed
// first; ZENTHORAL_FUZZ_SEED replays a run, ZENTHORAL_FUZZ_SECONDS sets how long the input goes on.

#include "RunBound.h"
#include "TestMain.h"
#include "SineIntervalCount.h"
#include "MainWindowUnderTest.h"
#include "TrackedLaunch.h"

#include "engine/BenchmarkSum.h"
#include "platform/controls/Application.h"
#include "ui/Main.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <array>
#include <deque>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr int DefaultSeconds = 60;
// Each press asks for four workers, which is where the hundred comes from.
constexpr int MaxPresses = 25; // at most 100 workers, whose loops must end within the suite's time
constexpr int RecentActions = 25; // how much of the run a failure message shows

const QRegularExpression NonNegativeDecimal(QStringLiteral("^(0|[1-9][0-9]*)$"));

// The variable is read as a decimal number. Unset or unreadable, it leaves given false and the
// seed is drawn afresh, two 32-bit draws joined into one 64-bit value.
std::uint64_t Seed()
{
    bool given = false;
    const std::uint64_t seed = qEnvironmentVariable("ZENTHORAL_FUZZ_SEED").toULongLong(&given);
    if (given)
        return seed;
    std::random_device device;
    return (std::uint64_t(device()) << 32) | device();
}

// An unset, unreadable, zero or negative value gives DefaultSeconds, so the input loop has a
// positive duration, which pressAllowed divides by.
int Seconds()
{
    bool given = false;
    const int seconds = qEnvironmentVariableIntValue("ZENTHORAL_FUZZ_SECONDS", &given);
    return given && seconds > 0 ? seconds : DefaultSeconds;
}

struct Key {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    const char* name;
};

// A key is picked by its index here, so adding, removing or moving an entry changes what a known
// seed replays.
const std::array Keys{
    Key{Qt::Key_Tab, Qt::NoModifier, "Tab"},
    Key{Qt::Key_Backtab, Qt::ShiftModifier, "Shift+Tab"},
    Key{Qt::Key_Left, Qt::NoModifier, "Left"},
    Key{Qt::Key_Right, Qt::NoModifier, "Right"},
    Key{Qt::Key_Up, Qt::NoModifier, "Up"},
    Key{Qt::Key_Down, Qt::NoModifier, "Down"},
    Key{Qt::Key_Home, Qt::NoModifier, "Home"},
    Key{Qt::Key_End, Qt::ShiftModifier, "Shift+End"},
    Key{Qt::Key_Backspace, Qt::NoModifier, "Backspace"},
    Key{Qt::Key_Delete, Qt::NoModifier, "Delete"},
    Key{Qt::Key_Return, Qt::NoModifier, "Return"},
    Key{Qt::Key_Enter, Qt::KeypadModifier, "Enter"},
    Key{Qt::Key_Space, Qt::NoModifier, "Space"},
    Key{Qt::Key_Escape, Qt::NoModifier, "Escape"},
    Key{Qt::Key_A, Qt::ControlModifier, "Ctrl+A"},
    Key{Qt::Key_C, Qt::ControlModifier, "Ctrl+C"},
    Key{Qt::Key_V, Qt::ControlModifier, "Ctrl+V"},
    Key{Qt::Key_X, Qt::ControlModifier, "Ctrl+X"},
    Key{Qt::Key_Z, Qt::ControlModifier, "Ctrl+Z"},
    Key{Qt::Key_Y, Qt::ControlModifier, "Ctrl+Y"},
    Key{Qt::Key_Insert, Qt::ShiftModifier, "Shift+Insert"},
};

// Used when StartButton has the focus: such a key may count as a press there, so it is held to the
// same quota as a click.
bool PressesAButton(const Key& key)
{
    return key.key == Qt::Key_Space || key.key == Qt::Key_Return || key.key == Qt::Key_Enter;
}

} // namespace

// The signal handlers only record what they find wrong, since a failed check inside a lambda would
// leave just the lambda; the test's loop looks at violations after each action. Nothing resets
// presses, step, watches or violations, so a second test in this class would start with what the
// first one left.
class TestRandomInput : public QObject {
    Q_OBJECT

private:
    // What the signals of one box say about it. A user's edit emits textEdited just before its
    // textChanged; a textChanged on its own is a write by the program.
    struct Watch {
        QLineEdit* box = nullptr;
        bool resultBox = true;
        bool userEditPending = false;
        bool writtenByWorker = false; // and not edited by the user since
        // Counts changes of the text, not calls: setting the text a box already shows emits no
        // textChanged. Four workers' writes of the same sum may thus count as one.
        int programWrites = 0;
        int userEdits = 0;
    };

    std::unique_ptr<TMainForm> form;
    std::unique_ptr<TrackedLaunch> launch;
    // ProcTime is watched last, and the end of the test finds it with back().
    std::vector<Watch> watches;
    QStringList violations;
    std::deque<QString> recent;
    QString sumText;
    // Counted from StartButton's clicked signal, not from the events sent, so a press by key or by
    // a click at a window position counts too.
    int presses = 0;
    int step = 0;

    void Violation(const QString& what) { violations << QStringLiteral("step %1: %2").arg(step).arg(what); }

    void WatchBox(QLineEdit* box, bool resultBox)
    {
        watches.push_back({box, resultBox});
        // The handlers keep the index, not a reference: a later push_back may move the elements.
        const std::size_t index = watches.size() - 1;
        connect(box, &QLineEdit::textEdited, this, [this, index] {
            Watch& watch = watches[index];
            watch.userEditPending = true;
            if (watch.box == form->Thread2Result)
                Violation(QStringLiteral("the user edited Thread2Result"));
        });
        connect(box, &QLineEdit::textChanged, this, [this, index](const QString& text) {
            Watch& watch = watches[index];
            // The flag is taken as it is read, so one edit excuses one change. Left set, it would
            // pass off the next write by a worker as the user's.
            if (std::exchange(watch.userEditPending, false)) {
                ++watch.userEdits;
                watch.writtenByWorker = false;
                return;
            }
            ++watch.programWrites;
            if (watch.resultBox) {
                if (text != sumText)
                    Violation(QStringLiteral("%1 written with %2").arg(watch.box->objectName(), text));
                // From here CheckBoxes expects the box to go on showing the sum, until an edit by
                // the user clears the flag.
                watch.writtenByWorker = true;
            } else {
                if (watch.programWrites > 1)
                    Violation(QStringLiteral("ProcTime written again, with %1").arg(text));
                if (!NonNegativeDecimal.match(text).hasMatch())
                    Violation(QStringLiteral("ProcTime written with %1").arg(text));
            }
        });
    }

    // Run after each action that was carried out and once more when the workers have ended. A box
    // the user has edited since its last write is left out, as it may show anything.
    void CheckBoxes()
    {
        for (const Watch& watch : watches)
            if (watch.writtenByWorker && watch.box->text() != sumText)
                Violation(QStringLiteral("%1 shows %2, not the sum it was written with")
                              .arg(watch.box->objectName(), watch.box->text()));
        // Calls() first waits, within a bound, for the launcher to have tried every start asked
        // for, so the count is not read halfway through a press. After 3 presses it must be 12.
        if (launch->Calls() != 4 * presses)
            Violation(QStringLiteral("%1 presses asked for %2 workers").arg(presses).arg(launch->Calls()));
    }

    QString Report() const
    {
        QStringList lines = violations;
        lines << QStringLiteral("last actions:");
        for (const QString& action : recent)
            lines << QStringLiteral("  ") + action;
        return lines.join(QLatin1Char('\n'));
    }

    // Called before the event is sent, so that the action that brings on a violation is already
    // the last one in the report.
    void Note(const QString& action)
    {
        recent.push_back(QStringLiteral("%1: %2").arg(step).arg(action));
        if (recent.size() > RecentActions)
            recent.pop_front();
    }

    // The controls a click can land on: the thirteen of the window and the client area's scroll bars.
    std::vector<QWidget*> Targets() const
    {
        std::vector<QWidget*> targets;
        // Direct children only: the inner widgets of a control are left to the clicks at a window
        // position, which find them through childAt.
        for (QWidget* child : form->ClientArea()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            targets.push_back(child);
        if (auto* scroller = form->findChild<QScrollArea*>()) {
            // These exist even while hidden, so the list can be made once; the loop passes over a
            // target that is not visible at the time.
            targets.push_back(scroller->horizontalScrollBar());
            targets.push_back(scroller->verticalScrollBar());
        }
        return targets;
    }

private slots:
    void initTestCase()
    {
        sumText = QString::number(CountSineAboveHalf(BenchmarkSum::Steps).count);
        RunBoundMs(0); // the loop it is measured by runs now, alone
    }

    // Qt Test calls this after a failed check too, when form or launch may still be null;
    // CloseMainWindow accepts both.
    void cleanup() { QVERIFY(CloseMainWindow(form, launch)); }

    void randomInputKeepsTheResults()
    {
        const std::uint64_t seed = Seed();
        const int seconds = Seconds();
        qInfo("seed %llu (ZENTHORAL_FUZZ_SEED=%llu replays this run), %d s of input", static_cast<unsigned long long>(seed),
              static_cast<unsigned long long>(seed), seconds);
        // Every random choice of the run draws from this one generator, so adding or reordering
        // draws changes what a seed replays. The remainders below stand in for the library's
        // distributions, whose results differ between implementations.
        std::mt19937_64 random(seed);
        const auto chance = [&random](int percent) { return int(random() % 100) < percent; };
        // Both ends are included: between(20, 200) takes the remainder by 181 and gives 20 to 200.
        // low must not exceed high; with high one below low the remainder would be by zero.
        const auto between = [&random](int low, int high) { return low + int(random() % std::uint64_t(high - low + 1)); };

        QTest::failOnWarning(QRegularExpression(QStringLiteral("thread"), QRegularExpression::CaseInsensitiveOption));
        // In force before the first press, so that no worker starts uncounted.
        launch = std::make_unique<TrackedLaunch>();
        form = ShowMainWindow();
        QVERIFY(form);
        for (QLineEdit* box : form->ResultBoxes())
            WatchBox(box, true);
        WatchBox(form->ProcTime, false);
        connect(form->StartButton, &QPushButton::clicked, this, [this] { ++presses; });
        const std::vector<QWidget*> targets = Targets();
        const QSize storedSize = form->size();

        QElapsedTimer clock;
        clock.start();
        const qint64 durationMs = qint64(seconds) * 1000;
        // In a 60 s run the quota is 1 at the start, 2 from 2.4 s, and so on to 25 at 57.6 s. The
        // division is whole, and the opening press uses up the first place.
        const auto pressAllowed = [&] {
            // The presses spread over the run, so that workers run during all of it.
            return presses < MaxPresses && presses < 1 + MaxPresses * clock.elapsed() / durationMs;
        };
        // With no focused widget the keys go to the window itself.
        const auto focused = [this] {
            QWidget* focus = QApplication::focusWidget();
            return focus ? focus : form.get();
        };

        // The run begins with a press, so that there are always workers to disturb.
        Note(QStringLiteral("click StartButton"));
        QTest::mouseClick(form->StartButton, Qt::LeftButton);
        while (clock.elapsed() < durationMs) {
            // Skipped steps count as well, so the numbers in a report may have gaps.
            ++step;
            // Out of 100: 30 clicks on a control, 10 at a window position, 5 double clicks, 25
            // keys, 15 typed texts, 6 resizes, 4 presses of StartButton and 5 pauses.
            const int kind = between(0, 99);
            if (kind < 30) {
                QWidget* target = targets[random() % targets.size()];
                if (!target->isVisible() || (target == form->StartButton && !pressAllowed()))
                    continue;
                const QPoint at(between(0, target->width() - 1), between(0, target->height() - 1));
                const Qt::KeyboardModifiers modifiers = chance(15) ? Qt::ShiftModifier : Qt::NoModifier;
                Note(QStringLiteral("click %1 at %2,%3%4")
                         .arg(target->objectName().isEmpty() ? target->metaObject()->className() : target->objectName())
                         .arg(at.x())
                         .arg(at.y())
                         .arg(modifiers ? QStringLiteral(" with Shift") : QString()));
                QTest::mouseClick(target, Qt::LeftButton, modifiers, at);
            } else if (kind < 40) {
                const QPoint at(between(0, form->width() - 1), between(0, form->height() - 1));
                QWidget* target = form->childAt(at);
                if (!target)
                    target = form.get();
                if (target == form->StartButton && !pressAllowed())
                    continue;
                Note(QStringLiteral("click the window at %1,%2").arg(at.x()).arg(at.y()));
                // The position was drawn in the window's coordinates, while mouseClick wants it in
                // the target's own.
                QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, target->mapFrom(form.get(), at));
            } else if (kind < 45) {
                // StartButton is not among these, so a double click needs no look at the quota.
                // The memo is given by its viewport, the widget that receives the mouse in a
                // scrolling editor.
                const std::array<QWidget*, 6> editors{form->Thread1Result, form->Thread2Result, form->Thread3Result,
                                                      form->Thread4Result, form->ProcTime,      form->Memo1->viewport()};
                QWidget* target = editors[random() % editors.size()];
                Note(QStringLiteral("double click %1").arg(target->objectName()));
                QTest::mouseDClick(target, Qt::LeftButton);
            } else if (kind < 70) {
                const Key& key = Keys[random() % Keys.size()];
                QWidget* target = focused();
                if (target == form->StartButton && PressesAButton(key) && !pressAllowed())
                    continue;
                Note(QStringLiteral("key %1 in %2").arg(key.name, target->objectName()));
                QTest::keyClick(target, key.key, key.modifiers);
            } else if (kind < 85) {
                static const QString characters = QStringLiteral("0123456789abcxyzABC-+., ");
                QString text;
                for (int length = between(1, 10); length > 0; --length)
                    text += characters[int(random() % characters.size())];
                QWidget* target = focused();
                if (target == form->StartButton)
                    text.remove(QLatin1Char(' ')); // a space would press it
                Note(QStringLiteral("type \"%1\" in %2").arg(text, target->objectName()));
                QTest::keyClicks(target, text);
            } else if (kind < 91) {
                // One resize in five goes back to the size the window opened with.
                const QSize size = chance(20) ? storedSize : QSize(between(120, 640), between(100, 480));
                Note(QStringLiteral("resize to %1x%2").arg(size.width()).arg(size.height()));
                form->resize(size);
            } else if (kind < 95) {
                if (!pressAllowed())
                    continue;
                Note(QStringLiteral("click StartButton"));
                QTest::mouseClick(form->StartButton, Qt::LeftButton);
            } else {
                const int pause = between(20, 200);
                Note(QStringLiteral("pause %1 ms").arg(pause));
                // The event loop goes on during the pause, so the workers and the window carry on
                // without input.
                QTest::qWait(pause);
            }
            QTest::qWait(between(0, 5));
            CheckBoxes();
            // Stops at the first step that went wrong, while the actions leading up to it are
            // still in recent.
            QVERIFY2(violations.isEmpty(), qPrintable(Report()));
        }

        QVERIFY(launch->AwaitEnded());
        // Gives the final check a step number of its own, apart from the last action's.
        ++step;
        Note(QStringLiteral("all workers ended"));
        CheckBoxes();
        QVERIFY2(violations.isEmpty(), qPrintable(Report()));
        QStringList counts;
        for (const Watch& watch : watches)
            counts << QStringLiteral("%1 %2 written, %3 edited")
                          .arg(watch.box->objectName())
                          .arg(watch.programWrites)
                          .arg(watch.userEdits);
        qInfo("%d steps, %d presses, %d workers; %s", step, presses, launch->Started(), qPrintable(counts.join(", ")));
        // CheckBoxes compared the starts asked for; this one shows that each of them also
        // succeeded.
        QCOMPARE(launch->Started(), 4 * presses);
        QCOMPARE(FinishedCount, launch->Started());
        // Nobody can type into Thread2Result, so what its workers wrote is there.
        QCOMPARE(form->Thread2Result->text(), sumText);
        QCOMPARE(watches.back().programWrites, 1); // ProcTime, by the first completion
    }
};

ZENTHORAL_TEST_MAIN(TestRandomInput)

#include "tst_randominput.moc"
