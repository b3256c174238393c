#pragma once
// How a screen reader sees the canvas: the view's own controls, then every
// focusable person and link in keyboard order, named by its spoken name and
// described by what its symbol or line shows, focusable and pressed like a
// click; then the household frames, named by their label and described by
// their members.
#include <QAccessibleWidget>

#include <string>
#include <unordered_map>
#include <vector>

namespace duradozedi::editor {

class GenogramCanvas;

// Registers the interfaces with Qt's accessibility (once per process).
void installCanvasAccessibility();

class CanvasAccessible final : public QAccessibleWidget {
public:
    explicit CanvasAccessible(GenogramCanvas* canvas);
    ~CanvasAccessible() override;

    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;

    // The index a focus event names for an entry of the canvas.
    static int indexOfEntry(GenogramCanvas* canvas, const std::string& id);

private:
    GenogramCanvas* canvas() const;
    std::vector<QWidget*> ownWidgets() const;
    int widgetChildren() const;
    mutable std::unordered_map<std::string, QAccessible::Id> items_;
    mutable std::unordered_map<std::string, QAccessible::Id> households_;
};

}  // namespace duradozedi::editor
