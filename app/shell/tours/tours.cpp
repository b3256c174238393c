/*
 * Holds the table of guided tours and finds, in the live widget tree, the element a step points
 * at. A marker string leads to a shown widget, then to the part of it that is visible in the
 * root's coordinates, and that rectangle decides where the bubble goes. Only the table is kept
 * between calls; searches start afresh, so results follow widgets as they appear, scroll or go.
 * The index person is the special case: it is a symbol inside the canvas, not a widget, so the
 * canvas is asked for its rectangle and its focus.
 */
#include "shell/tours/tours.h"

#include <QApplication>
#include <QScrollArea>
#include <QWidget>

#include <algorithm>

#include "editor/canvas/canvas.h"
#include "ui/popover_menu.h"

namespace duradozedi::tours {

namespace {
constexpr StepKind A = StepKind::action;
constexpr StepKind R = StepKind::repere;
// Compared by name before the "visite" property is looked at, since this marker leads to a canvas
// node.
constexpr const char* kPatientMarker = "canevas-patient";
constexpr const char* kIndexPerson = "patient";
}  // namespace

const std::vector<Tour>& allTours() {
    // Built on the first call and then left unchanged, so pointers into it stay valid while the
    // program runs. In each step the second string must equal a widget's "visite" property; a
    // mistyped one raises no error, the element is just not found.
    static const std::vector<Tour> tours = {
        {"base.dossier", TourScreen::accueil, {{"ouvrir", "accueil-nouveau-dossier", A}, {"remplir", "accueil-formulaire", R}}},
        {"base.proches", TourScreen::dossier,
         {{"choisir", kPatientMarker, A}, {"conjoint", "halo-conjoint", A}, {"nommer", "saisie-prenom", R, true}}},
        {"base.fiche", TourScreen::dossier,
         {{"choisir", kPatientMarker, A}, {"ouvrir", "halo-fiche", A}, {"lire", "fiche-membre", R}}},
        {"base.liens", TourScreen::dossier,
         {{"choisir", kPatientMarker, A}, {"ouvrir", "halo-lien", A}, {"qualite", "menu-lien", R}}},
        {"base.rendre", TourScreen::dossier,
         {{"menu", "menu-actions", A}, {"imprimer", "menu-imprimer", A}, {"feuille", "apercu-impression", R}}},
        {"base.restaurer", TourScreen::accueil, {{"bouton", "accueil-restaurer", R}}},
        {"avance.anonymiser", TourScreen::dossier,
         {{"menu", "menu-actions", A}, {"initiales", "menu-anonymat-initiales", A}, {"regarder", "canevas", R}}},
        {"avance.evenements", TourScreen::dossier,
         {{"choisir", kPatientMarker, A}, {"fiche", "halo-fiche", A}, {"chronologie", "fiche-chronologie", R}}},
        {"avance.calques", TourScreen::dossier,
         {{"ouvrir", "bouton-calques", A}, {"replier", "volet-calques", R}}},
        {"avance.analyse", TourScreen::dossier,
         {{"ouvrir", "bouton-analyse", A}, {"compter", "volet-analyse", R}}},
        {"avance.clavier", TourScreen::dossier, {{"choisir", kPatientMarker, A}, {"toucher", "canevas", R}}},
        {"avance.proteger", TourScreen::accueil,
         {{"reglages", "accueil-reglages", A}, {"verrouiller", "reglages-verrouillage", R}}},
    };
    return tours;
}

// The result points into the static table: the caller must not delete it, and must expect null for
// an unknown section.
const Tour* tourFor(const std::string& section) {
    for (const Tour& t : allTours()) {
        if (section == t.section) return &t;
    }
    return nullptr;
}

std::string stepTextKey(const Tour& tour, const TourStep& step) {
    return std::string("visite.") + tour.section + "." + step.key;
}

namespace {

// A widget without the property gives an empty string, which equals no real marker.
bool carries(const QWidget* w, const QString& marker) { return w->property("visite").toString() == marker; }

bool shown(const QWidget* w) { return w->isVisible() && w->width() > 0 && w->height() > 0; }

// The windows to search: the root's own and the popups it opened.
QList<QWidget*> windowsOf(QWidget* root) {
    // The root's window comes first, so when a marker is carried twice the element there wins over
    // one in a popup.
    QList<QWidget*> out{root->window()};
    for (QWidget* top : QApplication::topLevelWidgets()) {
        // A popup counts when its parent widget sits in the root's window. One without a parent,
        // or opened from another popup, is left out.
        if (top != root->window() && top->isVisible() && top->parentWidget() != nullptr &&
            top->parentWidget()->window() == root->window()) {
            out << top;
        }
    }
    return out;
}

editor::GenogramCanvas* shownCanvas(QWidget* root) {
    for (auto* canvas : root->window()->findChildren<editor::GenogramCanvas*>()) {
        if (shown(canvas)) return canvas;
    }
    return nullptr;
}

}  // namespace

QWidget* markedWidget(QWidget* root, const QString& marker) {
    if (marker == QLatin1String(kPatientMarker)) {
        auto* canvas = shownCanvas(root);
        // A canvas is returned only when it has a rectangle for the person; markerRect relies on
        // this when it dereferences nodeViewRect without a test.
        return canvas != nullptr && canvas->nodeViewRect(kIndexPerson) ? canvas : nullptr;
    }
    for (QWidget* top : windowsOf(root)) {
        if (carries(top, marker) && shown(top)) return top;
        // findChildren leaves out the window itself, which is why it is tested separately just
        // before.
        for (QWidget* w : top->findChildren<QWidget*>()) {
            if (carries(w, marker) && shown(w)) return w;
        }
    }
    return nullptr;
}

std::optional<QRect> markerRect(QWidget* root, const QString& marker) {
    QWidget* w = markedWidget(root, marker);
    if (w == nullptr) return std::nullopt;
    if (marker == QLatin1String(kPatientMarker)) {
        auto* canvas = static_cast<editor::GenogramCanvas*>(w);
        const QRectF r = *canvas->nodeViewRect(kIndexPerson);
        // Rounded outwards to whole pixels, then cut to the viewport, so a symbol half scrolled
        // away is ringed only on its visible half.
        const QRect inView = r.toAlignedRect().intersected(canvas->viewport()->rect());
        if (inView.isEmpty()) return std::nullopt;  // scrolled out of sight
        return QRect(root->mapFromGlobal(canvas->viewport()->mapToGlobal(inView.topLeft())), inView.size());
    }
    // What is seen of it: a widget scrolled out of its scroll area, or cut
    // by a parent, is rung only where it shows.
    QRect seen(w->mapToGlobal(QPoint(0, 0)), w->size());
    // Each parent cuts the rectangle further: a widget 200 px high with only 50 px inside its
    // viewport gives a rectangle 50 px high.
    for (QWidget* p = w->parentWidget(); p != nullptr; p = p->parentWidget()) {
        seen &= QRect(p->mapToGlobal(QPoint(0, 0)), p->size());
        // Stops after cutting to the widget's own window. A popup may stick out of the window that
        // opened it, so that window must not cut it.
        if (p->isWindow()) break;
    }
    if (seen.isEmpty()) return std::nullopt;
    return QRect(root->mapFromGlobal(seen.topLeft()), seen.size());
}

bool bringIntoView(QWidget* root, const QString& marker) {
    QWidget* w = markedWidget(root, marker);
    if (w == nullptr || marker == QLatin1String(kPatientMarker)) return false;
    for (QWidget* p = w->parentWidget(); p != nullptr && !p->isWindow(); p = p->parentWidget()) {
        auto* scroll = qobject_cast<QScrollArea*>(p);
        // The nearest scroll area whose content holds the widget decides alone; an outer one is
        // not tried in the same call.
        if (scroll == nullptr || scroll->widget() == nullptr || !scroll->widget()->isAncestorOf(w)) continue;
        const QRect inView(scroll->viewport()->mapToGlobal(QPoint(0, 0)), scroll->viewport()->size());
        const QRect at(w->mapToGlobal(QPoint(0, 0)), w->size());
        // Shown enough: its top part, as much of it as the view can hold.
        if (inView.contains(QRect(at.topLeft(), QSize(std::min(at.width(), inView.width()),
                                                      std::min(at.height(), inView.height()))))) {
            return false;
        }
        // Its top first: a section taller than the view shows its heading.
        const QPoint inside = w->mapTo(scroll->widget(), QPoint(0, 0));
        const int margin = 24;
        // ensureVisible takes a point and margins around it, so the point is the middle of the
        // part to show. A widget 100 px high in a 400 px view gives its top + 50 with a margin of
        // 74: from 24 px above it to 24 px below.
        scroll->ensureVisible(inside.x(), inside.y() + std::min(at.height(), inView.height()) / 2, margin,
                              std::min(at.height(), inView.height()) / 2 + margin);
        return true;
    }
    return false;
}

bool pressHitsMarker(QWidget* target, const QPoint& globalPos, const QString& marker) {
    if (target == nullptr) return false;
    if (marker == QLatin1String(kPatientMarker)) {
        // The press lands on the canvas's viewport or another child, so the canvas is looked for
        // among the parents.
        for (QWidget* w = target; w != nullptr; w = w->parentWidget()) {
            if (auto* canvas = qobject_cast<editor::GenogramCanvas*>(w)) {
                const auto r = canvas->nodeViewRect(kIndexPerson);
                return r && r->contains(canvas->viewport()->mapFromGlobal(globalPos));
            }
        }
        return false;
    }
    for (QWidget* w = target; w != nullptr; w = w->parentWidget()) {
        if (carries(w, marker)) return true;
    }
    return false;
}

bool focusInMarker(QWidget* focus, const QString& marker) {
    if (focus == nullptr) return false;
    if (marker == QLatin1String(kPatientMarker)) {
        for (QWidget* w = focus; w != nullptr; w = w->parentWidget()) {
            if (auto* canvas = qobject_cast<editor::GenogramCanvas*>(w)) {
                // Keyboard focus belongs to the canvas as a whole; the node it reports as focused
                // tells whether the key is meant for the person.
                return canvas->focusedId() == std::optional<std::string>(kIndexPerson);
            }
        }
        return false;
    }
    // The empty position is harmless: only the person's marker uses it, and that case has returned
    // above.
    return pressHitsMarker(focus, {}, marker);
}

std::optional<QRect> markerMenuRect(QWidget* root, const QString& marker) {
    QWidget* w = markedWidget(root, marker);
    // Starts at the parent and stops before the window, so a null widget or one outside a popover
    // gives none.
    for (QWidget* p = w != nullptr ? w->parentWidget() : nullptr; p != nullptr && !p->isWindow(); p = p->parentWidget()) {
        if (qobject_cast<PopoverMenu*>(p) != nullptr && p->isVisible()) {
            return QRect(root->mapFromGlobal(p->mapToGlobal(QPoint(0, 0))), p->size());
        }
    }
    return std::nullopt;
}

QRect bubbleGeometry(const QSize& window, const std::optional<QRect>& target, int bubbleHeight,
                     const std::optional<QRect>& keepClear) {
    QRect placed = bubbleGeometry(window, target, bubbleHeight);
    if (!target || !keepClear || !placed.intersects(*keepClear)) return placed;
    // Beside the menu, level with the entry: the menu stays readable.
    const int y = std::clamp(target->center().y() - bubbleHeight / 2, 12, std::max(12, window.height() - 12 - bubbleHeight));
    // With the menu's left edge at 500 and a bubble 340 wide, x is 148 and the left side is taken;
    // at 300 it would be −52, so the right side is tried.
    if (const int x = keepClear->left() - 12 - placed.width(); x >= 12) return {x, y, placed.width(), bubbleHeight};
    // right() is the last pixel inside the menu, hence the + 1 before the 12 px gap.
    if (const int x = keepClear->right() + 1 + 12; x + placed.width() <= window.width() - 12) {
        return {x, y, placed.width(), bubbleHeight};
    }
    // No room on either side: the usual place is kept, over the menu.
    return placed;
}

QRect bubbleGeometry(const QSize& window, const std::optional<QRect>& target, int bubbleHeight) {
    const int width = std::min(340, window.width() - 24);
    const int bottom = std::max(12, window.height() - 24 - bubbleHeight);
    if (!target) return {(window.width() - width) / 2, bottom, width, bubbleHeight};
    const int below = window.height() - (target->y() + target->height());
    // In a window 800 px high, a target at y 100 and 40 high leaves 660 below, so y is 152. At y
    // 700 only 60 remain, so y is 510.
    int y = below > 190 ? target->y() + target->height() + 12 : std::max(12, target->y() - 190);
    // Never out of the window, where its buttons could not be reached.
    y = std::max(12, std::min(y, window.height() - 12 - bubbleHeight));
    const int centre = target->x() + target->width() / 2;
    // std::clamp needs its upper bound no lower than the lower one, which std::max ensures in a
    // narrow window.
    const int x = std::clamp(centre - width / 2, 12, std::max(12, window.width() - 12 - width));
    // Over the element it points at (a sheet, a panel, the canvas, too tall
    // to leave room above or below), it would hide the headers and buttons
    // the step talks about: it goes to the bottom of the window instead.
    if (QRect(x, y, width, bubbleHeight).intersects(*target)) y = bottom;
    return {x, y, width, bubbleHeight};
}

}  // namespace duradozedi::tours
