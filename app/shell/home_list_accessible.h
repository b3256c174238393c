#pragma once
// How a screen reader sees the home screen's cards: the grid is a list, each
// card a list item named as its open button ("Ouvrir le dossier de …") with
// the age and the last change as its description, pressed to open, with a
// delete action and its bin as a button inside it.
#include <QAccessibleWidget>

#include <string>
#include <unordered_map>

namespace duradozedi {

class HomeCardGrid;

// Registers the interfaces with Qt's accessibility (once per process).
void installHomeListAccessibility();

class HomeCardGridAccessible final : public QAccessibleWidget {
public:
    explicit HomeCardGridAccessible(HomeCardGrid* grid);
    ~HomeCardGridAccessible() override;

    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QAccessibleInterface* focusChild() const override;

    // The action that asks to delete a card's record.
    static QString deleteAction();

private:
    HomeCardGrid* grid() const;
    // Cards are kept by record id, so a new listing never leaves an
    // interface naming another record.
    mutable std::unordered_map<std::string, QAccessible::Id> cards_;
};

}  // namespace duradozedi
