/*
 * Turns the state of saving, of the backup folder and of the export reminder into one row of
 * texts, tone and action, then shows it as a painted pill with a popover. setInputs stores the
 * inputs and refresh derives the row again, pushing it into the pill, the popover's widgets and
 * the accessibility texts. The row holds catalogue keys rather than translated text, so a language
 * change needs only another refresh. The popover's button goes through runAction, which turns the
 * row's action into one of two signals.
 */
#include "editor/files/status_badge.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "ui/popover_menu.h"
#include "ui/ui.h"

namespace duradozedi::editor {

namespace {

constexpr int kHit = 30;
constexpr int kPopoverWidth = 270;

struct ToneColours {
    const char* dot;
    const char* text;
    const char* border;
};

ToneColours colours(BadgeTone tone) {
    switch (tone) {
        case BadgeTone::ok:
            return {"#4C9A82", theme::kMuted, "#E2E8F0"};
        case BadgeTone::warn:
            return {"#E0A758", "#8A5A16", "#EFD9B4"};
        case BadgeTone::neutral:
            return {"#94A3B8", theme::kMuted, "#E2E8F0"};
        case BadgeTone::danger:
            return {"#c46b6b", "#9b2c2c", "#EFC9C9"};
    }
    // Reached only by a value outside the enum; it gets the neutral colours.
    return {"#94A3B8", theme::kMuted, "#E2E8F0"};
}

// Turns CSS pixels into points at 96 per inch: 12 px becomes 9 pt.
QFont pixelFont(QFont f, double px, QFont::Weight weight = QFont::Normal) {
    f.setPointSizeF(px * 0.75);
    f.setWeight(weight);
    return f;
}

// A button that opens a small dialog: it says so, and whether it is open;
// its description carries the whole status for those who cannot see the dot.
class BadgeAccessible final : public PopupButtonAccessible {
public:
    // The open state is asked of the badge through the callback each time, so no copy of it can go
    // stale.
    explicit BadgeAccessible(StatusBadge* badge)
        : PopupButtonAccessible(badge, QAccessible::ButtonDropDown,
                                [badge] { return badge->expanded(); }) {}
    QString text(QAccessible::Text t) const override {
        const auto* b = static_cast<StatusBadge*>(widget());
        if (t == QAccessible::Name)
            return b->labelText();
        if (t == QAccessible::Description)
            return b->labelText() + QStringLiteral(". ") + b->detailText();
        return PopupButtonAccessible::text(t);
    }
};

// Qt offers a class name and expects null for one this factory does not handle, so that it can
// look elsewhere. The string must match the class's full name, namespace included: after a rename
// the badge would silently lose its own interface.
QAccessibleInterface* badgeFactory(const QString& className, QObject* object) {
    if (className == QLatin1String("duradozedi::editor::StatusBadge")) {
        return new BadgeAccessible(static_cast<StatusBadge*>(object));
    }
    return nullptr;
}

class Dot final : public QWidget {
public:
    explicit Dot(QWidget* parent) : QWidget(parent) { setFixedSize(8, 8); }
    void setColour(const QColor& c) {
        colour_ = c;
        // Setting the colour alone paints nothing; the repaint has to be asked for.
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(colour_);
        p.drawEllipse(rect());
    }

private:
    QColor colour_;
};

}  // namespace

// The order of the tests is the priority, and the first that holds returns. A failing save with a
// ready folder gives the danger row, not the reassuring one, because saveFailing is tested first.
// A new case must be placed by how serious it is.
BadgeRow badgeRow(const BadgeInputs& in) {
    using genogram::storage::AutoBackupKind;
    BadgeRow r;
    r.folderName = in.folder.folderName;
    if (in.saveFailing) {
        r.tone = BadgeTone::danger;
        r.label = "pastille.panne";
        r.detail = {"pastille.panne.detail"};
        r.actionLabel = "pastille.panne.action";
        return r;
    }
    if (in.folder.state == AutoBackupKind::needsPermission) {
        r.tone = BadgeTone::warn;
        r.label = "pastille.pause";
        r.detail = {"pastille.pause.detail"};
        // The one row that changes the action. The others keep the default, exportBackup, whatever
        // their button's label says.
        r.action = BadgeAction::reauthorize;
        r.actionLabel = "pastille.reactiver";
        return r;
    }
    // A folder that refused the last copy is not a safe place, whatever the reminder.
    if (in.folder.ready() && in.folder.writeFailure) {
        r.tone = BadgeTone::warn;
        r.label = "pastille.echec";
        r.detail = {"pastille.echec.detail"};
        r.actionLabel = "pastille.echec.action";
        return r;
    }
    // The reminder counts only without a ready folder: with one whose last write went through, the
    // code falls to the active row even if exportReminder is set.
    if (in.exportReminder && !in.folder.ready()) {
        r.tone = BadgeTone::warn;
        r.label = "pastille.aFaire";
        // Two keys here, one in the other rows: the first depends on whether an export was ever
        // made, the second is common to both cases.
        r.detail = {in.everExported ? "pastille.aFaire.dernier" : "pastille.aFaire.jamais",
                    "pastille.aFaire.suite"};
        r.actionLabel = "pastille.aFaire.action";
        return r;
    }
    if (in.folder.ready()) {
        r.tone = BadgeTone::ok;
        r.label = "pastille.active";
        r.detail = {"pastille.active.detail"};
        r.actionLabel = "pastille.active.action";
        return r;
    }
    r.tone = BadgeTone::neutral;
    r.label = "pastille.locales";
    r.detail = {"pastille.locales.detail"};
    r.actionLabel = "pastille.locales.action";
    return r;
}

// Translates each key with the same parameters and joins the results with a space, so the
// reminder's two keys read as one paragraph.
QString badgeDetailText(const BadgeRow& row) {
    QStringList parts;
    for (const auto& key : row.detail) {
        parts << tx(key, {{"n", 14}, {"dossier", row.folderName}});
    }
    return parts.join(QLatin1Char(' '));
}

StatusBadge::StatusBadge(QWidget* parent) : QAbstractButton(parent) {
    // A static initialiser runs once per process, so further badges do not install the factory
    // again.
    static const bool installed = [] {
        QAccessible::installFactory(badgeFactory);
        return true;
    }();
    (void)installed;
    setObjectName(QStringLiteral("pastille"));
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    // Without this attribute Qt sends no HoverEnter or HoverLeave, and event() would have nothing
    // to repaint on.
    setAttribute(Qt::WA_Hover);
    setFont(pixelFont(font(), 12, QFont::DemiBold));

    popover_ = new PopoverMenu(this, kPopoverWidth, PopoverMenu::Role::dialog);
    popover_->setObjectName(QStringLiteral("pastillePopover"));
    auto* content = popover_->content();
    auto* layout = static_cast<QVBoxLayout*>(content->layout());
    layout->setContentsMargins(14, 13, 14, 13);
    layout->setSpacing(8);
    auto* head = new QWidget(content);
    auto* headLayout = new QHBoxLayout(head);
    headLayout->setContentsMargins(0, 0, 0, 0);
    headLayout->setSpacing(8);
    dot_ = new Dot(head);
    title_ = plainLabel(
        head, QStringLiteral("font-size: 13px; font-weight: 700; color: %1;").arg(theme::kHeading),
        false);
    headLayout->addWidget(dot_, 0, Qt::AlignVCenter);
    headLayout->addWidget(title_, 1);
    detail_ = plainLabel(content, QStringLiteral("font-size: 12px; color: %1;").arg(theme::kText));
    detail_->setObjectName(QStringLiteral("pastilleDetail"));
    action_ = new QPushButton(content);
    action_->setObjectName(QStringLiteral("pastilleAction"));
    action_->setCursor(Qt::PointingHandCursor);
    action_->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; "
                                          "font-weight: 700; border: none; border-radius: 9px;"
                                          " min-height: 30px; padding: 0 12px; }"
                                          "QPushButton:hover { background: #3b6185; }"
                                          "QPushButton:focus { border: 2px solid #1f2937; }")
                               .arg(theme::kAccentDeep));
    layout->addWidget(head);
    layout->addWidget(detail_);
    layout->addSpacing(4);
    layout->addWidget(action_);
    connect(action_, &QPushButton::clicked, this, &StatusBadge::runAction);
    connect(popover_, &PopoverMenu::openChanged, this, [this](bool open) {
        // The detail wraps to the card's width only once laid out: fit again then.
        if (open)
            QTimer::singleShot(0, popover_, &PopoverMenu::refit);
        // The pill's background depends on expanded(), so it is painted again on opening and on
        // closing.
        update();
        if (QAccessible::isActive()) {
            QAccessible::State changed;
            // In a state change event these flags name the states that changed, not their new
            // values, so both are set whichever way the popover went.
            changed.expanded = true;
            changed.collapsed = true;
            QAccessibleStateChangeEvent event(this, changed);
            QAccessible::updateAccessibility(&event);
        }
    });
    onLanguageChange(this, [this] { refresh(); });
    // Comes last because refresh writes into the title, detail, button and dot made above.
    refresh();
}

