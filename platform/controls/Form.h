#pragma once

#include <QPoint>
#include <QSize>
#include <QWidget>

class QScrollArea;

// A top-level window laid out exactly as its definition stores it.
//
// The definition gives the outer size (frame and title bar included) and, in the dynamic property
// "framePosition", where the frame goes on the screen; both are used unchanged, so nothing centres
// the window or pulls it onto the screen. Pixels are used as stored. The controls keep their places
// and sizes: when the window is smaller than their extent, its client area scrolls. Labels fit
// themselves to their captions and paint their own background.
class TForm : public QWidget {
    Q_OBJECT

public:
    explicit TForm(QWidget* parent = nullptr);

    // The area the controls live on, below any scroll bars.
    QWidget* ClientArea() const { return content_; }

protected:
    // A derived form calls this once its definition has been loaded into it (setupUi).
    void Loaded();

    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void ApplyPixelFonts();
    void FitLabels();
    void ApplyOuterSize();

    QScrollArea* scrollArea_ = nullptr;
    QWidget* content_ = nullptr;
    QSize outerSize_;
    bool outerSizeApplied_ = false;
};
