#pragma once

#include <QPlainTextEdit>

// The window's free text box, kept answering whatever is typed or pasted into it. The toolkit's layout
// wraps at word boundaries by first measuring each word whole, so a line's cost grows with the word it
// breaks: laying out one unbroken run of n characters takes time in n squared (100,000 characters:
// half a second, a megabyte: minutes), and every key pressed in that paragraph lays it out again.
// - Lines wrap at word boundaries, and a word wider than the box is broken anywhere, as long as no
//   paragraph holds a run of more than LongestWrappedRun characters with no place to break; while one
//   does, every line breaks anywhere at the right edge, whose cost grows with the text alone.
// - The box holds at most MaxLength characters: a paste or a drop brings in what fits, and a key
//   that would add more is refused. Laying out a paragraph that long again on each key takes some
//   40 ms here.
//
// It adds no signals or slots, so it has no meta-object of its own: to the toolkit it is a QPlainTextEdit.
class TMemo : public QPlainTextEdit {
public:
    static constexpr int MaxLength = 262'144;
    static constexpr int LongestWrappedRun = 256;

    explicit TMemo(QWidget* parent = nullptr);

protected:
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    int Room() const; // characters that may still come in, in place of the selection
    void FollowChange(int position, int removed, int added);
    void ChooseWrap(bool longRunSeen);
};
