// The main window as a user meets it: its controls, their fonts and places, focus and keys,
// the read-only box, and the client area that scrolls when the window is small.

#include "RunBound.h"
#include "TestMain.h"

#include "platform/controls/Application.h"
#include "platform/controls/Memo.h"
#include "ui/Main.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QImage>
#include <QPixmap>
#include <QTextLayout>

#include <array>

// Drives a real TMainForm with synthesized keys, clicks and resizes and compares what its widgets
// then report or draw. Qt Test calls init before and cleanup after each test function and each of
// its data rows, so no row sees the text, focus or size that another one left. A slot whose name
// ends in _data fills the table that the slot of the same name reads with QFETCH. The helpers
// reach the window through the shared form pointer and work only between init and cleanup. Key
// tests also need the window to be active, because keys go to whichever widget has the focus at
// that moment.
class TestMainWindow : public QObject {
    Q_OBJECT

private:
    // Owned by hand: init creates it, cleanup deletes it. The global MainForm points at the same
    // object during a test.
    TMainForm* form = nullptr;

    // Searches the whole widget tree by object name and gives null when nothing matches, so a
    // mistyped name in a data row shows up as a null pointer and not as a compile error.
    QWidget* Control(const QString& name) const { return form->findChild<QWidget*>(name); }
    // Searches by type alone, which works while the form holds a single QScrollArea. The memo does
    // not match: QPlainTextEdit derives from QAbstractScrollArea, not from QScrollArea.
    QScrollArea* Scroller() const { return form->findChild<QScrollArea*>(); }

    // Moves the focus as a user would, so a line edit reached this way has its whole text
    // selected. If the target already has the focus, no key is sent and its selection stays as it
    // was.
    void FocusByTab(QWidget* target)
    {
        // The ring has seven stops, so six presses reach any of them from any other; the bound of
        // 8 ends the loop when the target is not in the ring at all.
        for (int i = 0; i < 8 && QApplication::focusWidget() != target; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), target);
    }

