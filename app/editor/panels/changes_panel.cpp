/*
 * Shows a list of changes in a docked panel and reports which one the user presses. The owner
 * drives it through showState(), which empties the list, and setRows(), which switches to the
 * compared state; both store their data and then redraw. rebuild() replaces the row widgets from
 * rows_ and ends in retranslate(), which derives the status text and the list's visibility from
 * state_, since_ and rows_. A press leaves as rowChosen and changes nothing in the panel itself.
 */
#include "editor/panels/changes_panel.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

#include "editor/panels/side_panel.h"
#include "ui/ui.h"

namespace duradozedi::editor {

ChangesPanel::ChangesPanel(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("voletSeance"));
    setProperty("accessibleRole", int(QAccessible::ComplementaryContent));
    // Rows get their look from the dynamic properties rangee and ajout that rebuild() sets: the
    // left border is green for an addition, amber for any other pressable row. The names must
    // match on both sides, or the rows lose their style.
    setStyleSheet(QStringLiteral(
        "QFrame#voletSeance { background: #fafafa; border: none; border-left: 1px solid #e5e7eb; }"
        "QPushButton[rangee=\"true\"] { text-align: left; padding: 0; font-size: 13px;"
        " border-radius: 7px; border: 1.5px solid transparent; background: white; color: #33414f; }"
        "QPushButton[rangee=\"true\"]:hover { background: #eaf1f7; }"
        "QPushButton[rangee=\"true\"]:focus { border: 2px solid #446e96; }"
        "QPushButton[ajout=\"true\"] { border-left: 4px solid #059669; }"
        "QPushButton[ajout=\"false\"] { border-left: 4px solid #D97706; }"));
    const SidePanelFrame frame = layOutSidePanel(this, QStringLiteral("fermerSeance"),
                                                 QStringLiteral("corpsSeance"), true);
    title_ = frame.title;
    close_ = frame.close;
    QVBoxLayout* layout = frame.body;
    QWidget* body = layout->parentWidget();
    status_ = plainLabel(body, QStringLiteral("font-size: 12.5px; color: #64748b;"));
    status_->setObjectName(QStringLiteral("seanceEtat"));
    layout->addWidget(status_);
    list_ = new QWidget(body);
    list_->setProperty("accessibleRole", int(QAccessible::List));
    listLayout_ = new QVBoxLayout(list_);
    listLayout_->setContentsMargins(0, 0, 0, 0);
    listLayout_->setSpacing(4);
    layout->addWidget(list_);
    layout->addStretch(1);

    connect(close_, &QPushButton::clicked, this, &ChangesPanel::closeRequested);
    onLanguageChange(this, [this] { retranslate(); });
    retranslate();
}

void ChangesPanel::showState(State state) {
    state_ = state;
    // With rows_ emptied, a later setRows() with the same list as before finds a difference and
    // builds the rows again.
    rows_.clear();
    rebuild();
}

void ChangesPanel::setRows(const QString& since, std::vector<ChangeRow> rows) {
    state_ = State::compared;
    since_ = since;
    // An equal list keeps its buttons, and so the focus on them; only the texts are redone, as the
    // day may differ. Two empty lists are equal too, and retranslate() then adds that there is
    // nothing to list.
    if (rows == rows_) {
        retranslate();
        return;
    }
    rows_ = std::move(rows);
    rebuild();
}

QString ChangesPanel::statusText() const {
    return status_->text();
}

