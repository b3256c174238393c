/*
 * Builds the widgets that the side cards share: a frame with a fixed header over a scrolling body,
 * and a bordered box for one dated event. The builders return plain structs of pointers, while Qt
 * parentage owns the widgets, so a struct can be copied or dropped freely. Texts are left out at
 * build time: the caller sets the frame's, and nameEventBox fills in a box's, again after a
 * language change. dropEventBoxes is the counterpart of makeEventBox and empties the caller's
 * list.
 */
#include "editor/cards/card_parts.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>

#include "ui/icons.h"
#include "notation/link_style.h"
#include "ui/forms.h"
#include "ui/ui.h"

namespace duradozedi::editor {

namespace {

// Keeps a scroll area's widget exactly as wide as its viewport.
class WidthFollower final : public QObject {
public:
    // Being a child of the scroll area, the follower dies with it and needs no owner of its own.
    // The filter sits on the viewport, whose width already leaves out a visible vertical scroll
    // bar.
    WidthFollower(QScrollArea* scroll, QWidget* body) : QObject(scroll), scroll_(scroll), body_(body) {
        scroll->viewport()->installEventFilter(this);
    }

protected:
    // Returning false lets the viewport go on to handle its own resize; true would swallow the
    // event.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == scroll_->viewport() && event->type() == QEvent::Resize) {
            body_->setFixedWidth(scroll_->viewport()->width());
        }
        return false;
    }

private:
    QScrollArea* scroll_;
    QWidget* body_;
};

}  // namespace

CardFrame buildCardFrame(QFrame* card) {
    CardFrame f;
    // The selector is built from the card's object name, so the name must be set before this call.
    // Tying the border to that name keeps it off nested frames, labels included, since QLabel is a
    // QFrame too.
    card->setStyleSheet(
        QStringLiteral("QFrame#%1 { background: #fafafa; border: none; border-left: 1px solid #e5e7eb; }"
                       "QLineEdit, QComboBox, QPlainTextEdit { font-size: 14px; padding: 4px 6px; border: 1px solid #d1d5db;"
                       " border-radius: 6px; background: white; color: #1f2937; }"
                       "QLineEdit:focus, QComboBox:focus, QPlainTextEdit:focus { border: 2px solid #5b8db8; }"
                       "QLineEdit[invalid=\"true\"] { border-color: #d97706; }"
                       "QCheckBox { font-size: 14px; color: #1f2937; }"
                       "QCheckBox:focus { color: #446e96; font-weight: 700; }")
            .arg(card->objectName()));
    auto* outer = new QVBoxLayout(card);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* header = new QWidget(card);
    f.header = new QHBoxLayout(header);
    f.header->setContentsMargins(20, 16, 14, 10);
    f.header->setSpacing(8);
    f.title = plainLabel(header, QStringLiteral("font-size: 18px; font-weight: 700; color: #1f2937;"), false);
    f.header->addWidget(f.title, 1);
    f.remove = new QPushButton(header);
    f.remove->setCursor(Qt::PointingHandCursor);
    f.remove->setStyleSheet(QStringLiteral(
        "QPushButton { padding: 5px 10px; font-size: 13px; border-radius: 6px; background: white;"
        " border: 1px solid %1; color: %1; }"
        "QPushButton:hover { background: %2; }"
        "QPushButton:focus { border: 2px solid %1; }")
                                .arg(QString::fromLatin1(theme::kDanger), QString::fromLatin1(theme::kDangerTint)));
    f.header->addWidget(f.remove);
    outer->addWidget(header);

    f.scroll = new QScrollArea(card);
    f.scroll->setWidgetResizable(true);
    f.scroll->setFrameShape(QFrame::NoFrame);
    f.scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Not a Tab stop of its own: every control inside takes the focus, and
    // the body scrolls to the control that has it.
    f.scroll->setFocusPolicy(Qt::NoFocus);
    f.body = new QWidget(f.scroll);
    f.layout = new QVBoxLayout(f.body);
    f.layout->setContentsMargins(20, 4, 20, 20);
    f.layout->setSpacing(8);
    f.scroll->setWidget(f.body);
    seeThrough(f.scroll);
    // A resizable scroll area still lets its widget grow to its minimum width. With the horizontal
    // bar off, that overflow would be cut, so the follower pins the width on each viewport resize.
    new WidthFollower(f.scroll, f.body);
    // Whatever gives a control the focus (Tab, a click, an accessibility
    // action, the card opening), the body scrolls so that it shows.
    QObject::connect(qApp, &QApplication::focusChanged, f.scroll, [scroll = f.scroll, body = f.body](QWidget*, QWidget* now) {
        // The new focus widget is null when the application loses focus, and may belong to another
        // panel. With the scroll area as context object, the connection ends when that is
        // destroyed.
        if (now != nullptr && body->isAncestorOf(now)) scroll->ensureWidgetVisible(now, 20, 20);
    });
    outer->addWidget(f.scroll, 1);
    return f;
}