private slots:
    void init()
    {
        form = new TMainForm;
        // Set before the form is shown, so that code which finds the window through the global
        // already meets this test's form.
        MainForm = form;
        form->show();
        // Until the window is active, QApplication::focusWidget() may be null, and the tests send
        // keys to what it returns.
        QVERIFY(QTest::qWaitForWindowActive(form));
    }

    void cleanup()
    {
        // Takes the child controls with it, so a widget pointer obtained during a test is invalid
        // from here on.
        delete form;
        form = nullptr;
    }

    void startsAsDefined()
    {
        QCOMPARE(form->windowTitle(), QStringLiteral("Zenthoral"));
        // Position and size include the window frame. Against the 460 x 316 client area that
        // scrollBarsFollowTheClientSize calls stored, the frame adds 2 pixels of width and 25 of
        // height, so the result depends on the window manager the test runs under.
        QCOMPARE(form->frameGeometry().topLeft(), QPoint(669, 388));
        QCOMPARE(form->frameGeometry().size(), QSize(462, 341));
        QVERIFY(!form->windowIcon().isNull());
        // Exactly one size is expected; adding further sizes to the icon fails this line.
        QCOMPARE(form->windowIcon().availableSizes(), QList<QSize>{QSize(32, 32)});
        for (QLineEdit* box : form->ResultBoxes())
            QVERIFY2(box->text().isEmpty(), qPrintable(box->objectName()));
        // The boxes in the order of the workers that write them, as the window is defined.
        QStringList names;
        for (QLineEdit* box : form->ResultBoxes())
            names << box->objectName();
        QCOMPARE(names, (QStringList{"Thread1Result", "Thread2Result", "Thread3Result", "Thread4Result"}));
        QCOMPARE(form->ProcTime->text(), QStringLiteral("ProcTime"));
        // The trailing line break makes two blocks, "Memo1" and an empty one. The memo tests below
        // count on that: text typed at the end lands in block 1, and the initial length is 6.
        QCOMPARE(form->Memo1->toPlainText(), QStringLiteral("Memo1\n"));
        // Keys typed right after start land in the read-only box and change nothing.
        QCOMPARE(QApplication::focusWidget(), form->Thread2Result);
        QTest::keyClicks(QApplication::focusWidget(), "abc");
        QVERIFY(form->Thread2Result->text().isEmpty());
    }

    // One row for each of the 13 controls: six labels, five line edits, the button and the memo.
    // The readOnly column is compared for line edits only.
    void controls_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QRect>("geometry"); // labels: only the top-left is stored, the size fits the caption
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("pixelSize");
        QTest::addColumn<bool>("readOnly");

        const QString label = "QLabel", edit = "QLineEdit";
        QTest::newRow("MemoBoxLabel") << "MemoBoxLabel" << label << QRect(8, 8, 211, 16)
                                      << "Press Start button then type in here:" << 13 << false;
        QTest::newRow("SecondThreadLabel") << "SecondThreadLabel" << label << QRect(272, 104, 105, 16) << "2nd Thread Result"
                                           << 13 << false;
        QTest::newRow("ThirdThreadLabel") << "ThirdThreadLabel" << label << QRect(272, 152, 102, 16) << "3rd Thread Result"
                                          << 13 << false;
        QTest::newRow("FourthThreadLabel") << "FourthThreadLabel" << label << QRect(272, 200, 102, 16) << "4th Thread Result"
                                           << 13 << false;
        QTest::newRow("Thread1Label") << "Thread1Label" << label << QRect(272, 56, 107, 16) << "First thread Result" << 13
                                      << false;
        QTest::newRow("ProcTimeLabel") << "ProcTimeLabel" << label << QRect(48, 216, 141, 13) << "Elapsed Processing Time (ms)"
                                       << 11 << false;
        QTest::newRow("Thread2Result") << "Thread2Result" << edit << QRect(272, 120, 121, 21) << "" << 11 << true;
        QTest::newRow("StartButton") << "StartButton"
                                     << "QPushButton" << QRect(272, 16, 97, 25) << "Begin Processing" << 11 << false;
        QTest::newRow("Memo1") << "Memo1"
                               << "QPlainTextEdit" << QRect(8, 32, 209, 145) << "Memo1\n"
                               << 11 << false;
        QTest::newRow("Thread3Result") << "Thread3Result" << edit << QRect(272, 168, 121, 21) << "" << 11 << false;
        QTest::newRow("Thread4Result") << "Thread4Result" << edit << QRect(272, 216, 121, 21) << "" << 11 << false;
        QTest::newRow("ProcTime") << "ProcTime" << edit << QRect(56, 240, 121, 21) << "ProcTime" << 11 << false;
        QTest::newRow("Thread1Result") << "Thread1Result" << edit << QRect(272, 80, 121, 21) << "" << 11 << false;
    }

    // Checks first what all kinds share, then what is particular to the kind. Labels leave early,
    // because their size follows from the font and cannot be compared exactly.
    void controls()
    {
        QFETCH(QString, name);
        QFETCH(QString, kind);
        QFETCH(QRect, geometry);
        QFETCH(QString, text);
        QFETCH(int, pixelSize);
        QFETCH(bool, readOnly);

        QWidget* control = Control(name);
        QVERIFY(control);
        // A meta-object carries the name of the nearest class that has Q_OBJECT, so a subclass
        // without the macro still reads as its Qt base class. Adding Q_OBJECT to such a subclass
        // changes the name compared here.
        QCOMPARE(control->metaObject()->className(), kind.toLatin1());
        // With the client area as direct parent, pos() is counted from that area's corner and
        // stays the same however far the window is scrolled.
        QCOMPARE(control->parentWidget(), form->ClientArea());
        QCOMPARE(control->pos(), geometry.topLeft());
        // pixelSize() gives -1 for a font whose size was set in points, so this also demands that
        // the size was set in pixels.
        QCOMPARE(control->font().pixelSize(), pixelSize);
        // "Arial" and "MS Sans Serif" both resolve to their metric twin.
        QCOMPARE(QFontInfo(control->font()).family(), QStringLiteral("Liberation Sans"));
        QCOMPARE(control->palette().color(QPalette::WindowText), QColor(Qt::black));

        if (auto* label = qobject_cast<QLabel*>(control)) {
            QCOMPARE(label->text(), text);
            QCOMPARE(label->focusPolicy(), Qt::NoFocus);
            QVERIFY(label->autoFillBackground());
            // Fitted to the caption: nothing clipped, and close to the stored fitted size.
            const QFontMetrics metrics(label->font());
            QVERIFY(label->width() >= metrics.horizontalAdvance(text));
            QVERIFY(label->height() >= metrics.height());
            // An eighth of the stored width is allowed as difference, since the font in use need
            // not measure exactly like the one the width was stored for: 211 allows 26 pixels
            // either way, 102 allows 12.
            QVERIFY2(qAbs(label->width() - geometry.width()) <= geometry.width() / 8,
                     qPrintable(QString::number(label->width())));
            QVERIFY(qAbs(label->height() - geometry.height()) <= 3);
            return;
        }
        QCOMPARE(control->size(), geometry.size());
        // Masked, because a policy such as StrongFocus holds the bit for clicks as well as the one
        // for Tab.
        QCOMPARE(control->focusPolicy() & Qt::TabFocus, Qt::TabFocus);
        if (auto* box = qobject_cast<QLineEdit*>(control)) {
            QCOMPARE(box->text(), text);
            QCOMPARE(box->isReadOnly(), readOnly);
            QVERIFY(box->hasFrame());
            QCOMPARE(box->maxLength(), 32767); // the toolkit's largest: no limit of the box's own
            QCOMPARE(box->echoMode(), QLineEdit::Normal);
            QVERIFY(box->inputMask().isEmpty());
        } else if (auto* button = qobject_cast<QPushButton*>(control)) {
            QCOMPARE(button->text(), text);
            // In a dialog, a default or auto-default button also answers Return pressed in another
            // control. The rows of keysThatPressTheButton expect a press only while the button
            // itself has the focus.
            QVERIFY(!button->isDefault());
            QVERIFY(!button->autoDefault());
            const QFontMetrics metrics(button->font());
            // Leaves 3 pixels on each side for the border: at a width of 97 the caption must be
            // narrower than 91.
            QVERIFY(metrics.horizontalAdvance(text) < button->width() - 6); // the caption is not clipped
        } else if (auto* memo = qobject_cast<QPlainTextEdit*>(control)) {
            QCOMPARE(memo->toPlainText(), text);
            // Both scroll bars are always off, so wrapping at the widget's width is what keeps
            // long lines visible.
            QCOMPARE(memo->lineWrapMode(), QPlainTextEdit::WidgetWidth);
            QCOMPARE(memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
            QCOMPARE(memo->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        }
    }

    // The boxes and the memo have no caption of their own, so the name expected for each is the
    // text of the label that belongs to it; the button is named by its own caption.
    void screenReadersNameEachControlByItsLabel_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("spoken");
        QTest::newRow("Memo1") << "Memo1"
                               << "Press Start button then type in here:";
        QTest::newRow("Thread1Result") << "Thread1Result"
                                       << "First thread Result";
        QTest::newRow("Thread2Result") << "Thread2Result"
                                       << "2nd Thread Result";
        QTest::newRow("Thread3Result") << "Thread3Result"
                                       << "3rd Thread Result";
        QTest::newRow("Thread4Result") << "Thread4Result"
                                       << "4th Thread Result";
        QTest::newRow("ProcTime") << "ProcTime"
                                  << "Elapsed Processing Time (ms)";
        QTest::newRow("StartButton") << "StartButton"
                                     << "Begin Processing";
    }

    void screenReadersNameEachControlByItsLabel()
    {
        QFETCH(QString, name);
        QFETCH(QString, spoken);
        // Gives null for a null widget too, so the check below also catches a name that matches no
        // control.
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(Control(name));
        QVERIFY(accessible);
        QCOMPARE(accessible->text(QAccessible::Name), spoken);
    }

    void noControlsOverlap()
    {
        // Direct children only: the memo has inner widgets of its own, whose geometry is relative
        // to the memo and would be meaningless in this comparison.
        const QList<QWidget*> controls = form->ClientArea()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
        // Must agree with the number of rows in controls_data; a new control needs a row there and
        // a higher count here.
        QCOMPARE(controls.size(), 13);
        // Rectangles that merely touch do not intersect. FourthThreadLabel covers rows 200 to 215
        // by its stored height and Thread4Result starts at 216, so a label fitted one pixel taller
        // would already fail.
        for (QWidget* a : controls)
            for (QWidget* b : controls)
                QVERIFY2(a == b || !a->geometry().intersects(b->geometry()),
                         qPrintable(a->objectName() + " overlaps " + b->objectName()));
    }

    void tabOrderWrapsBothWays()
    {
        // The order follows neither the numbers of the boxes nor their places: Thread1Result comes
        // last although it is the topmost box.
        const QList<QWidget*> order{form->Thread2Result, form->StartButton, form->Memo1,        form->Thread3Result,
                                    form->Thread4Result, form->ProcTime,    form->Thread1Result};
        QCOMPARE(QApplication::focusWidget(), order.first());
        // With seven entries, steps 1 to 6 visit the rest of the list, and step 7 gives index 0,
        // which is the wrap back to the first control.
        for (int step = 1; step <= order.size(); ++step) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), order[step % order.size()]);
        }
        // Starts with the focus on entry 0 again, so the first Shift+Tab has to wrap to entry 6;
        // the last one returns to entry 0.
        for (int step = order.size() - 1; step >= 0; --step) {
            // Qt reports Shift+Tab as a key of its own, Key_Backtab, with the Shift modifier still
            // set.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
            QCOMPARE(QApplication::focusWidget(), order[step]);
        }
    }

    // The targets are the button's neighbours in the tab order, not on the screen: Up leads to
    // Thread2Result, which lies below the button (y 120 against 16), and Right leads to Memo1,
    // which lies to its left.
    void arrowsOnTheButtonMoveFocus_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("target");
        QTest::newRow("Right") << int(Qt::Key_Right) << "Memo1";
        QTest::newRow("Down") << int(Qt::Key_Down) << "Memo1";
        QTest::newRow("Left") << int(Qt::Key_Left) << "Thread2Result";
        QTest::newRow("Up") << int(Qt::Key_Up) << "Thread2Result";
    }

    void arrowsOnTheButtonMoveFocus()
    {
        QFETCH(int, key);
        QFETCH(QString, target);
        FocusByTab(form->StartButton);
        QTest::keyClick(form->StartButton, Qt::Key(key));
        QCOMPARE(QApplication::focusWidget(), Control(target));
    }

    void keysThatPressTheButton_data()
    {
        QTest::addColumn<QString>("focus");
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("presses");
        QTest::newRow("Space on the button") << "StartButton" << int(Qt::Key_Space) << true;
        QTest::newRow("Return on the button") << "StartButton" << int(Qt::Key_Return) << true;
        QTest::newRow("Enter on the button") << "StartButton" << int(Qt::Key_Enter) << true;
        QTest::newRow("Escape on the button") << "StartButton" << int(Qt::Key_Escape) << false;
        QTest::newRow("Return in the memo") << "Memo1" << int(Qt::Key_Return) << false;
        QTest::newRow("Return in a box") << "Thread1Result" << int(Qt::Key_Return) << false;
        QTest::newRow("Enter in the read-only box") << "Thread2Result" << int(Qt::Key_Enter) << false;
        QTest::newRow("Escape in ProcTime") << "ProcTime" << int(Qt::Key_Escape) << false;
    }

    void keysThatPressTheButton()
    {
        QFETCH(QString, focus);
        QFETCH(int, key);
        QFETCH(bool, presses);
        FocusByTab(Control(focus));
        QSignalSpy clicks(form->StartButton, &QPushButton::clicked);
        // FinishedCount is global and init does not reset it, so runs from earlier rows are still
        // counted in it; only the difference belongs to this press.
        const int finishedBefore = FinishedCount;
        // Key_Return is the main key and Key_Enter the one on the number pad, which a real
        // keyboard reports with the keypad modifier.
        const Qt::KeyboardModifiers modifiers = key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier;
        QTest::keyClick(Control(focus), Qt::Key(key), modifiers);
        QCOMPARE(clicks.count(), presses ? 1 : 0);
        // Waiting for all four notices also keeps cleanup from deleting the form while workers of
        // this run have yet to report.
        if (presses)
            QTRY_COMPARE_WITH_TIMEOUT(FinishedCount - finishedBefore, 4, RunBoundMs(4)); // the press really started a run
    }

    void memoTakesLineBreaksButNotTabs()
    {
        FocusByTab(form->Memo1);
        QVERIFY(!form->Memo1->textCursor().hasSelection()); // entering the memo selects nothing
        QTest::keyClicks(form->Memo1, "ab");
        QTest::keyClick(form->Memo1, Qt::Key_Return);
        // Must move the focus on to the next control in the tab order instead of typing a tab
        // character.
        QTest::keyClick(form->Memo1, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), form->Thread3Result);
        QVERIFY(!form->Memo1->toPlainText().contains('\t'));
        // One line break comes from the initial "Memo1\n", the other from the Return typed above.
        QCOMPARE(form->Memo1->toPlainText().count('\n'), 2);
    }

    void memoWrapsLongLines()
    {
        form->Memo1->setFocus();
        // The end lies behind the initial line break, so the typed text becomes block 1 and leaves
        // "Memo1" alone in block 0.
        form->Memo1->moveCursor(QTextCursor::End);
        QTest::keyClicks(form->Memo1, QString(60, 'w'));
        const QTextBlock typed = form->Memo1->document()->findBlockByNumber(1);
        QCOMPARE(typed.text(), QString(60, 'w'));
        // The memo is 209 pixels wide, so 60 letters would fit on one line only if each took less
        // than 3.5 pixels.
        QVERIFY(typed.layout()->lineCount() > 1); // wrapped at the right edge, no sideways scrolling
    }

    // Whether every line of the block but its last ends where a word ends.
    static bool WrapsAtWords(const QTextBlock& block)
    {
        // The layout has to be current when this is called: a block that has not been laid out yet
        // reports no lines.
        const QTextLayout* layout = block.layout();
        for (int i = 0; i + 1 < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            // A line wrapped between words keeps the space before the break as its last character;
            // a line cut at the edge normally ends in a letter.
            if (!block.text().at(line.textStart() + line.textLength() - 1).isSpace())
                return false;
        }
        // A block on a single line shows nothing about wrapping, so it counts as false and cannot
        // pass a test by accident.
        return layout->lineCount() > 1;
    }

    // Goes through the clipboard and Ctrl+V so that the memo handles it as a user's paste. It
    // replaces what the clipboard held and inserts at the caret, so callers place the caret first.
    void Paste(const QString& text)
    {
        QApplication::clipboard()->setText(text);
        QTest::keyClick(form->Memo1, Qt::Key_V, Qt::ControlModifier);
    }

    // Words wrap at their boundaries unless a paragraph holds an unbroken run too long to lay out so in
    // reasonable time; then every line breaks at the right edge, until that run is gone again.
    void memoWrapsWordsUnlessARunIsTooLong_data()
    {
        QTest::addColumn<int>("run");
        QTest::addColumn<bool>("removed");
        QTest::addColumn<bool>("atWords");
        // The rows sit on both sides of the limit: a run of exactly LongestWrappedRun keeps word
        // wrapping, one more character ends it, and removing the run brings it back.
        QTest::newRow("no run") << 0 << false << true;
        QTest::newRow("a run as long as allowed") << TMemo::LongestWrappedRun << false << true;
        QTest::newRow("a run one longer") << TMemo::LongestWrappedRun + 1 << false << false;
        QTest::newRow("a run one longer, removed again") << TMemo::LongestWrappedRun + 1 << true << true;
    }

    void memoWrapsWordsUnlessARunIsTooLong()
    {
        QFETCH(int, run);
        QFETCH(bool, removed);
        QFETCH(bool, atWords);
        form->Memo1->setFocus();
        form->Memo1->moveCursor(QTextCursor::End);
        QString words;
        // The word lengths go round from 3 to 9.
        for (int i = 0; i < 40; ++i) // of uneven lengths, so that no line can end at a word by chance
            words += QString(3 + i % 7, QLatin1Char('w')) + QLatin1Char(' ');
        QTest::keyClicks(form->Memo1, words);
        // Starts block 2 for the run, so that the words stay alone in block 1.
        QTest::keyClick(form->Memo1, Qt::Key_Return);
        Paste(QString(run, QLatin1Char('x')));
        // Confirms that the paste arrived whole. A run cut short by the memo's length bound could
        // fall within the allowed length, and the row would then test something else.
        QCOMPARE(form->Memo1->document()->findBlockByNumber(2).text().size(), run);
        // Takes the run away key by key until block 2 is empty, so the return to word wrapping has
        // to come from ordinary editing.
        if (removed)
            for (int i = 0; i < run; ++i)
                QTest::keyClick(form->Memo1, Qt::Key_Backspace);
        form->Memo1->moveCursor(QTextCursor::Start); // the box lays a paragraph out again as it shows it
        // repaint() draws at once instead of queuing an event, so the line layout read next is the
        // current one.
        form->Memo1->repaint();
        // Looks at the block of words, not at the one with the run: an overlong run in block 2
        // changes how the rest of the memo wraps too.
        QCOMPARE(WrapsAtWords(form->Memo1->document()->findBlockByNumber(1)), atWords);
    }

    // The memo takes what fits below its length bound and refuses keys beyond it, so that laying a
    // paragraph out again on each key stays quick.
    void memoHoldsABoundedLength_data()
    {
        QTest::addColumn<int>("pasted");
        QTest::addColumn<bool>("lineBreaks");
        QTest::addColumn<int>("held");
        const int initial = 6; // "Memo1" and a line break
        QTest::newRow("a paste that fits") << 1000 << false << initial + 1000 + 1;
        // Together with the initial 6 characters this paste would make MaxLength + 1, so one
        // character has to be dropped. In the first row there is room, and the extra key makes 6 +
        // 1000 + 1 = 1007.
        QTest::newRow("a paste one too long") << TMemo::MaxLength - initial + 1 << false << TMemo::MaxLength;
        QTest::newRow("4 MB on one line") << 4 * 1024 * 1024 << false << TMemo::MaxLength;
        QTest::newRow("4 MB of short lines") << 4 * 1024 * 1024 << true << TMemo::MaxLength;
    }

    void memoHoldsABoundedLength()
    {
        QFETCH(int, pasted);
        QFETCH(bool, lineBreaks);
        QFETCH(int, held);
        form->Memo1->setFocus();
        form->Memo1->moveCursor(QTextCursor::End);
        QString text(pasted, QLatin1Char('y'));
        // Turns every hundredth character into a line break, which gives lines of 99 letters. The
        // total length stays the same, because line breaks count towards the bound.
        for (int i = 99; lineBreaks && i < pasted; i += 100)
            text[i] = QLatin1Char('\n');
        Paste(text);
        QTest::keyClick(form->Memo1, Qt::Key_Z); // one more key: typed where there is room, else refused
        QCOMPARE(form->Memo1->toPlainText().size(), held);
        // A full memo must still be editable. The size alone would also match if both keys were
        // ignored, so the final z is what proves that the second key was accepted.
        if (held == TMemo::MaxLength) {
            QTest::keyClick(form->Memo1, Qt::Key_Backspace); // room for one key again
            QTest::keyClick(form->Memo1, Qt::Key_Z);
            QCOMPARE(form->Memo1->toPlainText().size(), held);
            QVERIFY(form->Memo1->toPlainText().endsWith(QLatin1Char('z')));
        }
    }

    void enteringABox_data()
    {
        QTest::addColumn<bool>("byKeyboard");
        QTest::newRow("by Tab") << true;
        QTest::newRow("by a click") << false;
    }

    void enteringABox()
    {
        QFETCH(bool, byKeyboard);
        if (byKeyboard)
            FocusByTab(form->ProcTime);
        else
            QTest::mouseClick(form->ProcTime, Qt::LeftButton, {}, QPoint(30, 10));
        QCOMPARE(QApplication::focusWidget(), form->ProcTime);
        // Entering by Tab selects the whole text, ready to be typed over; a click only places the
        // caret and selects nothing.
        QCOMPARE(form->ProcTime->selectedText(), byKeyboard ? QStringLiteral("ProcTime") : QString());
    }

    void readOnlyBoxRefusesEditsButCopies()
    {
        form->Thread2Result->setText("1332384"); // the program's own writes work
        FocusByTab(form->Thread2Result);
        // Differs from the box's text, so a paste that got through would be seen, and the copy at
        // the end can be told from what the clipboard held before.
        QApplication::clipboard()->setText("pasted");
        QTest::keyClicks(form->Thread2Result, "9");
        QTest::keyClick(form->Thread2Result, Qt::Key_V, Qt::ControlModifier);
        QTest::keyClick(form->Thread2Result, Qt::Key_Delete);
        QTest::keyClick(form->Thread2Result, Qt::Key_Backspace);
        // Selects everything before the cut, the edit that would empty the box. The selection also
        // has to last until Ctrl+C, which copies only what is selected.
        QTest::keyClick(form->Thread2Result, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(form->Thread2Result, Qt::Key_X, Qt::ControlModifier);
        QCOMPARE(form->Thread2Result->text(), QStringLiteral("1332384"));
        QTest::keyClick(form->Thread2Result, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("1332384"));
        // The box must not be made read-only by disabling it: a disabled widget takes no focus,
        // and its text could not be selected and copied.
        QVERIFY(form->Thread2Result->isEnabled());
    }

    void readOnlyBoxIsDrawnLikeTheOthers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QString();
        QTest::newRow("a result") << QStringLiteral("1332384");
    }

    void readOnlyBoxIsDrawnLikeTheOthers()
    {
        QFETCH(QString, text);
        // Neither box has the focus, so neither draws a caret or a focus frame.
        FocusByTab(form->Memo1);
        // The read-only box comes first, and its picture is the reference for the other three. All
        // four measure 121 x 21, so the images can be compared pixel by pixel.
        const std::array boxes{form->Thread2Result, form->Thread1Result, form->Thread3Result, form->Thread4Result};
        for (QLineEdit* box : boxes)
            box->setText(text);
        const QImage readOnly = boxes[0]->grab().toImage();
        QVERIFY(!readOnly.isNull());
        for (QLineEdit* editable : {boxes[1], boxes[2], boxes[3]})
            QVERIFY2(editable->grab().toImage() == readOnly, qPrintable(editable->objectName()));
    }

    void readOnlyBoxDrawsItsCaret()
    {
        // The same text and caret in the read-only box and in an editable one, each with the focus.
        for (QLineEdit* box : {form->Thread2Result, form->Thread1Result})
            box->setText(QStringLiteral("1332384"));
        std::array<QImage, 2> focused;
        int i = 0;
        // The read-only box comes last, so focused[1] is its picture and it still has the focus
        // when the loop ends; the last comparison of this test relies on both.
        for (QLineEdit* box : {form->Thread1Result, form->Thread2Result}) {
            // Unlike Tab, this reason does not select the text, so what is drawn is a plain caret
            // and no highlight.
            box->setFocus(Qt::OtherFocusReason);
            QCOMPARE(QApplication::focusWidget(), box);
            // Setting the text leaves the caret at the end; both boxes get the same position in
            // the middle, so that the pictures can match.
            box->setCursorPosition(3);
            focused[i++] = box->grab().toImage();
        }
        QVERIFY(focused[0] == focused[1]);
        // And a caret is what tells the focused box from the same box without the focus.
        form->Memo1->setFocus(Qt::OtherFocusReason);
        QVERIFY(form->Thread2Result->grab().toImage() != focused[1]);
    }

    // The selection has to be kept while it is not drawn. Only the click is expected to end it,
    // since a click places the caret anew.
    void selectionIsHiddenWhileTheBoxLacksTheFocus_data()
    {
        QTest::addColumn<QString>("leaves"); // how the focus leaves the box
        QTest::addColumn<QString>("returns"); // and how it comes back
        QTest::addColumn<QString>("selected"); // what is selected then
        QTest::newRow("window inactive, then active again") << "window"
                                                            << "window"
                                                            << "1332384";
        QTest::newRow("Tab away, Shift+Tab back") << "tab"
                                                  << "backtab"
                                                  << "1332384";
        QTest::newRow("Tab away, a click back") << "tab"
                                                << "click"
                                                << "";
        QTest::newRow("Tab away, focus set back as an assistive tool does") << "tab"
                                                                            << "other"
                                                                            << "1332384";
    }

    void selectionIsHiddenWhileTheBoxLacksTheFocus()
    {
        QFETCH(QString, leaves);
        QFETCH(QString, returns);
        QFETCH(QString, selected);
        QLineEdit* const box = form->Thread3Result;
        box->setText(QStringLiteral("1332384"));
        FocusByTab(form->Memo1);
        // The reference picture: the same text, without focus and without selection. It has to be
        // taken before the box is entered, because entering selects the text.
        const QImage unselected = box->grab().toImage();

        FocusByTab(box); // selects the whole text
        QCOMPARE(box->selectedText(), QStringLiteral("1332384"));
        // A second top-level window that can take the activation. It is shown only in the row that
        // needs it and goes away at the end of the function, also when a check fails.
        QWidget other;
        if (leaves == "window") {
            other.show();
            other.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&other));
        } else {
            QTest::keyClick(box, Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), form->Thread4Result);
        }
        QVERIFY2(box->grab().toImage() == unselected, "the selection is drawn without the focus");

        // Shift+Tab selects the whole text afresh, but a return by window activation or with
        // OtherFocusReason selects nothing itself, so in those rows the text found selected is the
        // selection kept from before.
        if (returns == "window") {
            form->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(form));
        } else if (returns == "other") {
            box->setFocus(Qt::OtherFocusReason);
        } else if (returns == "backtab") {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        } else {
            QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(30, 10));
        }
        QCOMPARE(QApplication::focusWidget(), box);
        QCOMPARE(box->selectedText(), selected);
        // With a selection the highlight makes the difference; after a click nothing is selected,
        // and the caret does.
        QVERIFY(box->grab().toImage() != unselected);
    }

    void otherBoxesAcceptTyping_data()
    {
        QTest::addColumn<QString>("name");
        // Names the four editable boxes; Thread2Result is missing because it is read-only.
        for (const char* name : {"Thread1Result", "Thread3Result", "Thread4Result", "ProcTime"})
            QTest::newRow(name) << name;
    }

    void otherBoxesAcceptTyping()
    {
        QFETCH(QString, name);
        auto* box = qobject_cast<QLineEdit*>(Control(name));
        FocusByTab(box);
        QTest::keyClicks(box, "typed");
        QCOMPARE(box->text(), QStringLiteral("typed")); // entering by Tab selected all, so typing replaced it
    }

    // Activating a window again must put the focus back on the control that had it, not on the
    // first one in the tab order.
    void focusReturnsWhenTheWindowIsActivatedAgain()
    {
        FocusByTab(form->Thread4Result);
        QWidget other;
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form));
        QCOMPARE(QApplication::focusWidget(), form->Thread4Result);
    }

    void scrollBarsFollowTheClientSize_data()
    {
        QTest::addColumn<QSize>("client");
        QTest::addColumn<bool>("horizontal");
        QTest::addColumn<bool>("vertical");
        QTest::newRow("as stored") << QSize(460, 316) << false << false;
        // The extent is the far edge of the controls: the result boxes end at 272 + 121 = 393 and
        // ProcTime ends at 240 + 21 = 261.
        QTest::newRow("exactly the extent") << QSize(393, 261) << false << false;
        // The height of 400 leaves ample room for the horizontal bar. At a height of 261 that bar
        // would cover part of the controls and bring up the vertical one too; the width of 500 in
        // the next row serves the same purpose.
        QTest::newRow("one pixel narrow") << QSize(392, 400) << true << false;
        QTest::newRow("one pixel low") << QSize(500, 260) << false << true;
        QTest::newRow("small") << QSize(200, 150) << true << true;
    }

    void scrollBarsFollowTheClientSize()
    {
        QFETCH(QSize, client);
        QFETCH(bool, horizontal);
        QFETCH(bool, vertical);
        form->resize(client);
        // The window system may apply a resize later, and the bars follow the new size, so these
        // checks are repeated until they hold or time out.
        QTRY_COMPARE(form->size(), client);
        QTRY_COMPARE(Scroller()->horizontalScrollBar()->isVisible(), horizontal);
        QTRY_COMPARE(Scroller()->verticalScrollBar()->isVisible(), vertical);
        // The controls never move or change size with the window.
        QCOMPARE(form->Thread4Result->geometry(), QRect(272, 216, 121, 21));
        QCOMPARE(form->ProcTime->geometry(), QRect(56, 240, 121, 21));
        // Scrolling shows the far corner.
        Scroller()->horizontalScrollBar()->setValue(Scroller()->horizontalScrollBar()->maximum());
        Scroller()->verticalScrollBar()->setValue(Scroller()->verticalScrollBar()->maximum());
        // (121, 21) is the box's size and so lies one pixel outside its bottom right corner;
        // subtracting (1, 1) below gives the last pixel that belongs to the box.
        const QPoint corner = form->Thread4Result->mapTo(Scroller()->viewport(), QPoint(121, 21));
        QVERIFY(Scroller()->viewport()->rect().contains(corner - QPoint(1, 1)));
        // Back at the stored size both bars must disappear again, which also covers growing after
        // the rows that shrank the window.
        form->resize(460, 316);
        QTRY_VERIFY(!Scroller()->horizontalScrollBar()->isVisible() && !Scroller()->verticalScrollBar()->isVisible());
    }
};

ZENTHORAL_TEST_MAIN(TestMainWindow)

#include "tst_mainwindow.moc"
