#pragma once
// Form pieces the cards share: a disclosure section, a date field that
// warns about a date it cannot read, a row of buttons that wraps, and a
// multi-line field the user can make taller.
#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringListModel>
#include <QAbstractButton>
#include <QWidget>

#include <vector>

namespace duradozedi {

// A titled section that opens and closes; the content shows only while open.
class CollapsibleSection final : public QWidget {
    Q_OBJECT
public:
    explicit CollapsibleSection(QWidget* parent = nullptr);
    void setTitle(const QString& title);
    QVBoxLayout* body() const { return bodyLayout_; }
    QWidget* content() const { return content_; }
    QAbstractButton* header() const { return header_; }
    bool expanded() const { return header_->isChecked(); }
    // Opens or closes without telling `toggledByUser`.
    void setExpanded(bool open);

signals:
    void toggledByUser(bool open);

private:
    QAbstractButton* header_ = nullptr;
    QWidget* content_ = nullptr;
    QVBoxLayout* bodyLayout_ = nullptr;
    bool settingState_ = false;
};

// A free-text date: the text is kept as typed; when it is not empty and
// cannot be read, a warning shows under it.
class DateField final : public QWidget {
    Q_OBJECT
public:
    explicit DateField(QWidget* parent = nullptr);
    QLineEdit* edit() const { return edit_; }
    QString text() const { return edit_->text(); }
    // Shows a stored value (no `edited` signal); the cursor stays when the
    // text is already this one.
    void setText(const QString& text);
    void retranslate();
    bool warningShown() const { return !warning_->isHidden(); }

signals:
    // The user changed the text: typed, pasted or set by an accessibility
    // action (never by setText).
    void edited(const QString& text);

private:
    void updateWarning();

    QLineEdit* edit_ = nullptr;
    QLabel* warning_ = nullptr;
    bool settingText_ = false;
};

// A text field with the values already in use listed under it while it has
// the focus, filtered by what is typed. The list is part of the window (in
// the accessibility tree, unlike a pop-up): Down moves into it, Up from its
// first entry back to the field, Enter or a click applies an entry.
class SuggestionField final : public QWidget {
    Q_OBJECT
public:
    explicit SuggestionField(QWidget* parent = nullptr);
    QLineEdit* edit() const { return edit_; }
    QListView* list() const { return list_; }
    QStringListModel* suggestions() const { return model_; }
    // Sets the values offered (nothing happens when they are already these).
    void setSuggestions(const QStringList& values);

signals:
    // The field's focus arrives from outside: time to gather the values.
    void aboutToSuggest();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refilter();
    void apply(const QModelIndex& index);
    void focusList(bool fromTop);

    QLineEdit* edit_ = nullptr;
    QListView* list_ = nullptr;
    QStringListModel* model_ = nullptr;
};

// A multi-line field with a grip under it that makes it taller or shorter
// (never below its minimum height).
class ResizableTextEdit final : public QWidget {
    Q_OBJECT
public:
    explicit ResizableTextEdit(int minimumHeight, QWidget* parent = nullptr);
    QPlainTextEdit* edit() const { return edit_; }
    // Shows a stored value without telling `edited`.
    void setText(const QString& text);

signals:
    void edited(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPlainTextEdit* edit_ = nullptr;
    QWidget* grip_ = nullptr;
    int minimum_ = 0;
    int pressY_ = 0;
    int pressHeight_ = 0;
    bool settingText_ = false;
};

// A push button whose text wraps onto more lines rather than being cut,
// in the theme's style of that kind ("secondary", "primary", …).
class WrappingButton final : public QPushButton {
    Q_OBJECT
public:
    explicit WrappingButton(const char* kind, QWidget* parent = nullptr);
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // What the frame and padding take around the text.
    QSize chrome() const;
};

// Lays its items out left to right and wraps them onto new rows.
class FlowLayout final : public QLayout {
public:
    explicit FlowLayout(QWidget* parent = nullptr, int spacing = 6);
    ~FlowLayout() override;
    void addItem(QLayoutItem* item) override;
    int count() const override { return static_cast<int>(items_.size()); }
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;

private:
    int arrange(const QRect& rect, bool apply) const;

    std::vector<QLayoutItem*> items_;
    int gap_;
};

// A list as narrow as its container allows, however long its entries; a
// wheel over it while it is not focused scrolls the card (guardWheel).
void fitComboWidth(QComboBox* combo);

// Fills a list with (stored value, label) entries, keeping the value shown
// when it is still offered; no change is signalled.
void fillCombo(QComboBox* combo, const std::vector<std::pair<QString, QString>>& entries);
// Shows the entry holding `value` (the first when none does) without
// signalling a change.
void showComboValue(QComboBox* combo, const QString& value);

// A line edit whose placeholder shows whole: too long for the field, it is
// drawn in a smaller type (down to 11 px) before it would be cut.
class FieldEdit final : public QLineEdit {
    Q_OBJECT
public:
    explicit FieldEdit(QWidget* parent = nullptr);
    // The placeholder as it is drawn now, and its type.
    QString shownPlaceholder() const;
    QFont placeholderFont() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QRect hintRect() const;
    void hideOwnPlaceholder();

    QColor hintColour_;
    bool adjusting_ = false;
};

// Gives a field its placeholder, a hint shown in the empty field and
// nothing else: assistive technology is never told it as the field's
// description (Qt's own line edits are) nor as its value, so an example such
// as "1998" is not heard as if it were typed.
void setPlaceholder(QLineEdit* field, const QString& text);
// The same rule for a field whose placeholder is set later.
void keepPlaceholderSilent(QLineEdit* field);

// Sets a line edit's text only when it differs, so the cursor stays put.
void showText(QLineEdit* edit, const QString& text);

}  // namespace duradozedi
