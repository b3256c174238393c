/*
 * Provides the form controls: fields, a folding section, buttons and a row layout that wrap, and
 * helpers for combo boxes. The composite fields are built around a line edit or text box and tell
 * the user's changes from the program's by a flag raised while the program sets a value; the combo
 * helpers that set values block signals instead. Two accessibility factories replace Qt's
 * interfaces for line edits marked by a property and for section titles. Controls that wrap text
 * measure and paint with the same margins, so the two sides have to change together.
 */
#include "ui/forms.h"

#include <QAbstractItemView>
#include <QItemSelectionModel>

#include <QApplication>
#include <QKeyEvent>
#include <QAbstractButton>
#include <QAccessibleWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QTimer>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFrame>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "notation/dates.h"
#include "ui/ui.h"

namespace duradozedi {

// --- Placeholders -------------------------------------------------------------------------

namespace {

// Dynamic property that marks a line edit for our interface: keepPlaceholderSilent sets it, the
// factory reads it.
constexpr const char* kSilentPlaceholder = "duradozedi-silent-placeholder";

// A line edit as assistive technology sees it, but for its placeholder.
class FieldAccessible final : public QAccessibleWidget,
                              public QAccessibleTextInterface,
                              public QAccessibleEditableTextInterface {
public:
    explicit FieldAccessible(QLineEdit* field) : QAccessibleWidget(field, QAccessible::EditableText) {}

    // Qt uses the returned void* as the interface asked for, so each case casts to that base
    // first; with several bases their addresses differ.
    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
        if (type == QAccessible::EditableTextInterface) return static_cast<QAccessibleEditableTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }
    QString text(QAccessible::Text which) const override {
        // The value goes through shown(), so a password reaches the screen reader as stars and an
        // empty field as empty text.
        if (which == QAccessible::Value) return shown();
        // The description and tooltip the program gave, never the placeholder.
        return QAccessibleWidget::text(which);
    }
    void setText(QAccessible::Text which, const QString& text) override {
        if (which == QAccessible::Value) field()->setText(text);
        else QAccessibleWidget::setText(which, text);
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.editable = !field()->isReadOnly();
        s.readOnly = field()->isReadOnly();
        s.selectableText = true;
        // Any mode but Normal counts, the one that shows the text while it is being edited
        // included.
        s.passwordEdit = field()->echoMode() != QLineEdit::Normal;
        return s;
    }

    // Text.
    void selection(int index, int* start, int* end) const override {
        *start = *end = 0;
        // There is at most one selection, index 0; for another index or no selection the range
        // stays 0 to 0.
        if (index == 0 && field()->hasSelectedText()) {
            *start = field()->selectionStart();
            *end = *start + int(field()->selectedText().size());
        }
    }
    int selectionCount() const override { return field()->hasSelectedText() ? 1 : 0; }
    // A line edit holds a single selection, so adding one replaces the one before.
    void addSelection(int start, int end) override { setSelection(0, start, end); }
    void removeSelection(int) override { field()->deselect(); }
    // The interface gives start and end, QLineEdit wants start and length: 2 to 5 becomes (2, 3).
    void setSelection(int, int start, int end) override { field()->setSelection(start, end - start); }
    int cursorPosition() const override { return field()->cursorPosition(); }
    void setCursorPosition(int position) override { field()->setCursorPosition(position); }
    QString text(int start, int end) const override { return shown().mid(start, end - start); }
    int characterCount() const override { return int(shown().size()); }
    QRect characterRect(int offset) const override {
        const QFontMetrics fm(field()->font());
        const QString t = shown();
        const QRect inside = field()->contentsRect();
        // The left edge is the width of the text before the offset, measured on the masked text
        // for a password. At the end of the text there is no character, so a caret 1 px wide is
        // returned.
        const int x = inside.left() + fm.horizontalAdvance(t.left(offset));
        const int w = offset < t.size() ? fm.horizontalAdvance(t.at(offset)) : 1;
        const QRect local(x, inside.top() + (inside.height() - fm.height()) / 2, w, fm.height());
        return QRect(field()->mapToGlobal(local.topLeft()), local.size());
    }
    int offsetAtPoint(const QPoint& point) const override {
        return field()->cursorPositionAt(field()->mapFromGlobal(point));
    }
    void scrollToSubstring(int, int end) override { field()->setCursorPosition(end); }
    QString attributes(int offset, int* start, int* end) const override {
        *start = *end = offset;
        return {};
    }

