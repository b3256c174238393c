#pragma once
// The ring that shows the canvas has the keyboard focus. The canvas fills its
// region edge to edge, so its own border would be hidden under the drawing:
// the ring is a frame laid over the view's edges, passing every click through,
// and left out of the accessibility tree like any focus frame.
#include <QFocusFrame>
#include <QPointer>

namespace duradozedi::editor {

class CanvasFocusRing final : public QFocusFrame {
public:
    // Put it in the view's parent, above the view and beneath what floats
    // over the canvas (make it right after the view).
    explicit CanvasFocusRing(QWidget* view);

    // Shown while the view has the focus, unless the focus came from a click:
    // as on a web page, the ring is for the keyboard.
    bool ringShown() const { return isVisible(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void follow();
    QPointer<QWidget> view_;
};

}  // namespace duradozedi::editor