void ChangesPanel::rebuild() {
    // The row that had the focus keeps it when the list is drawn again.
    std::string focused;
    // Read before the old rows are hidden, because hiding a widget takes its focus away. The id is
    // remembered, not the position: a row that moves from third to first gets the focus back.
    for (int i = 0; i < buttons_.size(); ++i) {
        if (buttons_[i]->hasFocus())
            focused = buttons_[i]->property("id").toString().toStdString();
    }
    // Hidden at once so that the layout gives them no room, but deleted only from the event loop:
    // a rowChosen handler may lead back here while the pressed button is still emitting its
    // signal.
    for (QPushButton* b : buttons_) {
        b->hide();
        b->deleteLater();
    }
    buttons_.clear();
    for (QWidget* w : others_) {
        w->hide();
        w->deleteLater();
    }
    others_.clear();
    for (const auto& row : rows_) {
        if (!row.selectable) {
            // Gone from the record: said, not pressable.
            auto* gone = plainLabel(
                list_, QStringLiteral("font-size: 13px; color: #64748b; padding: 4px 9px 4px 14px;"
                                      " border-left: 4px solid #94A3B8;"));
            gone->setText(row.text);
            gone->setAccessibleName(row.text);
            listLayout_->addWidget(gone);
            others_ << gone;
            continue;
        }
        auto* b = new QPushButton(list_);
        b->setProperty("rangee", true);
        b->setProperty("ajout", row.added);
        b->setCursor(Qt::PointingHandCursor);
        // The text wraps inside the row: a button's own text would widen the column.
        auto* inside = new QHBoxLayout(b);
        inside->setContentsMargins(12, 7, 9, 7);
        auto* label = plainLabel(
            b, QStringLiteral("font-size: 13px; color: #33414f; background: transparent;"));
        label->setText(row.text);
        // The label lies over the button, so the mouse has to pass through it for the press to
        // reach the button.
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        label->setMinimumWidth(0);
        inside->addWidget(label);
        // Ignored lets the column decide the width however long the text is; height-for-width then
        // makes the row as tall as the wrapped text needs.
        QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        b->setSizePolicy(policy);
        // The button has no text of its own, so a screen reader depends on this name.
        b->setAccessibleName(row.text);
        b->setToolTip(plainToolTip(row.text));
        b->setProperty("id", QString::fromStdString(row.id));
        listLayout_->addWidget(b);
        buttons_ << b;
        // Copied for the lambda: row refers into rows_, which the next setRows() replaces.
        const QString id = QString::fromStdString(row.id);
        const bool person = row.person;
        connect(b, &QPushButton::clicked, this, [this, id, person] { emit rowChosen(id, person); });
        if (!focused.empty() && row.id == focused)
            b->setFocus(Qt::OtherFocusReason);
    }
    retranslate();
}

// Works from the stored state alone, so it serves a language change as well as the end of
// rebuild(). The row texts are not touched: they stay as setRows() received them.
void ChangesPanel::retranslate() {
    title_->setText(tx("seance.titre"));
    close_->setAccessibleName(tx("seance.fermer"));
    close_->setToolTip(tx("seance.fermer"));
    list_->setAccessibleName(tx("seance.liste"));
    QString status;
    switch (state_) {
        case State::reading:
            status = tx("seance.chargement");
            break;
        case State::nothingEarlier:
            status = tx("seance.aucune");
            break;
        case State::failed:
            status = tx("seance.erreur");
            break;
        case State::compared:
            status = tx("seance.depuis", {{"jour", since_.toStdString()}});
            if (rows_.empty())
                status += QLatin1Char(' ') + tx("seance.rien");
            break;
    }
    // Skipped when the text is the same, so that a screen reader is not told of a change that did
    // not happen.
    if (status_->text() != status) {
        status_->setText(status);
        status_->setAccessibleName(status);
        if (QAccessible::isActive()) {
            QAccessibleEvent event(status_, QAccessible::NameChanged);
            QAccessible::updateAccessibility(&event);
        }
    }
    list_->setVisible(!rows_.empty());
}

void ChangesPanel::keyPressEvent(QKeyEvent* event) {
    // Up and Down walk the rows, as in a list.
    const int at = buttons_.indexOf(qobject_cast<QPushButton*>(focusWidget()));
    // at is -1 when the focus is on no row, for instance on the close button, and the key then
    // takes its usual course.
    if (at >= 0 && (event->key() == Qt::Key_Down || event->key() == Qt::Key_Up)) {
        // The walk stops at both ends instead of wrapping: with 3 rows, Down on index 2 gives
        // min(3, 2) = 2 and Up on index 0 gives max(-1, 0) = 0.
        const int next = event->key() == Qt::Key_Down ? std::min(at + 1, int(buttons_.size()) - 1)
                                                      : std::max(at - 1, 0);
        buttons_[next]->setFocus(Qt::TabFocusReason);
        event->accept();
        return;
    }
    QFrame::keyPressEvent(event);
}

}  // namespace duradozedi::editor