    // Editing.
    void deleteText(int start, int end) override { field()->setText(field()->text().remove(start, end - start)); }
    // The whole text is rebuilt and set, as in the two methods around it. That raises textChanged
    // but not textEdited, so a form that must hear dictation has to listen to textChanged.
    void insertText(int offset, const QString& text) override { field()->setText(field()->text().insert(offset, text)); }
    void replaceText(int start, int end, const QString& text) override {
        field()->setText(field()->text().replace(start, end - start, text));
    }

private:
    QLineEdit* field() const { return static_cast<QLineEdit*>(widget()); }
    QString shown() const {
        const QLineEdit* f = field();
        if (f->echoMode() == QLineEdit::Normal) return f->text();
        if (f->echoMode() == QLineEdit::NoEcho) return {};
        // One star for each UTF-16 unit, so offsets and counts match the real text: "abc" gives
        // "***". NoEcho returned nothing above, which hides the length too.
        return QString(f->text().size(), QLatin1Char('*'));
    }
};

// Qt asks with the class name of the object's own meta-object, then of each ancestor, so
// subclasses of QLineEdit arrive here as well. Null for an unmarked field lets Qt build its usual
// interface.
QAccessibleInterface* silentPlaceholderFactory(const QString& className, QObject* object) {
    if (className == QLatin1String("QLineEdit") && object != nullptr && object->property(kSilentPlaceholder).toBool()) {
        return new FieldAccessible(static_cast<QLineEdit*>(object));
    }
    return nullptr;
}

}  // namespace

FieldEdit::FieldEdit(QWidget* parent) : QLineEdit(parent) {
    keepPlaceholderSilent(this);
    hideOwnPlaceholder();
}

void FieldEdit::changeEvent(QEvent* event) {
    QLineEdit::changeEvent(event);
    // A style sheet sets the palette again: the placeholder's colour is
    // kept for our drawing, and Qt's own (elided) drawing stays invisible.
    if (event->type() == QEvent::PaletteChange && !adjusting_) hideOwnPlaceholder();
}

void FieldEdit::hideOwnPlaceholder() {
    // The active group's colour serves for every state, since the hint is drawn with one stored
    // colour.
    const QColor colour = palette().color(QPalette::Active, QPalette::PlaceholderText);
    // Zero alpha means the palette still holds our own transparent colour; storing it would lose
    // the real one.
    if (colour.alpha() != 0) hintColour_ = colour;
    // setPalette sends a PaletteChange back to changeEvent; the flag keeps that from calling this
    // method again without end.
    adjusting_ = true;
    QPalette p = palette();
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        p.setColor(group, QPalette::PlaceholderText, Qt::transparent);
    }
    setPalette(p);
    adjusting_ = false;
}

// Starts from the area the style leaves for the text, so a style sheet's padding and border are
// respected, then takes off the margins set on the field.
QRect FieldEdit::hintRect() const {
    QStyleOptionFrame option;
    initStyleOption(&option);
    QRect r = style()->subElementRect(QStyle::SE_LineEditContents, &option, this);
    r = r.marginsRemoved(textMargins());
    return r.adjusted(2, 0, -2, 0);  // the line edit's own margin around its text
}

QFont FieldEdit::placeholderFont() const {
    QFont f = font();
    const int width = hintRect().width();
    const QString hint = placeholderText();
    // A font set in points reports a pixel size of −1; QFontInfo then gives the size really used.
    int size = f.pixelSize() > 0 ? f.pixelSize() : QFontInfo(f).pixelSize();
    // elidedText returns the hint unchanged when it fits, which ends the loop. From 14 px it tries
    // 14, 13 and 12, then settles for 11 untested; shownPlaceholder cuts the text if that is still
    // too wide.
    while (size > 11 && QFontMetrics(f).elidedText(hint, Qt::ElideRight, width) != hint) {
        f.setPixelSize(--size);
    }
    return f;
}

QString FieldEdit::shownPlaceholder() const {
    return QFontMetrics(placeholderFont()).elidedText(placeholderText(), Qt::ElideRight, hintRect().width());
}

void FieldEdit::paintEvent(QPaintEvent* event) {
    // Qt paints the frame, text and cursor first; its own placeholder is transparent, so only the
    // one drawn below is seen.
    QLineEdit::paintEvent(event);
    if (!text().isEmpty() || placeholderText().isEmpty()) return;
    QPainter painter(this);
    painter.setFont(placeholderFont());
    // The paler text colour serves only when no visible placeholder colour was ever read.
    painter.setPen(hintColour_.isValid() ? hintColour_ : palette().color(QPalette::Text).lighter(180));
    painter.drawText(hintRect(), int(Qt::AlignLeft | Qt::AlignVCenter), shownPlaceholder());
}

