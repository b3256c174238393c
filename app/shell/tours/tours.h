#pragma once
// The guided tours: one per guide section, each a few steps that point at a
// marked element (the widget's "visite" property) and say what to do there.
#include <QRect>
#include <QSize>
#include <QString>

#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace duradozedi::tours {

enum class TourScreen { accueil, dossier };
// `action`: the step ends when the user acts on the element; `repere`: a
// landmark, the user moves on with a button.
enum class StepKind { action, repere };

struct TourStep {
    const char* key;
    const char* marker;
    StepKind kind;
    // A landmark the user completes by making it go (the first-name field,
    // validated with Enter): once seen, its going ends the step.
    bool doneWhenGone = false;
};

struct Tour {
    const char* section;  // the guide section's full key, "base.dossier"
    TourScreen screen;
    std::vector<TourStep> steps;
};

// Every tour, in guide order.
const std::vector<Tour>& allTours();
// The tour of a guide section; none when the section has none.
const Tour* tourFor(const std::string& section);
// The catalogue key of a step's text: "visite.base.dossier.ouvrir".
std::string stepTextKey(const Tour& tour, const TourStep& step);

// The running tour, held by the root so that it survives the change between
// the home screen and a record.
struct RunningTour {
    std::string section;
    int step = 0;
};

// Where the element carrying `marker` stands, in `root`'s coordinates: a
// shown widget of non-zero size inside `root`'s window (popups included), or
// the index person's symbol for "canevas-patient". None when not on screen.
std::optional<QRect> markerRect(QWidget* root, const QString& marker);
// Scrolls the scroll area that holds the marked widget so that its top part
// shows; false when it already shows (or is in no scroll area).
bool bringIntoView(QWidget* root, const QString& marker);
// The shown widget carrying `marker` (for "canevas-patient", the canvas).
QWidget* markedWidget(QWidget* root, const QString& marker);
// Whether a press at `globalPos` on `target` lands in the marked element:
// the widget or one of its parents carries the marker, or for the index
// person, the press falls inside its symbol.
bool pressHitsMarker(QWidget* target, const QPoint& globalPos, const QString& marker);
// Whether a key that presses `focus` acts on the marked element (a focused
// button inside it, or the index person focused on the canvas).
bool focusInMarker(QWidget* focus, const QString& marker);

// The bubble's place in a window of `window` size: min(340, width − 24)
// wide; 12 px under the target when more than 190 px remain below it, else
// at max(12, target top − 190); centred on the target and kept 12 px inside
// the window, and never out of it at the bottom. When it would cover the
// target (one too tall to leave room), or without a target: 24 px from the
// bottom (centred on the target, or on the window).
QRect bubbleGeometry(const QSize& window, const std::optional<QRect>& target, int bubbleHeight);
// The same, kept clear of the menu that holds the target (`keepClear`): when
// the bubble would cover it, beside it (left, else right), level with the
// target.
QRect bubbleGeometry(const QSize& window, const std::optional<QRect>& target, int bubbleHeight,
                     const std::optional<QRect>& keepClear);
// The open menu that holds the marked widget, in `root`'s coordinates.
std::optional<QRect> markerMenuRect(QWidget* root, const QString& marker);

}  // namespace duradozedi::tours