StatusBadge::~StatusBadge() {
    // The popover lives in the window while open: it goes with its badge.
    delete popover_;
}

void StatusBadge::setInputs(const BadgeInputs& inputs) {
    inputs_ = inputs;
    refresh();
}

QString StatusBadge::labelText() const {
    return tx(row_.label);
}
QString StatusBadge::detailText() const {
    return badgeDetailText(row_);
}
bool StatusBadge::expanded() const {
    return popover_ != nullptr && popover_->isOpen();
}

// Derives the row from the stored inputs and brings all that shows it up to date. The earlier row
// is kept to tell at the end whether the wording keys changed.
void StatusBadge::refresh() {
    const BadgeRow before = row_;
    row_ = badgeRow(inputs_);
    setText(labelText());
    setToolTip(plainToolTip(labelText()));
    setAccessibleName(labelText());
    setAccessibleDescription(labelText() + QStringLiteral(". ") + detailText());
    title_->setText(labelText());
    detail_->setText(detailText());
    action_->setText(tx(row_.actionLabel));
    // dot_ is declared as a plain QWidget because Dot is local to this file; the cast holds as
    // long as the constructor puts a Dot there.
    static_cast<Dot*>(dot_)->setColour(QColor(colours(row_.tone).dot));
    // The label's width is part of sizeHint, so the layout must ask for it again; the popover is
    // refitted below for the same reason.
    updateGeometry();
    update();
    popover_->refit();
    if (QAccessible::isActive() && (before.label != row_.label || before.detail != row_.detail)) {
        QAccessibleEvent name(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&name);
        QAccessibleEvent description(this, QAccessible::DescriptionChanged);
        QAccessible::updateAccessibility(&description);
    }
}