void keepPlaceholderSilent(QLineEdit* field) {
    // The static's initialiser runs on the first call only, so the factory is installed once for
    // the whole program.
    static const bool installed = [] {
        QAccessible::installFactory(silentPlaceholderFactory);
        return true;
    }();
    (void)installed;
    if (field->property(kSilentPlaceholder).toBool()) return;
    // Must come before the query below: the factory reads this property to decide whether the
    // field gets our interface.
    field->setProperty(kSilentPlaceholder, true);
    // An interface made before (setting a name makes one) is made again,
    // this time as ours.
    QAccessibleInterface* made = QAccessible::queryAccessibleInterface(field);
    if (made != nullptr && dynamic_cast<FieldAccessible*>(made) == nullptr) {
        // Qt's cache owns the interface, so it is removed by its id and not deleted directly. The
        // next query builds ours.
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
    }
}

void setPlaceholder(QLineEdit* field, const QString& text) {
    // Works on a plain QLineEdit too, but there Qt still draws the placeholder; the shrinking text
    // belongs to FieldEdit.
    keepPlaceholderSilent(field);
    field->setPlaceholderText(text);
}

// --- Disclosure section ------------------------------------------------------------------

namespace {

// A section's title with its arrow; a long title wraps onto more lines
// instead of being cut.
class DisclosureButton final : public QAbstractButton {
public:
    explicit DisclosureButton(QWidget* parent) : QAbstractButton(parent) {
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        // Makes Qt repaint when the pointer enters or leaves; paintEvent picks its colour from
        // underMouse().
        setAttribute(Qt::WA_Hover);
        QFont f = font();
        f.setPixelSize(14);
        f.setWeight(QFont::Bold);
        setFont(f);
        QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    bool hasHeightForWidth() const override { return true; }
    // At a width of 200 the text gets 178 px (18 off on the left, 4 on the right). Two lines of 17
    // px then need 34 + 12 = 46. An empty title still gets one line's height.
    int heightForWidth(int width) const override {
        const int textWidth = std::max(1, width - kTextLeft - kPad);
        const QRect r = fontMetrics().boundingRect(QRect(0, 0, textWidth, 100000), Qt::TextWordWrap, text());
        return std::max(r.height(), fontMetrics().height()) + 2 * kPadV;
    }
    QSize sizeHint() const override {
        const int w = kTextLeft + fontMetrics().horizontalAdvance(text()) + kPad;
        return {w, heightForWidth(w)};
    }
    QSize minimumSizeHint() const override {
        // The longest word on a line of its own.
        int word = 0;
        // Lines break between words, so the title can narrow down to its longest word and grow
        // taller instead.
        for (const QString& part : text().split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            word = std::max(word, fontMetrics().horizontalAdvance(part));
        }
        const int w = kTextLeft + word + kPad;
        return {w, heightForWidth(w)};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor ink(underMouse() ? "#446e96" : "#1f2937");
        // The arrow: right when closed, down when open, on the first line.
        const qreal cy = kPadV + fontMetrics().height() / 2.0;
        QPolygonF arrow;
        if (isChecked()) arrow << QPointF(3, cy - 3) << QPointF(11, cy - 3) << QPointF(7, cy + 2);
        else arrow << QPointF(5, cy - 4) << QPointF(10, cy) << QPointF(5, cy + 4);
        painter.setPen(Qt::NoPen);
        painter.setBrush(ink);
        painter.drawPolygon(arrow);
        painter.setPen(ink);
        painter.setFont(font());
        // The same text width as in heightForWidth. If one changes without the other, lines wrap
        // differently from what was measured and the last may be cut.
        painter.drawText(QRect(kTextLeft, kPadV, width() - kTextLeft - kPad, height() - 2 * kPadV),
                         Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, text());
        // QAbstractButton paints nothing itself, so this outline is the only sign of keyboard
        // focus on the title.
        if (hasFocus()) {
            painter.setPen(QPen(QColor("#446e96"), 2));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 6, 6);
        }
    }

private:
    static constexpr int kTextLeft = 18;
    static constexpr int kPad = 4;
    static constexpr int kPadV = 6;
};

// A section's title as assistive technology sees it: a button that is
// expanded or not (not a check box that is ticked).
class DisclosureAccessible final : public QAccessibleWidget {
public:
    explicit DisclosureAccessible(QAbstractButton* button) : QAccessibleWidget(button, QAccessible::Button) {}

