#pragma once
// A menu that drops from a button inside the window: groups of entries under
// small headings, separators and short paragraphs on a white card with a
// shadow. It is driven by the keyboard as menus are (arrows wrapping, Home,
// End, Tab to leave, Escape back to its button), closes on a press outside,
// always fits the window, and tells assistive tools what it is: a menu of
// named entries, radio entries saying which one is current.
#include <QAbstractButton>
#include <QAccessibleWidget>
#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

#include "ui/icons.h"

namespace duradozedi {

class PopoverMenu;

// What assistive tools hear of a button that opens a popover: that it has a
// popup, whether it is open, and that it can be pressed or focused.
class PopupButtonAccessible : public QAccessibleWidget {
public:
    PopupButtonAccessible(QAbstractButton* button, QAccessible::Role role, std::function<bool()> expanded);
    QAccessible::State state() const override;
    QStringList actionNames() const override;
    void doAction(const QString& name) override;

private:
    std::function<bool()> expanded_;
};

// A command or radio entry: a full-width row with its icon (or, for a radio
// entry, a check mark before the current one) and its text.
class PopoverEntry final : public QAbstractButton {
    Q_OBJECT
public:
    enum class Kind { command, radio };
    PopoverEntry(Kind kind, std::vector<IconStroke> icon, QWidget* parent);

    Kind kind() const { return kind_; }
    // A radio entry's mark: the current choice, shown in bold with a check mark.
    void setCurrent(bool current);
    bool current() const { return current_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    // The entry was chosen (click, Enter, Space or an accessibility press),
    // once the menu has closed and its button has the focus again.
    void chosen();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    Kind kind_;
    std::vector<IconStroke> icon_;
    bool current_ = false;
};

// A group of entries under its heading; what a screen reader names the group by.
class PopoverGroup final : public QWidget {
    Q_OBJECT
public:
    explicit PopoverGroup(QWidget* parent);
    QLabel* heading() const { return heading_; }
    void setHeading(const QString& text);

private:
    QLabel* heading_ = nullptr;
};

// The square button that opens a menu: says it has a popup and whether it is
// open; drawn highlighted when the owner says so (a mode is on).
class PopoverButton final : public QAbstractButton {
    Q_OBJECT
public:
    PopoverButton(std::vector<IconStroke> icon, QWidget* parent);
    // The menu lives in the window while open: it goes with its button.
    ~PopoverButton() override;
    void setMenu(PopoverMenu* menu);
    PopoverMenu* menu() const { return menu_; }
    void setHighlighted(bool on);
    bool highlighted() const { return highlighted_; }
    bool expanded() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<IconStroke> icon_;
    QPointer<PopoverMenu> menu_;
    bool highlighted_ = false;
};

class PopoverMenu final : public QFrame {
    Q_OBJECT
public:
    // A menu of entries, or a small dialog of its own widgets (a status's
    // detail and its action) that the keys move through as in any dialog.
    enum class Role { menu, dialog };

    static constexpr int kShadow = 12;   // room around the card for its shadow
    static constexpr int kPadding = 6;
    static constexpr int kGap = 6;       // between the button and the card
    static constexpr int kMargin = 8;    // kept free between the card and the window's edges

    // The menu drops from `button` (which opens and closes it when pressed).
    explicit PopoverMenu(PopoverButton* button, int minimumWidth = 234);
    // The same from any button; the owner tells assistive tools that the
    // button opens it.
    PopoverMenu(QAbstractButton* anchor, int minimumWidth, Role role);
    ~PopoverMenu() override;

    // Building: entries go into the last group opened.
    PopoverGroup* addGroup();
    void addSeparator();
    PopoverEntry* addCommand(std::vector<IconStroke> icon);
    PopoverEntry* addRadio();
    QLabel* addParagraph();

    bool isOpen() const { return isVisible(); }
    void open();
    // Closes; gives the focus back to the button when asked.
    void close(bool focusButton);
    void toggle();
    // Fits the open menu again to its rows (after their texts or their number changed).
    void refit();
    // The entries that can be reached now (not hidden), in order.
    std::vector<PopoverEntry*> entries() const;
    std::vector<PopoverGroup*> groups() const;
    QWidget* content() const { return content_; }
    PopoverButton* button() const { return qobject_cast<PopoverButton*>(button_); }
    QAbstractButton* anchor() const { return button_; }
    Role role() const { return role_; }
    // The card's rectangle in the menu's coordinates (the shadow around it).
    QRect cardRect() const;
    // Whether the card's contents scroll (the window is too short for them).
    bool scrolls() const;
    // Closes the menu (focus back to the button), then runs the entry.
    void choose(PopoverEntry* entry);

signals:
    void openChanged(bool open);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void place();
    void moveFocus(int step);
    void focusAt(int index);
    bool inside(QObject* object) const;

    QAbstractButton* button_;
    int minimumWidth_;
    Role role_ = Role::menu;
    QScrollArea* scroll_ = nullptr;
    QWidget* content_ = nullptr;
    PopoverGroup* group_ = nullptr;
    QPointer<QWidget> host_;
    bool filtering_ = false;
};

}  // namespace duradozedi