EventBox makeEventBox(QWidget* host, bool withType) {
    EventBox e;
    e.box = new QFrame(host);
    e.box->setObjectName(QStringLiteral("evenement"));
    e.box->setStyleSheet(
        QStringLiteral("QFrame#evenement { background: white; border: 1px solid #e5e7eb; border-radius: 8px; }"));
    auto* box = new QVBoxLayout(e.box);
    box->setContentsMargins(10, 8, 8, 10);
    box->setSpacing(6);
    auto* top = new QHBoxLayout();
    e.date = new DateField(e.box);
    top->addWidget(e.date, 1);
    e.remove = new QPushButton(e.box);
    e.remove->setIcon(lineIcon({{icon::kCross}}, QColor(theme::kDanger), 2.2, 14));
    e.remove->setFixedSize(28, 28);
    e.remove->setCursor(Qt::PointingHandCursor);
    e.remove->setStyleSheet(QStringLiteral(
        "QPushButton { border: none; border-radius: 6px; background: transparent; }"
        "QPushButton:hover { background: %2; }"
        "QPushButton:focus { border: 2px solid %1; }")
                                .arg(QString::fromLatin1(theme::kDanger), QString::fromLatin1(theme::kDangerTint)));
    top->addWidget(e.remove, 0, Qt::AlignTop);
    box->addLayout(top);
    if (withType) {
        e.type = new QComboBox(e.box);
        fitComboWidth(e.type);
        box->addWidget(e.type);
    }
    e.description = new FieldEdit(e.box);
    box->addWidget(e.description);
    // Reading order: date, type, description, then the event's delete button.
    QWidget* last = e.date->edit();
    // The delete button is created before the type list and the description, so the default order
    // would reach it too early. The loop chains pairs instead; without a type list the null entry
    // is skipped and the date leads straight to the description.
    for (QWidget* next : {static_cast<QWidget*>(e.type), static_cast<QWidget*>(e.description),
                          static_cast<QWidget*>(e.remove)}) {
        if (next == nullptr) continue;
        QWidget::setTabOrder(last, next);
        last = next;
    }
    return e;
}

void nameEventBox(const EventBox& e, int position) {
    // The position goes into the button's name, which tells apart the otherwise identical delete
    // buttons of several events.
    e.remove->setAccessibleName(tx("fiche.chrono.supprimer", {{"n", std::to_string(position)}}));
    e.remove->setToolTip(e.remove->accessibleName());
    setPlaceholder(e.date->edit(), tx("dates.exemple.evenement"));
    e.date->edit()->setAccessibleName(tx("fiche.chrono.date"));
    e.date->retranslate();
    if (e.type != nullptr) e.type->setAccessibleName(tx("fiche.chrono.type"));
    setPlaceholder(e.description, tx("fiche.chrono.descriptionChamp"));
    e.description->setAccessibleName(tx("fiche.chrono.description"));
}

void dropEventBoxes(std::vector<EventBox>& boxes) {
    for (auto& e : boxes) {
        e.box->hide();
        // Clearing the parent takes the box out of the host's layout at once, while deleteLater
        // keeps the object alive until control is back in the event loop. New boxes can therefore
        // be added right after this.
        e.box->setParent(nullptr);
        e.box->deleteLater();
    }
    boxes.clear();
}

QString qualityLabel(std::string_view quality) {
    // The copy is needed because the catalogue key is made by string concatenation: a value x
    // reads "lien.maltraitance.x" if it is an abuse, "lien.qualite.x" otherwise.
    const std::string q(quality);
    return genogram::notation::isAbuseQuality(q) ? tx("lien.maltraitance." + q) : tx("lien.qualite." + q);
}

QLabel* fieldLabel(QWidget* parent) { return plainLabel(parent, QStringLiteral("font-size: 12.5px; color: #64748b;")); }

}  // namespace duradozedi::editor