    QString text(QAccessible::Text which) const override {
        QString t = QAccessibleWidget::text(which);
        // A button given no accessible name is announced by its visible text.
        if (t.isEmpty() && which == QAccessible::Name) t = button()->text();
        return t;
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        // Always expandable, with exactly one of expanded and collapsed set, both read from the
        // button's checked state.
        s.expandable = true;
        s.expanded = button()->isChecked();
        s.collapsed = !button()->isChecked();
        return s;
    }
    QStringList actionNames() const override {
        QStringList names;
        if (button()->isEnabled()) names << pressAction();
        return names + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& action) override {
        if (!button()->isEnabled()) return;
        // click() flips the checkable button and so raises toggled, as the mouse does; the section
        // then opens and reports a user's change. Toggle is accepted as well as press.
        if (action == pressAction() || action == toggleAction()) button()->click();
        else QAccessibleWidget::doAction(action);
    }

private:
    QAbstractButton* button() const { return static_cast<QAbstractButton*>(widget()); }
};

// The title has no meta-object of its own: it is met under QAbstractButton's
// name, before any ancestor class's interface.
QAccessibleInterface* disclosureFactory(const QString& className, QObject* object) {
    if (className == QLatin1String("QAbstractButton")) {
        // Other buttons can be asked for under this name too; the cast picks out ours, and null
        // leaves the rest to Qt.
        if (auto* button = dynamic_cast<DisclosureButton*>(object)) return new DisclosureAccessible(button);
    }
    return nullptr;
}

}  // namespace

CollapsibleSection::CollapsibleSection(QWidget* parent) : QWidget(parent) {
    static const bool installed = [] {
        QAccessible::installFactory(disclosureFactory);
        return true;
    }();
    (void)installed;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    header_ = new DisclosureButton(this);
    layout->addWidget(header_);
    content_ = new QWidget(this);
    bodyLayout_ = new QVBoxLayout(content_);
    bodyLayout_->setContentsMargins(4, 0, 0, 6);
    bodyLayout_->setSpacing(8);
    layout->addWidget(content_);
    // Starts closed, in step with the header, which starts unchecked.
    content_->hide();
    // Toggled, not clicked: a screen reader's toggle action opens it too.
    connect(header_, &QAbstractButton::toggled, this, [this](bool open) {
        content_->setVisible(open);
        header_->update();
        QAccessible::State changed;
        // The event's flags say which states changed, not their new values. Both are set because
        // they flip together; the reader then asks state() for the result.
        changed.expanded = true;
        changed.collapsed = true;
        QAccessibleStateChangeEvent event(header_, changed);
        QAccessible::updateAccessibility(&event);
        // Still false when the user toggles; setExpanded raises it, so opening a section from code
        // is not reported as the user's act.
        if (!settingState_) emit toggledByUser(open);
    });
}

void CollapsibleSection::setTitle(const QString& title) {
    header_->setText(title);
    // Set along with the text so that the name read aloud follows a change of title or language.
    header_->setAccessibleName(title);
}

void CollapsibleSection::setExpanded(bool open) {
    settingState_ = true;
    header_->setChecked(open);
    settingState_ = false;
    // setChecked raises no signal when the state is already right, so the content's visibility is
    // set here as well.
    content_->setVisible(open);
}

// --- Date field -------------------------------------------------------------------------------

DateField::DateField(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(3);
    edit_ = new FieldEdit(this);
    edit_->setInputMethodHints(Qt::ImhPreferNumbers);
    layout->addWidget(edit_);
    warning_ = plainLabel(this, QStringLiteral("font-size: 12px; color: #92400e;"));
    warning_->hide();
    layout->addWidget(warning_);
    // Changed, not edited: a text set through the accessibility interface
    // (voice dictation) is the user's too.
    connect(edit_, &QLineEdit::textChanged, this, [this](const QString& text) {
        // Before the signal, so that a listener finds the warning already matching the new text.
        updateWarning();
        if (!settingText_) emit edited(text);
    });
    retranslate();
}

void DateField::setText(const QString& text) {
    // textChanged is raised inside the call, while the flag is up, so the program's own text does
    // not come back as an edit.
    settingText_ = true;
    showText(edit_, text);
    settingText_ = false;
    // showText leaves an equal text alone and then no signal comes, so the warning is brought up
    // to date here in any case.
    updateWarning();
}

void DateField::retranslate() { warning_->setText(tx("dates.formatInconnu")); }

void DateField::updateWarning() {
    const QString t = edit_->text();
    // A field holding only spaces counts as empty and gets no warning. The parser receives the
    // text as typed, spaces included.
    const bool unreadable = !t.trimmed().isEmpty() && !genogram::notation::parsePartialDate(t.toStdString());
    warning_->setVisible(unreadable);
    edit_->setProperty("invalid", unreadable);
    // The warning is also given as the field's description, so a screen reader can tell it on the
    // field itself; it is cleared once the date is readable.
    edit_->setAccessibleDescription(unreadable ? warning_->text() : QString());
}

