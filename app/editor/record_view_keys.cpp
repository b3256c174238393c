// The keyboard and the pointer around the canvas: Escape's order, the
// window-wide shortcuts, a press outside the selection, the person menu.
#include "editor/record_view.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTextEdit>

#include <algorithm>
#include <optional>
#include <vector>

#include "editor/canvas/canvas.h"
#include "editor/editor_document.h"
#include "editor/canvas/halo.h"
#include "editor/files/print_preview.h"
#include "ui/popover_menu.h"
#include "editor/panels/analysis_panel.h"
#include "editor/panels/changes_panel.h"
#include "editor/panels/layers_panel.h"
#include "editor/panels/search_box.h"
#include "ui/ui.h"

namespace duradozedi {

using editor::EditorDocument;
using editor::GenogramCanvas;

namespace {

// A text the user is typing in keeps its own keys (its own undo included).
bool typingInText(QWidget* w) {
    if (w == nullptr) return false;
    if (qobject_cast<QLineEdit*>(w) || qobject_cast<QTextEdit*>(w) || qobject_cast<QPlainTextEdit*>(w) ||
        qobject_cast<QAbstractSpinBox*>(w)) {
        return true;
    }
    if (auto* combo = qobject_cast<QComboBox*>(w)) return combo->isEditable();
    return false;
}

}  // namespace

bool RecordView::handleEscape() {
    // Linking mode first, then the halo's menus, then the card, then the selection.
    if (document_->pendingLink()) {
        document_->cancelLinking();
        return true;
    }
    if (halo_->closeMenus()) return true;
    if (document_->cardOpen()) {
        const bool inCard = sidePanel_->isAncestorOf(QApplication::focusWidget());
        document_->closeCard();
        if (inCard && document_->selectedPerson()) canvas_->focusNode(*document_->selectedPerson());
        return true;
    }
    if (document_->analysisOpen()) {
        // The isolated item first, then the panel.
        if (!analysisPanel_->highlighted().isEmpty()) analysisPanel_->clearHighlight();
        else document_->closeAnalysisPanel();
        return true;
    }
    if (document_->layersOpen()) {
        document_->closeLayersPanel();
        return true;
    }
    if (document_->changesOpen()) {
        document_->closeChangesPanel();
        return true;
    }
    if (document_->selectedPerson()) {
        const auto released = document_->releaseSelection();
        if (released) canvas_->focusNode(*released);
        return true;
    }
    return false;
}

bool RecordView::eventFilter(QObject* watched, QEvent* event) {
    // A control of the bar shown, hidden or renamed: the year finds its line again.
    if (watched == bar_ && event->type() == QEvent::LayoutRequest) arrangeBar();
    if (event->type() == QEvent::MouseButtonPress && isVisible() && document_->loaded()) {
        auto* target = qobject_cast<QWidget*>(watched);
        const bool open = (document_->cardOpen() && document_->selectedPerson()) || document_->selectedLink() ||
                          document_->selectedHousehold();
        if (open && target != nullptr && target->window() == window() && !region_->isAncestorOf(target) &&
            target != region_ && !sidePanel_->isAncestorOf(target) && target != sidePanel_) {
            // Dialogs, alerts and menus are not "outside": they answer for the selection.
            bool inDialog = false;
            for (QWidget* w = target; w != nullptr; w = w->parentWidget()) {
                if (qobject_cast<ModalOverlay*>(w) || qobject_cast<QMenu*>(w) || qobject_cast<PopoverMenu*>(w) ||
                    w->isWindow()) {
                    inDialog = w != window();
                    if (inDialog || w == window()) break;
                }
            }
            if (!inDialog) document_->pressOutside();
        }
        return QWidget::eventFilter(watched, event);
    }
    if (event->type() != QEvent::KeyPress || !isVisible() || !document_->loaded()) {
        return QWidget::eventFilter(watched, event);
    }
    auto* target = qobject_cast<QWidget*>(watched);
    if (target == nullptr || target->window() != window()) return QWidget::eventFilter(watched, event);
    // A dialog or an in-window modal layer has the keys to itself.
    if (QApplication::activeModalWidget() != nullptr) return false;
    for (auto* overlay : window()->findChildren<ModalOverlay*>()) {
        if (overlay->isVisible()) return false;
    }
    auto* key = static_cast<QKeyEvent*>(event);
    QWidget* focus = QApplication::focusWidget();
    const bool typing = typingInText(focus);
    if (key->key() == Qt::Key_Escape) {
        // Linking mode hears Escape before anything else, even in a field.
        if (document_->pendingLink()) {
            document_->cancelLinking();
            return true;
        }
        if (typing) {
            // In a card's field Escape closes the card; elsewhere the field keeps it.
            if (document_->cardOpen() && sidePanel_->isAncestorOf(focus)) return handleEscape();
            return false;
        }
        return handleEscape();
    }
    const auto mods = key->modifiers() & (Qt::ControlModifier | Qt::MetaModifier | Qt::ShiftModifier);
    const bool command = mods & (Qt::ControlModifier | Qt::MetaModifier);
    if (command && key->key() == Qt::Key_P && !(mods & Qt::ShiftModifier)) {
        openPrintPreview();
        return true;
    }
    if (command && key->key() == Qt::Key_F && !(mods & Qt::ShiftModifier)) {
        search_->setFocus(Qt::ShortcutFocusReason);
        search_->selectAll();
        return true;
    }
    if (command && !typing) {
        if (key->key() == Qt::Key_Z && !(mods & Qt::ShiftModifier)) {
            document_->onUndo();
            return true;
        }
        if ((key->key() == Qt::Key_Z && (mods & Qt::ShiftModifier)) || key->key() == Qt::Key_Y) {
            document_->onRedo();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void RecordView::addCanvasShortcuts() {
    const auto add = [this](QWidget* scope, const QList<QKeySequence>& keys, auto run) {
        auto* action = new QAction(scope);
        action->setShortcuts(keys);
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        connect(action, &QAction::triggered, this, run);
        scope->addAction(action);
    };
    // Ctrl+= too: on most layouts + is the shifted =.
    QList<QKeySequence> zoomIn = QKeySequence::keyBindings(QKeySequence::ZoomIn);
    zoomIn << QKeySequence(Qt::CTRL | Qt::Key_Equal);
    add(this, zoomIn, [this] { canvas_->zoomIn(); });
    add(this, QKeySequence::keyBindings(QKeySequence::ZoomOut), [this] { canvas_->zoomOut(); });
    add(this, {QKeySequence(Qt::CTRL | Qt::Key_0)}, [this] { canvas_->fitAll(); });
    // F2 renames the selected person, from the canvas or the halo (a card's
    // field keeps its own keys).
    add(region_, {QKeySequence(Qt::Key_F2)}, [this] {
        if (document_->selectedPerson() && !document_->pendingLink()) document_->onRename();
    });
}

void RecordView::contextMenuEvent(QContextMenuEvent* e) {
    const auto& id = document_->selectedPerson();
    QWidget* focus = QApplication::focusWidget();
    if (e->reason() != QContextMenuEvent::Keyboard || !id || document_->pendingLink() || focus == nullptr ||
        !region_->isAncestorOf(focus)) {
        e->ignore();
        return;
    }
    const auto rect = canvas_->nodeViewRect(*id);
    showPersonMenu(rect ? canvas_->viewport()->mapToGlobal(rect->center().toPoint()) : e->globalPos());
    e->accept();
}

void RecordView::showPersonMenu(const QPoint& at) {
    if (personMenu_) personMenu_->close();
    // The halo's own buttons, in its order: the toolbar, then the pills. Each
    // entry presses its button, so the menu does exactly what the halo does.
    QList<QPushButton*> buttons;
    if (QFrame* toolbar = halo_->toolbar()) {
        for (QPushButton* b : toolbar->findChildren<QPushButton*>(QString(), Qt::FindDirectChildrenOnly)) buttons << b;
    }
    const int tools = int(buttons.size());
    for (QPushButton* pill : {halo_->parentsPill(), halo_->partnerPill(), halo_->childPill(), halo_->linkPill()}) {
        if (pill) buttons << pill;
    }
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("menuPersonne"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (int i = 0; i < buttons.size(); ++i) {
        QPushButton* button = buttons[i];
        if (button->isHidden()) continue;
        if (i == tools && !menu->isEmpty()) menu->addSeparator();
        const QString text = button->accessibleName().isEmpty() ? button->text() : button->accessibleName();
        QAction* action = menu->addAction(button->icon(), text);
        action->setEnabled(button->isEnabled());
        QPointer<QPushButton> guard(button);
        connect(action, &QAction::triggered, this, [guard] {
            if (guard && guard->isEnabled()) guard->click();
        });
    }
    if (menu->isEmpty()) {
        delete menu;
        return;
    }
    personMenu_ = menu;
    menu->popup(at);
}

}  // namespace duradozedi
