#pragma once
// The user guide: two chapters of six sections each, browsed from a contents
// column, with a welcome page. It opens by itself at the first arrival on the
// home screen and again from "Découvrir".
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

namespace duradozedi {

class ModalOverlay;

struct GuideSection {
    const char* chapter;
    const char* section;
};
// The twelve sections in reading order.
const std::vector<GuideSection>& guideSections();

// Starts the guided tour of a section ("base.dossier").
using TourAction = std::function<void(const std::string& section)>;

// Opens the guide over `host`; `onClose` runs once it is closed (×, Escape,
// a press on the backdrop or "Commencer"). With `onExample`, the footer
// offers "Voir un exemple": the guide closes (running `onClose`), then
// `onExample` runs. A section with a tour offers it through `onTour`, or
// else through the window's tour action; starting a tour closes the guide
// without running `onClose`.
ModalOverlay* showGuide(QWidget* host, std::function<void()> onClose, std::function<void()> onExample = {},
                        TourAction onTour = {});
// The tour action that guides opened in `window` use when given none (the
// application root sets it; none removes it).
void setWindowTourAction(QWidget* window, TourAction action);

}  // namespace duradozedi