// --- Text field with suggestions ------------------------------------------------------------

SuggestionField::SuggestionField(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    edit_ = new FieldEdit(this);
    layout->addWidget(edit_);
    model_ = new QStringListModel(this);
    list_ = new QListView(this);
    list_->setModel(model_);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setTextElideMode(Qt::ElideNone);
    list_->setWordWrap(true);
    // Wrapped entries differ in height, so the view must measure each one instead of reusing the
    // first one's size.
    list_->setUniformItemSizes(false);
    // Reached by Down from the field, not by Tab: the next Tab stop stays
    // the control after the field.
    list_->setFocusPolicy(Qt::ClickFocus);
    list_->setStyleSheet(QStringLiteral(
        "QListView { border: 1px solid #d1d5db; border-radius: 6px; background: white; font-size: 14px;"
        " color: #1f2937; padding: 2px; }"
        "QListView::item { padding: 4px 6px; }"
        "QListView::item:selected, QListView::item:hover { background: #eaf1f7; color: #1f2937; }"
        "QListView:focus { border: 2px solid #5b8db8; }"));
    list_->hide();
    layout->addWidget(list_);
    // Both widgets are watched here: the arrows lead from the field into the list, and typing in
    // the list goes back to the field.
    edit_->installEventFilter(this);
    list_->installEventFilter(this);
    connect(edit_, &QLineEdit::textChanged, this, [this] { refilter(); });
    connect(list_, &QListView::clicked, this, [this](const QModelIndex& index) { apply(index); });
    // Connected after setModel, so the view has handled the reset before rows are hidden again for
    // the new values.
    connect(model_, &QStringListModel::modelReset, this, [this] { refilter(); });
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        // The list stays open while the focus moves between the field and the list, and closes
        // when it goes anywhere else.
        if (now != edit_ && now != list_) list_->hide();
        else refilter();
    });
}

void SuggestionField::setSuggestions(const QStringList& values) {
    // An equal list is not set again: that would reset the model and lose the current entry.
    if (model_->stringList() != values) model_->setStringList(values);
}

// Decides alone whether the list opens, from the typed text, the values and the focus. It hides
// rows instead of removing them, so code that walks the model must skip hidden rows.
void SuggestionField::refilter() {
    const QString typed = edit_->text().trimmed();
    int shown = 0;
    for (int row = 0; row < model_->rowCount(); ++row) {
        // Matching ignores case, the equality test does not: typing "marie" still offers "Marie",
        // so the proper spelling can be picked. With nothing typed, every value that is not empty
        // is offered.
        const QString value = model_->index(row).data().toString();
        // What is already typed in full is not offered again.
        const bool offered = value.contains(typed, Qt::CaseInsensitive) && value != typed;
        list_->setRowHidden(row, !offered);
        shown += offered ? 1 : 0;
    }
    const bool focused = edit_->hasFocus() || list_->hasFocus();
    if (shown == 0 || !focused) {
        // The focus goes back first: hiding a focused widget makes Qt hand the focus to some other
        // one.
        if (list_->hasFocus()) edit_->setFocus(Qt::OtherFocusReason);
        list_->hide();
        return;
    }
    // As tall as five entries at most; wrapped entries get their lines.
    int height = 0;
    int rows = 0;
    // Only offered rows count. With seven offered at 28 px each, five are added up to 140 px; the
    // frame and 6 px of padding come on top, and the rest is reached by scrolling.
    for (int row = 0; row < model_->rowCount() && rows < 5; ++row) {
        if (list_->isRowHidden(row)) continue;
        height += list_->sizeHintForRow(row);
        ++rows;
    }
    list_->setFixedHeight(height + 2 * list_->frameWidth() + 6);
    // Only on opening, so the card is not scrolled again at each key typed.
    if (list_->isHidden()) {
        list_->show();
        // Shown under a field near the bottom of a scrolled card: brought into view.
        QTimer::singleShot(0, list_, [this] {
            // Runs once control is back in the event loop, when the layout has had a chance to
            // place the list. The nearest scroll area above is the one scrolled.
            for (QWidget* w = parentWidget(); w != nullptr; w = w->parentWidget()) {
                if (auto* area = qobject_cast<QScrollArea*>(w)) {
                    area->ensureWidgetVisible(list_, 0, 10);
                    break;
                }
            }
        });
    }
}

