#pragma once
// The user guide: two chapters of six sections each, browsed from a contents
// column, with a welcome page. It opens by itself at the first arrival on the
// home screen and again from "Découvrir".
#include <QWidget>

#include <functional>

namespace duradozedi {

class ModalOverlay;

struct GuideSection {
    const char* chapter;
    const char* section;
};
// The twelve sections in reading order.
const std::vector<GuideSection>& guideSections();

// Opens the guide over `host`; `onClose` runs once it is closed (×, Escape,
// a press on the backdrop or "Commencer"). With `onExample`, the footer
// offers "Voir un exemple": the guide closes (running `onClose`), then
// `onExample` runs.
ModalOverlay* showGuide(QWidget* host, std::function<void()> onClose, std::function<void()> onExample = {});

}  // namespace duradozedi