void StatusBadge::runAction() {
    // Copied before the popover closes, so nothing set off by closing can change which signal goes
    // out. Closing first also means the receiver starts its work with the popover already told to
    // close.
    const BadgeAction action = row_.action;
    popover_->close(true);
    if (action == BadgeAction::reauthorize) {
        emit reauthorizeRequested();
    } else {
        emit exportRequested();
    }
}

QSize StatusBadge::sizeHint() const {
    const QFontMetrics fm(font());
    // Left margin 11, dot 8, gap 6, text, right margin 11 and 2 spare: a text 70 wide gives 108.
    // paintEvent uses the same offsets, so change both together.
    return {11 + 8 + 6 + fm.horizontalAdvance(text()) + 11 + 2, std::max(kHit, 30)};
}

bool StatusBadge::event(QEvent* e) {
    if (e->type() == QEvent::HoverEnter || e->type() == QEvent::HoverLeave)
        update();
    return QAbstractButton::event(e);
}

void StatusBadge::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ToneColours c = colours(row_.tone);
    // Half a pixel in on each side, so that a 1 px stroke centred on the edge fills whole pixels
    // and is not cut off.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor border(c.border);
    double stroke = 1;
    if (hasFocus()) {
        border = QColor(theme::kAccentDeep);
        stroke = 2;
    }
    p.setPen(QPen(border, stroke));
    p.setBrush(expanded() || underMouse() ? QColor(QStringLiteral("#f8fafc")) : QColor(Qt::white));
    // Keeps the stroke's outer edge on the widget's edge: a stroke of 1 gives 0, and the focus
    // stroke of 2 gives 0.5 more.
    const double inset = stroke / 2 - 0.5;
    const QRectF pill = r.adjusted(inset, inset, -inset, -inset);
    p.drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(c.dot));
    p.drawEllipse(QRectF(11, (height() - 8) / 2.0, 8, 8));
    p.setPen(QColor(c.text));
    p.setFont(font());
    p.drawText(QRectF(11 + 8 + 6, 0, this->width() - (11 + 8 + 6) - 11, height()),
               Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, text());
}

}  // namespace duradozedi::editor