// Down enters at the first offered entry, Up at the last. With five rows of which 0 and 4 are
// hidden, Down lands on 1 and Up on 3.
void SuggestionField::focusList(bool fromTop) {
    int row = -1;
    for (int r = 0; r < model_->rowCount(); ++r) {
        const int candidate = fromTop ? r : model_->rowCount() - 1 - r;
        if (!list_->isRowHidden(candidate)) {
            row = candidate;
            break;
        }
    }
    if (row < 0) return;
    // Made current before the list takes the focus, so that Enter has an entry to apply and the
    // arrows a place to start from.
    list_->setCurrentIndex(model_->index(row));
    list_->setFocus(Qt::OtherFocusReason);
}

void SuggestionField::apply(const QModelIndex& index) {
    if (!index.isValid()) return;
    // Copied before the focus and the text change, since both run refilter while the index is
    // still in use.
    const QString value = index.data().toString();
    // Done while the list is still visible: eventFilter takes a focus gained with the list hidden
    // for a new visit and would emit aboutToSuggest.
    edit_->setFocus(Qt::OtherFocusReason);
    // Set as one change (textChanged), as typing it would be.
    edit_->setText(value);
    // Setting the text ran refilter, which may keep the list open: after choosing "Jean",
    // "Jean-Paul" still matches. A choice closes it all the same.
    list_->hide();
}

bool SuggestionField::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edit_ && event->type() == QEvent::FocusIn) {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        // Back from the list is not a new visit.
        if (reason != Qt::PopupFocusReason && QApplication::focusWidget() == edit_ && !list_->isVisible()) {
            // Emitted before refilter, so a listener can call setSuggestions and have the fresh
            // values filtered and shown at once.
            emit aboutToSuggest();
        }
        refilter();
        // The event is only observed; the field must still receive it to show its cursor.
        return false;
    }
    if (event->type() != QEvent::KeyPress) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    // Only plain arrows with the list open are taken; otherwise the line edit keeps its own use of
    // the key.
    if (watched == edit_ && list_->isVisible() && key->modifiers() == Qt::NoModifier &&
        (key->key() == Qt::Key_Down || key->key() == Qt::Key_Up)) {
        focusList(key->key() == Qt::Key_Down);
        return true;
    }
    if (watched == list_) {
        switch (key->key()) {
            case Qt::Key_Return:
            case Qt::Key_Enter:
            case Qt::Key_Space:
                // With no current entry apply does nothing, but the key is still used up.
                apply(list_->currentIndex());
                return true;
            case Qt::Key_Up: {
                // Up from the first entry goes back to the field.
                int first = -1;
                // The first offered row, which is not always row 0: with rows 0 and 1 hidden it is
                // row 2, and Up from there leaves the list.
                for (int r = 0; r < model_->rowCount() && first < 0; ++r) {
                    if (!list_->isRowHidden(r)) first = r;
                }
                if (list_->currentIndex().row() == first) {
                    edit_->setFocus(Qt::OtherFocusReason);
                    return true;
                }
                // Further down, the view moves the selection itself.
                return false;
            }
            case Qt::Key_Tab:
            case Qt::Key_Backtab:
                return false;
            case Qt::Key_Backspace:
                // Correcting what was typed goes on in the field.
                edit_->setFocus(Qt::OtherFocusReason);
                // The same event is sent on, so one press deletes one character. It passes this
                // filter again, now for the field, which lets it through. The focus reason above
                // matters: with a Tab reason the line edit would select all its text and the key
                // would wipe it.
                QCoreApplication::sendEvent(edit_, event);
                return true;
            default:
                // Typing goes on in the field.
                if (!key->text().isEmpty() && key->text().at(0).isPrint()) {
                    edit_->setFocus(Qt::OtherFocusReason);
                    QCoreApplication::sendEvent(edit_, event);
                    return true;
                }
                return false;
        }
    }
    return false;
}

// --- Resizable multi-line field ------------------------------------------------------------

ResizableTextEdit::ResizableTextEdit(int minimumHeight, QWidget* parent)
    : QWidget(parent), minimum_(minimumHeight) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    edit_ = new QPlainTextEdit(this);
    // The height given is both the starting size and the least the grip can shrink it to.
    edit_->setFixedHeight(minimumHeight);
    // Tab leaves the field instead of typing a tab character, so the keyboard can move through the
    // form.
    edit_->setTabChangesFocus(true);
    layout->addWidget(edit_);
    grip_ = new QWidget(this);
    grip_->setFixedHeight(8);
    grip_->setCursor(Qt::SizeVerCursor);
    grip_->setStyleSheet(QStringLiteral("background: transparent; border-bottom: 2px solid #d6dee6;"));
    grip_->installEventFilter(this);
    layout->addWidget(grip_);
    connect(edit_, &QPlainTextEdit::textChanged, this, [this] {
        if (!settingText_) emit edited(edit_->toPlainText());
    });
}

