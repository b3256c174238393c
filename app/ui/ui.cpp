/*
 * Gives the program a shared look and a set of common building blocks: a light palette and style
 * sheet, labels and cards that grow with their wrapped text, and panels laid over a host widget.
 * Event filters change how Enter acts on buttons and how the wheel acts on value widgets. The
 * questions do not block: askConfirmation and askPassword build a ModalOverlay, return at once,
 * and pass the result to a callback when a button or a key ends them. Widgets made here belong to
 * the parent passed in and go with it. applyProgramLook needs an existing QApplication.
 */
#include "ui/ui.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPainter>
#include <QRadioButton>
#include <QRegularExpression>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "i18n/emphasis.h"
#include "i18n/language.h"
#include "render/print_sheet.h"
#include "ui/icons.h"

namespace duradozedi {

namespace {

// A card of fixed width as tall as its wrapped texts need at that width, so
// the page scrolls instead of squeezing them.
class WrapCard final : public QFrame {
public:
    using QFrame::QFrame;
    // The hint equals the minimum, so a layout has no preferred height above what the texts need.
    QSize sizeHint() const override { return minimumSizeHint(); }
    // The minimum width stands for the card's width, so setFixedWidth has to be called for the
    // measure to mean anything. With a width of 420, the height is what the layout needs when its
    // texts wrap at 420.
    QSize minimumSizeHint() const override {
        const int w = minimumWidth();
        if (maximumHeight() != QWIDGETSIZE_MAX) return {w, maximumHeight()};  // a fixed height was chosen
        if (!layout()) return {w, 0};
        // Layouts without a wrapping item report no height for width; their plain minimum height
        // serves instead.
        const int h = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(w)
                                                    : layout()->totalMinimumSize().height();
        return {w, h};
    }

protected:
    // Texts changed inside: ask the page for a new height.
    bool event(QEvent* e) override {
        // The base class handles the event first, so the measure below sees the style and layout
        // already updated.
        const bool result = QFrame::event(e);
        // Polish counts as well as LayoutRequest because the style sheet can change fonts, and
        // with them the number of lines. A card with a fixed height is left alone.
        if ((e->type() == QEvent::LayoutRequest || e->type() == QEvent::Polish) &&
            maximumHeight() == QWIDGETSIZE_MAX) {
            const int h = minimumSizeHint().height();
            // Setting the minimum height asks for another layout, so it is done on a real change
            // only; otherwise each request would cause the next.
            if (h != minimumHeight()) setMinimumHeight(h);
        }
        return result;
    }
};

}  // namespace

// The kind selectors match the names makeButton stores in the "kind" property; a button without it
// gets just the general QPushButton rules. Qt does not restyle a widget when a dynamic property
// changes after polishing, so code that flips "invalid" on a shown field must also have the style
// applied again.
QString applicationStyleSheet() {
    return QStringLiteral(R"(
QLineEdit { border: 1px solid #d6dee6; border-radius: 6px; padding: 6px 8px; background: white; color: #33414f;
            min-height: 20px; font-size: 15px; }
QLineEdit:focus { border-color: #5b8db8; }
QLineEdit[invalid="true"] { border-color: #c46b6b; }
QPushButton { min-height: 30px; border-radius: 6px; padding: 4px 14px; font-size: 14px; }
QPushButton:focus { outline: none; border: 2px solid #5b8db8; }
QPushButton[kind="primary"] { background: #446e96; color: white; border: 1px solid #446e96; font-weight: 600; }
QPushButton[kind="primary"]:disabled { background: #eaf1f7; color: #9aa6b2; border-color: #eaf1f7; }
QPushButton[kind="primary"]:focus { border: 2px solid #1f2937; }
QPushButton[kind="green"] { background: #047857; color: white; border: 1px solid #047857; font-weight: 600; }
QPushButton[kind="green"]:disabled { background: #6ee7b7; border-color: #6ee7b7; }
QPushButton[kind="secondary"] { background: white; color: #374151; border: 1px solid #d1d5db; }
QPushButton[kind="secondary"]:hover { background: #f3f4f6; }
QPushButton[kind="secondary"]:focus { border: 2px solid #446e96; }
QPushButton[kind="secondary"]:checked { background: #eaf1f7; color: #446e96; border-color: #5b8db8; }
QPushButton[kind="danger"] { background: white; color: #c46b6b; border: 1px solid transparent; }
QPushButton[kind="danger"]:hover, QPushButton[kind="danger"]:focus { border: 1px solid #c46b6b; }
QPushButton[kind="dangerOutline"] { background: white; color: #b91c1c; border: 1px solid #dc2626; }
QPushButton[kind="dangerOutline"]:hover { background: #fef2f2; }
QPushButton[kind="dangerOutline"]:focus { border: 2px solid #7f1d1d; }
QPushButton[kind="link"] { background: transparent; border: none; color: #446e96;
                           text-decoration: underline; padding: 2px 4px; }
QPushButton[kind="link"]:focus { border: 1px dotted #446e96; }
QCheckBox { font-size: 14px; }
QScrollArea { border: none; background: transparent; }
)");
}

// Builds the colours for what the style sheet leaves to the widget style, starting from a default
// QPalette and overwriting roles group by group.
QPalette lightPalette() {
    const QColor text(QLatin1String(theme::kText));
    const QColor white(Qt::white);
    const QColor window(QStringLiteral("#efefef"));  // the light look the screens were drawn on
    const QColor muted(QLatin1String(theme::kMuted));
    QPalette p;
    // Active and Inactive get the same colours, so a window looks the same when it loses
    // activation.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(group, QPalette::Window, window);
        p.setColor(group, QPalette::WindowText, text);
        p.setColor(group, QPalette::Base, white);
        p.setColor(group, QPalette::AlternateBase, QColor(QStringLiteral("#f3f6f9")));
        p.setColor(group, QPalette::ToolTipBase, white);
        p.setColor(group, QPalette::ToolTipText, text);
        p.setColor(group, QPalette::PlaceholderText, muted);
        p.setColor(group, QPalette::Text, text);
        p.setColor(group, QPalette::Button, window);
        p.setColor(group, QPalette::ButtonText, text);
        p.setColor(group, QPalette::BrightText, white);
        p.setColor(group, QPalette::Light, white);
        p.setColor(group, QPalette::Midlight, QColor(QStringLiteral("#e5e7eb")));
        p.setColor(group, QPalette::Mid, QColor(QLatin1String(theme::kLine)));
        p.setColor(group, QPalette::Dark, QColor(QStringLiteral("#9aa6b2")));
        p.setColor(group, QPalette::Shadow, QColor(QStringLiteral("#4b5563")));
        p.setColor(group, QPalette::Highlight, QColor(QLatin1String(theme::kAccentDeep)));
        p.setColor(group, QPalette::HighlightedText, white);
        p.setColor(group, QPalette::Link, QColor(QLatin1String(theme::kAccentDeep)));
        p.setColor(group, QPalette::LinkVisited, QColor(QLatin1String(theme::kAccentDeep)));
    }
    p.setColor(QPalette::Disabled, QPalette::Window, window);
    p.setColor(QPalette::Disabled, QPalette::Base, QColor(QStringLiteral("#f3f4f6")));
    p.setColor(QPalette::Disabled, QPalette::Button, QColor(QStringLiteral("#f3f4f6")));
    // The text roles share one grey when disabled, so that labels, fields, buttons and
    // placeholders fade alike.
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText,
                                           QPalette::PlaceholderText}) {
        p.setColor(QPalette::Disabled, role, QColor(QStringLiteral("#9aa6b2")));
    }
    p.setColor(QPalette::Disabled, QPalette::Highlight, QColor(QStringLiteral("#cbd5e1")));
    p.setColor(QPalette::Disabled, QPalette::HighlightedText, text);
    p.setColor(QPalette::Disabled, QPalette::Light, white);
    p.setColor(QPalette::Disabled, QPalette::Mid, QColor(QLatin1String(theme::kLine)));
    p.setColor(QPalette::Disabled, QPalette::Dark, QColor(QStringLiteral("#9aa6b2")));
    return p;
}

// Both calls replace what was set on the application before; a sheet set elsewhere on qApp would
// be lost here, while sheets set on single widgets stay.
void applyProgramLook() {
    QApplication::setPalette(lightPalette());
    qApp->setStyleSheet(applicationStyleSheet());
}

namespace {

// Lets Enter press the focused button, as Space does. Installed on the application, it sees events
// before their receivers do; returning false lets an event go on untouched.
class EnterPressesButtons final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        // The keypad's Enter carries KeypadModifier, which is masked out so that both Enter keys
        // work; Ctrl+Enter and the like pass through. Auto-repeat is refused so that holding the
        // key does not press again and again.
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) ||
            (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier || key->isAutoRepeat()) {
            return false;
        }
        auto* button = qobject_cast<QAbstractButton*>(watched);
        // Check boxes and radio buttons keep their own key handling, since Enter is not meant to
        // flip a choice. The focus test matters because a key press may also be delivered to a
        // parent of the focused widget.
        if (button == nullptr || qobject_cast<QCheckBox*>(button) != nullptr || qobject_cast<QRadioButton*>(button) != nullptr ||
            !button->hasFocus() || !button->isEnabled() || !button->isVisible()) {
            return false;
        }
        // animateClick shows the button pressed and emits clicked a moment later, not within this
        // call. Returning true stops the button from handling the same key itself.
        button->animateClick();
        return true;
    }
};

}  // namespace

// The filter is a child of the owner and stops working when the owner is destroyed. Each call adds
// another filter, so one call for the program is enough.
void activateButtonsWithEnter(QObject* owner) {
    qApp->installEventFilter(new EnterPressesButtons(owner));
}

namespace {

// The widgets whose value a wheel turns (scroll bars excepted: turning the
// wheel over them is scrolling).
bool turnsWithWheel(const QObject* object) {
    // An editable combo box or a spin box counts as one widget here; the line edit inside it is a
    // different object and does not match.
    if (qobject_cast<const QComboBox*>(object) != nullptr || qobject_cast<const QAbstractSpinBox*>(object) != nullptr) {
        return true;
    }
    return qobject_cast<const QAbstractSlider*>(object) != nullptr && qobject_cast<const QScrollBar*>(object) == nullptr;
}

// WheelFocus is StrongFocus plus a wheel bit, so the whole mask is compared. Tab and click focus
// remain; narrower policies such as NoFocus are left as they are.
void dropWheelFocus(QWidget* widget) {
    // The wheel would give the focus before any filter hears it, and a
    // focused list turns with the wheel.
    if ((widget->focusPolicy() & Qt::WheelFocus) == Qt::WheelFocus) widget->setFocusPolicy(Qt::StrongFocus);
}

// Keeps a wheel turn over an unfocused value widget from changing its value, and scrolls the
// surrounding area instead. It works both on one widget, through guardWheel, and on the whole
// application, through guardWheelEverywhere.
class WheelGuard final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Polish arrives before a widget is first shown, so an application-wide guard also
        // corrects the focus policy of widgets created after it was installed. The event itself
        // goes on, as the widget still needs it.
        if (event->type() == QEvent::Polish) {
            if (turnsWithWheel(watched)) dropWheelFocus(static_cast<QWidget*>(watched));
            return false;
        }
        if (event->type() != QEvent::Wheel || !turnsWithWheel(watched)) return false;
        auto* widget = static_cast<QWidget*>(watched);
        // A widget the user has focused on purpose still turns with the wheel.
        if (widget->hasFocus()) return false;
        auto* wheel = static_cast<QWheelEvent*>(event);
        // The nearest scroll area around scrolls instead.
        for (QWidget* w = widget->parentWidget(); w != nullptr; w = w->isWindow() ? nullptr : w->parentWidget()) {
            auto* area = qobject_cast<QAbstractScrollArea*>(w);
            // An area whose viewport does not hold the widget is skipped: the widget may sit
            // elsewhere in it, or the area may be part of the value widget's surroundings without
            // scrolling it.
            if (area == nullptr || !area->viewport()->isAncestorOf(widget)) continue;
            QWidget* viewport = area->viewport();
            // The copy needs the pointer's position in the viewport's own coordinates, so it is
            // mapped again from the global one; deltas, phase and source are kept so that touchpad
            // scrolling stays smooth.
            QWheelEvent scroll(viewport->mapFromGlobal(wheel->globalPosition()), wheel->globalPosition(),
                               wheel->pixelDelta(), wheel->angleDelta(), wheel->buttons(), wheel->modifiers(),
                               wheel->phase(), wheel->inverted(), wheel->source());
            QCoreApplication::sendEvent(viewport, &scroll);
            if (scroll.isAccepted()) {
                event->accept();
                return true;
            }
            // Just the nearest area is tried here; outer ones get their turn through Qt's normal
            // passing of an ignored wheel event to the parents.
            break;
        }
        // Nothing took it here (the area is at its end): it goes on to what
        // holds the widget, never to the widget itself.
        event->ignore();
        // True keeps the event from the value widget, while the ignored state set above lets Qt
        // offer it to the parent.
        return true;
    }
};

// One guard serves every widget passed to guardWheel. It belongs to the application, and the
// QPointer turns null when that is destroyed, so a later application would get a new guard instead
// of a dangling pointer.
WheelGuard* sharedWheelGuard() {
    static QPointer<WheelGuard> guard;
    if (!guard) guard = new WheelGuard(qApp);
    return guard;
}

}  // namespace

// The policy is changed at once rather than left to the Polish branch, because the widget may
// already be polished. Calling this twice does no harm: Qt keeps a given filter installed once per
// object.
void guardWheel(QWidget* valueWidget) {
    dropWheelFocus(valueWidget);
    valueWidget->installEventFilter(sharedWheelGuard());
}

void guardWheelEverywhere(QObject* owner) {
    qApp->installEventFilter(new WheelGuard(owner));
}

// fromStdString reads the bytes as UTF-8, so the translated texts have to be in that encoding.
QString tx(std::string_view key) { return QString::fromStdString(genogram::i18n::translate(key)); }
QString tx(std::string_view key, const genogram::i18n::Params& params) {
    return QString::fromStdString(genogram::i18n::translate(key, params));
}
QString qs(const std::string& text) { return QString::fromStdString(text); }

namespace {

// Wrapped labels measure their height from their font before the style sheet
// is applied: give them the sheet's size and weight up front so the layout
// leaves them room for every line.
void applyFontOf(QLabel* label, const QString& css) {
    // Starts from the label's present font, so whatever the sheet does not mention stays. For
    // "font-size: 14.5px; font-weight: 600" the size becomes 15, since pixel sizes are whole
    // numbers, and the weight 600. A weight written as a word, such as bold, does not match the
    // pattern and is not carried over.
    QFont font = label->font();
    static const QRegularExpression size(QStringLiteral("font-size:\\s*([0-9.]+)px"));
    static const QRegularExpression weight(QStringLiteral("font-weight:\\s*([0-9]+)"));
    if (const auto m = size.match(css); m.hasMatch()) font.setPixelSize(qRound(m.captured(1).toDouble()));
    if (const auto m = weight.match(css); m.hasMatch()) font.setWeight(QFont::Weight(m.captured(1).toInt()));
    if (css.contains(QLatin1String("monospace"))) {
        font.setFamily(QStringLiteral("monospace"));
        font.setStyleHint(QFont::Monospace);
    }
    label->setFont(font);
}

}  // namespace

namespace {

// A wrapped label never gets less height than its text needs at the width
// it was given (layouts otherwise size it from a guessed width).
class WrapLabel final : public QLabel {
public:
    using QLabel::QLabel;
    QSize minimumSizeHint() const override {
        QSize size = QLabel::minimumSizeHint();
        // A width of 0 or less gives no usable wrap, so the label's own hint stands until it has
        // been laid out. The larger height wins: a hint of 20 with 60 needed at the present width
        // gives 60.
        if (wordWrap() && width() > 0) size.setHeight(qMax(size.height(), heightForWidth(width())));
        return size;
    }
    QSize sizeHint() const override {
        QSize size = QLabel::sizeHint();
        if (wordWrap() && width() > 0) size.setHeight(qMax(size.height(), heightForWidth(width())));
        return size;
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QLabel::resizeEvent(event);
        // A new width can change the number of lines, so the layout is told to ask for the hints
        // again. A change in height alone is ignored, as it does not alter the wrapping and
        // reacting to it could keep the layout busy.
        if (wordWrap() && event->oldSize().width() != event->size().width()) updateGeometry();
    }
};

}  // namespace

// The text is shown literally: markup inside names or messages is not interpreted. Passing an
// empty css leaves the font and style to the application.
QLabel* plainLabel(QWidget* parent, const QString& css, bool wrap) {
    auto* label = new WrapLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(wrap);
    if (!css.isEmpty()) {
        applyFontOf(label, css);
        label->setStyleSheet(css);
    }
    return label;
}

QString longDate(const QDate& day) { return longDayText(day); }

QLabel* smallCapsHeading(QWidget* parent) {
    auto* label = plainLabel(parent, QStringLiteral("font-size: 13px; font-weight: 700; color: #64748b;"), false);
    // Starts from the font plainLabel has set, so that the size and weight are kept and just the
    // capitals and 1.5 pixels of spacing are added.
    QFont f = label->font();
    f.setCapitalization(QFont::SmallCaps);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
    label->setFont(f);
    return label;
}

// The rich-text counterpart of plainLabel. Its text should come through setEmphasisText, which
// escapes it; a raw string set directly would have its markup interpreted.
QLabel* emphasisLabel(QWidget* parent, const QString& css) {
    auto* label = new WrapLabel(parent);
    label->setTextFormat(Qt::RichText);
    label->setWordWrap(true);
    label->setOpenExternalLinks(false);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    if (!css.isEmpty()) {
        applyFontOf(label, css);
        label->setStyleSheet(css);
    }
    return label;
}

void setEmphasisText(QLabel* label, std::string_view catalogueText) {
    QString html;
    for (const auto& segment : genogram::i18n::renderEmphasis(catalogueText)) {
        // Escaping comes before any tag is added, so special characters in the text appear as
        // written; the other order would show the line breaks and emphasis as literal tags.
        QString text = qs(segment.text).toHtmlEscaped();
        text.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
        using Kind = genogram::i18n::EmphasisSegment::Kind;
        if (segment.kind == Kind::strong) html += QStringLiteral("<b>") + text + QStringLiteral("</b>");
        else if (segment.kind == Kind::italic) html += QStringLiteral("<i>") + text + QStringLiteral("</i>");
        else html += text;
    }
    label->setText(html);
    // What assistive technology reads: the text without markup.
    QString plain;
    for (const auto& segment : genogram::i18n::renderEmphasis(catalogueText)) plain += qs(segment.text);
    label->setAccessibleName(plain);
}

// setInputMethodHints replaces the whole set of hints, so others wanted on this field must be
// added afterwards.
void makePasswordField(QLineEdit* field) {
    field->setEchoMode(QLineEdit::Password);
    field->setInputMethodHints(Qt::ImhSensitiveData | Qt::ImhNoPredictiveText | Qt::ImhHiddenText);
}

// Carries an icon but no text and no action; the caller connects its click.
QPushButton* makePanelCloseButton(QWidget* parent) {
    auto* close = new QPushButton(parent);
    close->setIcon(lineIcon({{icon::kCross}}, QColor(theme::kText), 2.2, 16));
    close->setIconSize(QSize(16, 16));
    close->setFixedSize(32, 32);
    close->setCursor(Qt::PointingHandCursor);
    close->setStyleSheet(
        QStringLiteral("QPushButton { border: none; border-radius: 6px; background: transparent; }"
                       "QPushButton:hover { background: #eaf1f7; }"
                       "QPushButton:focus { border: 2px solid #446e96; }"));
    return close;
}

QPushButton* makeButton(QWidget* parent, ButtonKind kind) {
    auto* button = new QPushButton(parent);
    // Indexed by the enum's value, so the order must follow that of ButtonKind, and each name must
    // match a kind selector in applicationStyleSheet. A new kind needs an entry in both places.
    static const char* const kNames[] = {"primary", "secondary", "danger", "link", "green", "dangerOutline"};
    // Set before the button is first shown, so the sheet finds the property when it polishes the
    // button.
    button->setProperty("kind", kNames[int(kind)]);
    button->setCursor(Qt::PointingHandCursor);
    // Inside a QDialog a QPushButton is auto-default and could be pressed by an Enter typed in
    // another field; this turns that off.
    button->setAutoDefault(false);
    return button;
}

namespace {

// Ties a language subscription to the life of its owner: as a child it is destroyed with the owner
// and unsubscribes then. That is why redraw may use the owner without a check of its own.
class LanguageWatcher final : public QObject {
public:
    LanguageWatcher(QObject* owner, std::function<void()> redraw) : QObject(owner), redraw_(std::move(redraw)) {
        unsubscribe_ = genogram::i18n::subscribeLanguage([this] {
            // Runs redraw directly when the change is announced on this object's thread and queues
            // it there otherwise. With this object as context, a queued call is dropped if the
            // watcher is destroyed first.
            QMetaObject::invokeMethod(this, [this] { redraw_(); }, Qt::AutoConnection);
        });
    }
    ~LanguageWatcher() override {
        if (unsubscribe_) unsubscribe_();
    }

private:
    std::function<void()> redraw_;
    genogram::i18n::Unsubscribe unsubscribe_;
};


}  // namespace

// The watcher is not leaked: the owner deletes it. redraw must hold a callable, as it is invoked
// without a test, and a null owner would leave the subscription in place with nothing to end it.
void onLanguageChange(QObject* owner, std::function<void()> redraw) {
    new LanguageWatcher(owner, std::move(redraw));
}

QString plainToolTip(const QString& text) {
    // An empty tool tip means none; wrapping it in a paragraph would make it non-empty.
    if (text.isEmpty()) return text;
    // Qt guesses whether a tool tip is rich text, so the text is escaped and made rich on purpose:
    // angle brackets show as typed, pre-wrap keeps line breaks, and long lines still wrap.
    return QStringLiteral("<p style='white-space:pre-wrap'>") + text.toHtmlEscaped() + QStringLiteral("</p>");
}

void showAlert(QWidget* parent, const QString& text) {
    auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Duradozedi"), text,
                                QMessageBox::Ok, parent);
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // open returns at once, so code after showAlert runs while the box is still up; the box
    // deletes itself when closed.
    box->open();
}

// Created as a hidden child of the host. The host's resizes are watched from the start, but it
// covers the host and takes the focus when open is called.
ModalOverlay::ModalOverlay(QWidget* host, int cardWidth, const QColor& backdrop)
    : QWidget(host), backdrop_(backdrop) {
    setAttribute(Qt::WA_DeleteOnClose);
    setFocusPolicy(Qt::NoFocus);
    card_ = new WrapCard(this);
    card_->setObjectName(QStringLiteral("overlayCard"));
    card_->setStyleSheet(QStringLiteral("#overlayCard { background: white; border-radius: 12px; }"));
    card_->setFixedWidth(cardWidth);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(card_, 0, Qt::AlignCenter);
    host->installEventFilter(this);
    hide();
}


void ModalOverlay::fitHost() {
    if (parentWidget()) setGeometry(parentWidget()->rect());
}

// The focus has to be noted before the overlay is shown and first takes it; dismiss gives it back.
// raise puts the overlay above siblings that were added to the host later. With a null first, the
// focus stays where it is.
void ModalOverlay::open(QWidget* first) {
    // While the window is not the active one (a file dialog has just closed)
    // the application has no focus widget, but the window remembers its own.
    previousFocus_ = QApplication::focusWidget();
    if (!previousFocus_ && parentWidget() != nullptr) previousFocus_ = parentWidget()->window()->focusWidget();
    fitHost();
    show();
    raise();
    if (first) first->setFocus(Qt::OtherFocusReason);
}

void ModalOverlay::dismiss() {
    QPointer<QWidget> previous = previousFocus_;
    // Hiding comes before the focus is restored, because Qt moves the focus itself when the widget
    // holding it disappears. The QPointer covers a widget deleted in the meantime.
    hide();
    if (previous) previous->setFocus(Qt::OtherFocusReason);
    // Deletion waits for the event loop, since dismiss is often reached from a click on one of the
    // overlay's own buttons, which must outlive its signal.
    deleteLater();
}

bool ModalOverlay::eventFilter(QObject* watched, QEvent* event) {
    // Resizes are observed, not consumed: the host still handles its own event.
    if (watched == parentWidget() && event->type() == QEvent::Resize) fitHost();
    return QWidget::eventFilter(watched, event);
}

void ModalOverlay::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), backdrop_);
}

void ModalOverlay::mousePressEvent(QMouseEvent* event) {
    // Presses that the card's widgets ignore also arrive here, so the position decides whether it
    // was the backdrop.
    if (backdropCloses_ && !card_->geometry().contains(event->position().toPoint()) && closeAction_) {
        closeAction_();
        return;
    }
    // Accepted so that the press does not travel up to the host that the overlay covers.
    event->accept();
}

// Keys left unhandled by the card end here instead of reaching the host. Escape is swallowed even
// when no close action is set.
void ModalOverlay::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        if (closeAction_) closeAction_();
        return;
    }
    event->accept();
}

// Keeps Tab and Shift+Tab inside the card: Qt passes the request up from the focused child to this
// override, which picks the target itself. Returning true with nothing to focus leaves the focus
// where it is instead of letting it out to the host.
bool ModalOverlay::focusNextPrevChild(bool next) {
    QList<QWidget*> chain;
    for (QWidget* w : card_->findChildren<QWidget*>()) {
        if (w->isVisibleTo(card_) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)) chain << w;
    }
    if (chain.isEmpty()) return true;
    // Order by the focus chain Qt already knows, starting from the card.
    QList<QWidget*> ordered;
    QWidget* w = card_->nextInFocusChain();
    // Qt's focus chain is a ring through the whole window, so the walk stops once every candidate
    // is found, and after 2000 steps at the latest.
    for (int guard = 0; w && guard < 2000 && ordered.size() < chain.size(); ++guard) {
        if (chain.contains(w) && !ordered.contains(w)) ordered << w;
        w = w->nextInFocusChain();
    }
    // Candidates the walk did not reach go last, so they can still be tabbed to.
    for (QWidget* c : chain) {
        if (!ordered.contains(c)) ordered << c;
    }
    const int current = ordered.indexOf(QApplication::focusWidget());
    const int n = int(ordered.size());
    // Going back adds n - 1 instead of subtracting 1, so the value is not negative before the
    // modulo. With three widgets, back from 0 gives (0 + 2) % 3 = 2, and forward from 2 gives 3 %
    // 3 = 0. If the focus is outside the card, Tab enters at the first and Shift+Tab at the last.
    const int target = current < 0 ? (next ? 0 : n - 1) : (current + (next ? 1 : n - 1)) % n;
    ordered[target]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

namespace {

// The confirmation now on screen and its callback, shared by the whole program so that one
// question at most is open. The QPointer becomes null if the host is destroyed with its overlay.
QPointer<ModalOverlay> gPendingQuestion;
std::function<void(bool)> gPendingAnswer;

}  // namespace

// Returns the parts still hidden and without buttons: the caller adds them to the row, sets the
// close action and opens the overlay. The stretch put in the row first pushes them to the right.
QuestionCard makeQuestionCard(QWidget* host, int width, const QString& objectName, const QString& question) {
    QuestionCard card;
    card.overlay = new ModalOverlay(host, width, QColor(17, 24, 39, 128));
    card.overlay->setObjectName(objectName);
    card.overlay->setAccessibleName(question);
    card.layout = new QVBoxLayout(card.overlay->card());
    card.layout->setContentsMargins(22, 22, 22, 22);
    card.layout->setSpacing(16);
    auto* text = plainLabel(card.overlay->card(), QStringLiteral("font-size: 14.5px;"));
    text->setText(question);
    card.layout->addWidget(text);
    card.buttons = new QHBoxLayout();
    card.buttons->addStretch();
    card.layout->addLayout(card.buttons);
    return card;
}

void askConfirmation(QWidget* host, const QString& question, std::function<void(bool)> answer) {
    // A new question answers the old one with false before it is built. The old callback is moved
    // out first, so the shared state no longer refers to it when it runs.
    if (gPendingQuestion) {
        auto pending = std::move(gPendingAnswer);
        gPendingQuestion->dismiss();
        gPendingQuestion = nullptr;
        if (pending) pending(false);
    }
    const QuestionCard card = makeQuestionCard(host, 420, QStringLiteral("confirmation"), question);
    ModalOverlay* overlay = card.overlay;
    QHBoxLayout* row = card.buttons;
    auto* cancel = makeButton(overlay->card(), ButtonKind::secondary);
    cancel->setObjectName(QStringLiteral("confirmationAnnuler"));
    cancel->setText(tx("confirmation.annuler"));
    auto* confirm = makeButton(overlay->card(), ButtonKind::primary);
    confirm->setObjectName(QStringLiteral("confirmer"));
    confirm->setText(tx("confirmation.confirmer"));
    row->addWidget(cancel);
    row->addWidget(confirm);
    gPendingQuestion = overlay;
    gPendingAnswer = std::move(answer);
    auto finish = [overlay](bool yes) {
        // Answers once: after the first click the overlay lingers until the event loop deletes it,
        // and a second click or Escape finds another question, or none, and does nothing.
        if (gPendingQuestion != overlay) return;
        auto callback = std::move(gPendingAnswer);
        gPendingQuestion = nullptr;
        overlay->dismiss();
        // Called last, when the state is cleared and the overlay dismissed, so the callback may
        // itself ask a new question.
        if (callback) callback(yes);
    };
    QObject::connect(cancel, &QPushButton::clicked, overlay, [finish] { finish(false); });
    QObject::connect(confirm, &QPushButton::clicked, overlay, [finish] { finish(true); });
    overlay->setCloseAction([finish] { finish(false); });
    overlay->setBackdropCloses(true);
    // The focus starts on the cancel button, so an Enter typed without reading declines.
    overlay->open(cancel);
}

// Passes the typed text to answer, or nullopt when cancelled by button or Escape, so the caller
// can tell a refusal from a password.
void askPassword(QWidget* host, const QString& message,
                 std::function<void(std::optional<QString>)> answer) {
    auto* overlay = new ModalOverlay(host, 380, QColor(17, 24, 39, 128));
    overlay->setObjectName(QStringLiteral("demandeMotDePasse"));
    auto* layout = new QVBoxLayout(overlay->card());
    layout->setContentsMargins(22, 22, 22, 22);
    layout->setSpacing(12);
    auto* title = plainLabel(overlay->card(), QStringLiteral("font-size: 17px; font-weight: 600; color: #1f2937;"));
    title->setText(tx("coffre.demande.titre"));
    auto* text = plainLabel(overlay->card(), QStringLiteral("font-size: 14px;"));
    text->setText(message);
    auto* fieldLabel = plainLabel(overlay->card(), QStringLiteral("font-size: 13px;"));
    fieldLabel->setText(tx("coffre.demande.champ"));
    auto* field = new QLineEdit(overlay->card());
    makePasswordField(field);
    field->setAccessibleName(tx("coffre.demande.champ"));
    fieldLabel->setBuddy(field);
    auto* row = new QHBoxLayout();
    row->addStretch();
    auto* cancel = makeButton(overlay->card(), ButtonKind::secondary);
    cancel->setText(tx("coffre.demande.annuler"));
    auto* submit = makeButton(overlay->card(), ButtonKind::primary);
    submit->setText(tx("coffre.demande.valider"));
    submit->setEnabled(false);
    row->addWidget(cancel);
    row->addWidget(submit);
    layout->addWidget(title);
    layout->addWidget(text);
    layout->addWidget(fieldLabel);
    layout->addWidget(field);
    layout->addLayout(row);
    // finish is copied into several connections; the shared pointer makes the copies use one
    // callback, so whichever runs first empties it for the others.
    auto callback = std::make_shared<std::function<void(std::optional<QString>)>>(std::move(answer));
    auto finish = [overlay, field, callback](std::optional<QString> value) {
        auto cb = std::move(*callback);
        *callback = nullptr;
        // value already holds its own copy of the text, so clearing the field does not affect what
        // the callback gets. It also fires textChanged, which disables the submit button.
        field->clear();
        overlay->dismiss();
        if (cb) cb(std::move(value));
    };
    QObject::connect(field, &QLineEdit::textChanged, submit,
                     [submit](const QString& t) { submit->setEnabled(!t.isEmpty()); });
    QObject::connect(cancel, &QPushButton::clicked, overlay, [finish] { finish(std::nullopt); });
    // The test is repeated here because Enter in the field emits returnPressed even while the
    // submit button is disabled.
    auto accept = [field, finish] {
        if (!field->text().isEmpty()) finish(field->text());
    };
    QObject::connect(submit, &QPushButton::clicked, overlay, accept);
    QObject::connect(field, &QLineEdit::returnPressed, overlay, accept);
    overlay->setCloseAction([finish] { finish(std::nullopt); });
    overlay->open(field);
}



// Call it after setWidget, because QScrollArea turns on background filling for the widget it is
// given. Without a widget, just the frame and viewport are changed.
void seeThrough(QScrollArea* scroll) {
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->viewport()->setAutoFillBackground(false);
    if (scroll->widget()) scroll->widget()->setAutoFillBackground(false);
}

QFrame* makeWrapCard(QWidget* parent, int width) {
    auto* card = new WrapCard(parent);
    // WrapCard measures its texts at this width, so it is set before the card is handed over.
    card->setFixedWidth(width);
    return card;
}

// Fills a page that has no layout yet and returns the card for the caller to fill. The page's
// object name, kept if there is one, becomes the selector of the sheet and so has to be a valid
// identifier.
QFrame* makeCardPage(QWidget* page, int cardWidth) {
    page->setObjectName(page->objectName().isEmpty() ? QStringLiteral("cardPage") : page->objectName());
    // Without this attribute a plain QWidget subclass does not paint the background its style
    // sheet gives it.
    page->setAttribute(Qt::WA_StyledBackground);
    page->setStyleSheet(QStringLiteral("#%1, #%1 QScrollArea, #%1 #qt_scrollarea_viewport { background: #f9fafb; }")
                            .arg(page->objectName()));
    auto* outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(page);
    // The inner widget follows the viewport's size, which lets the stretches centre a short card;
    // once the card is taller than the page, they shrink to nothing and the area scrolls.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* inner = new QWidget(scroll);
    inner->setAutoFillBackground(false);
    auto* centre = new QVBoxLayout(inner);
    centre->setContentsMargins(12, 24, 12, 24);
    auto* card = new WrapCard(inner);
    card->setObjectName(QStringLiteral("pageCard"));
    card->setStyleSheet(QStringLiteral(
        "#pageCard { background: white; border: 1px solid #e5e7eb; border-radius: 12px; }"));
    centre->addStretch();
    centre->addWidget(card, 0, Qt::AlignHCenter);
    centre->addStretch();
    scroll->setWidget(inner);
    // Has to follow setWidget, which undoes the background setting made on the inner widget above.
    seeThrough(scroll);
    outer->addWidget(scroll);
    card->setFixedWidth(cardWidth);
    return card;
}

}  // namespace duradozedi