void ResizableTextEdit::setText(const QString& text) {
    // Setting an equal text would still send the cursor to the start and clear the undo history
    // while the user types.
    if (edit_->toPlainText() == text) return;
    settingText_ = true;
    edit_->setPlainText(text);
    settingText_ = false;
}

bool ResizableTextEdit::eventFilter(QObject* watched, QEvent* event) {
    if (watched == grip_) {
        if (event->type() == QEvent::MouseButtonPress) {
            const auto* m = static_cast<QMouseEvent*>(event);
            // Measured on the screen, because the grip moves along with the edge it drags and its
            // own coordinates would shift during the drag.
            pressY_ = m->globalPosition().toPoint().y();
            pressHeight_ = edit_->height();
            return true;
        }
        if (event->type() == QEvent::MouseMove) {
            const auto* m = static_cast<QMouseEvent*>(event);
            if (m->buttons() & Qt::LeftButton) {
                // Counted from the press, not from the last move, so rounding cannot build up.
                // Pressed at 500 with a height of 80, a move to 530 gives 110; a move to 400 gives
                // 0, raised to the minimum.
                edit_->setFixedHeight(std::max(minimum_, pressHeight_ + m->globalPosition().toPoint().y() - pressY_));
            }
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// --- Wrapping button ------------------------------------------------------------------------

WrappingButton::WrappingButton(const char* kind, QWidget* parent) : QPushButton(parent) {
    setProperty("kind", QString::fromLatin1(kind));
    setCursor(Qt::PointingHandCursor);
    // In a dialog, Enter typed in another field must not press this button.
    setAutoDefault(false);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// Asks the style how large a button with no content is: what remains is the border and padding,
// whatever the style sheet sets.
QSize WrappingButton::chrome() const {
    QStyleOptionButton option;
    initStyleOption(&option);
    option.text.clear();
    const QSize empty = style()->sizeFromContents(QStyle::CT_PushButton, &option, QSize(0, 0), this);
    return {empty.width(), empty.height()};
}

// At a width of 200 with a frame of 32 by 16, the text gets 168 px; two lines of 17 px make 16 +
// 34 = 50. The result never drops below the minimum height or one line, even without text.
int WrappingButton::heightForWidth(int width) const {
    const QSize frame = chrome();
    const int room = std::max(1, width - frame.width());
    const QRect text = fontMetrics().boundingRect(QRect(0, 0, room, 100000), Qt::TextWordWrap, this->text());
    return std::max({minimumHeight(), frame.height() + text.height(), frame.height() + fontMetrics().height()});
}

QSize WrappingButton::sizeHint() const {
    // Wide enough for the label on one line, with 2 px to spare so that it does not wrap at its
    // preferred width.
    const int w = chrome().width() + fontMetrics().horizontalAdvance(text()) + 2;
    return {w, heightForWidth(w)};
}

QSize WrappingButton::minimumSizeHint() const {
    int word = 0;
    // A single word is not broken, so the longest one sets the narrowest width; the height is then
    // the one needed at that width.
    for (const QString& part : text().split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        word = std::max(word, fontMetrics().horizontalAdvance(part));
    }
    const int w = chrome().width() + word + 2;
    return {w, heightForWidth(w)};
}

void WrappingButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    // Taken out of the option and drawn separately below, as the style's own label drawing would
    // not wrap it.
    const QString label = option.text;
    option.text.clear();
    // The frame as the style draws it, then the text wrapped inside.
    style()->drawControl(QStyle::CE_PushButtonBevel, &option, &painter, this);
    const QSize frame = chrome();
    // The frame's width is split between both sides, an odd pixel going to the right: 33 gives 16
    // and 17. The room left equals the one heightForWidth measured with.
    const QRect inside = rect().adjusted(frame.width() / 2, 0, -(frame.width() - frame.width() / 2), 0);
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
    painter.setFont(font());
    painter.drawText(inside, Qt::TextWordWrap | Qt::AlignCenter, label);
}

// --- Wrapping row --------------------------------------------------------------------------

FlowLayout::FlowLayout(QWidget* parent, int spacing) : QLayout(parent), gap_(spacing) {
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout() {
    // The layout owns its items but not the widgets in them, which belong to their parent widget.
    for (auto* item : items_) delete item;
}

void FlowLayout::addItem(QLayoutItem* item) { items_.push_back(item); }

QLayoutItem* FlowLayout::itemAt(int index) const {
    // Null past the end is part of the contract: Qt walks a layout by raising the index until it
    // gets null.
    return index >= 0 && index < count() ? items_[static_cast<std::size_t>(index)] : nullptr;
}

// The item leaves the layout without being deleted; from here on the caller owns it.
QLayoutItem* FlowLayout::takeAt(int index) {
    if (index < 0 || index >= count()) return nullptr;
    auto* item = items_[static_cast<std::size_t>(index)];
    items_.erase(items_.begin() + index);
    return item;
}

// A dry run of the same walk that setGeometry uses, so the height promised is the height filled.
int FlowLayout::heightForWidth(int width) const { return arrange(QRect(0, 0, width, 0), false); }

QSize FlowLayout::minimumSize() const {
    QSize size;
    // The widest and the tallest item taken separately, so any item fits on a row of its own. How
    // many rows there are comes from heightForWidth.
    for (const auto* item : items_) size = size.expandedTo(item->minimumSize());
    return size;
}

QSize FlowLayout::sizeHint() const { return minimumSize(); }

void FlowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int FlowLayout::arrange(const QRect& rect, bool apply) const {
    int x = rect.x();
    int y = rect.y();
    int rowHeight = 0;
    for (auto* item : items_) {
        // A hidden widget takes neither room nor gap, so showing or hiding one closes the row up.
        if (item->widget() != nullptr && item->widget()->isHidden()) continue;
        const QSize hint = item->sizeHint();
        // The first item of a row is never moved down, even when too wide, which would leave an
        // empty row. In 200 px with a gap of 8, items 90, 90 and 60 wide start at 0, 98 and 196;
        // the third would end at 256, so it opens a new row.
        if (x > rect.x() && x + hint.width() > rect.right() + 1) {
            x = rect.x();
            y += rowHeight + gap_;
            rowHeight = 0;
        }
        // Items keep their preferred size; they are neither stretched to fill the row nor
        // squeezed.
        if (apply) item->setGeometry(QRect(QPoint(x, y), hint));
        x += hint.width() + gap_;
        rowHeight = std::max(rowHeight, hint.height());
    }
    // Two rows of 30 px with a gap of 8 give 68; a layout with nothing shown gives 0.
    return y + rowHeight - rect.y();
}

// Call it once the combo has its final model and view: the connection below is made to the
// selection model in place now, and a replaced one would not be heard.
void fitComboWidth(QComboBox* combo) {
    // The width follows the minimum length set below, not the longest entry, so one long label
    // cannot widen the whole form.
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    combo->setMinimumContentsLength(8);
    guardWheel(combo);
    // Voice control and switch access choose an entry by selecting it in the
    // list (its accessibility "toggle") without opening it: the list then
    // takes that entry as its value, as a click in the open list does. In
    // the open list, moving through the entries chooses nothing.
    QObject::connect(combo->view()->selectionModel(), &QItemSelectionModel::selectionChanged, combo, [combo] {
        if (combo->view()->isVisible()) return;
        const QModelIndexList rows = combo->view()->selectionModel()->selectedRows();
        // Exactly one row, and not the current one: an emptied selection must not change the
        // value. setCurrentIndex raises the combo's signals, so the form hears it as a choice.
        if (rows.size() == 1 && rows.front().row() != combo->currentIndex()) combo->setCurrentIndex(rows.front().row());
    });
}

void fillCombo(QComboBox* combo, const std::vector<std::pair<QString, QString>>& entries) {
    // Refilling passes through an empty list and a new index; without the block, listeners would
    // take these for choices of the user.
    const QSignalBlocker block(combo);
    // The value is remembered, not the row: if "b" was chosen and the new entries are "c" then
    // "b", row 1 is selected.
    const QVariant keep = combo->currentData();
    combo->clear();
    for (const auto& [value, label] : entries) combo->addItem(label, value);
    // A value no longer listed gives −1, raised to the first entry. As signals are blocked, a
    // caller who needs to know of that change must read currentData() afterwards.
    combo->setCurrentIndex(std::max(0, combo->findData(keep)));
}

void showComboValue(QComboBox* combo, const QString& value) {
    const QSignalBlocker block(combo);
    // As in fillCombo, an unknown value shows the first entry, without a signal.
    combo->setCurrentIndex(std::max(0, combo->findData(value)));
}

void showText(QLineEdit* edit, const QString& text) {
    // Setting an equal text would move the cursor to the end and drop the selection and undo
    // history, which matters when a form is refreshed while the user types in it.
    if (edit->text() != text) edit->setText(text);
}

}  // namespace duradozedi
