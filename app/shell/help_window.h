#pragma once
// The editor's help: a one-page memo with the first steps, the gestures, a
// few things worth knowing and the full symbol legend, drawn from the same
// icons as the drawing's own legend.
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

namespace duradozedi {

class ModalOverlay;

// Opens the help over `host`; `onClose` runs once it is closed (Escape,
// "Fermer" or a press on the backdrop). With `onOpenGuide`, the header offers
// the guide: the help closes and the guide opens.
ModalOverlay* showHelp(QWidget* host, std::function<void()> onClose, std::function<void()> onOpenGuide = {});

// One icon of the legend, painted from the notation's own primitives.
class LegendIconWidget final : public QWidget {
    Q_OBJECT
public:
    LegendIconWidget(const std::string& entry, QWidget* parent);
    const std::string& entry() const { return entry_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::string entry_;
};

}  // namespace duradozedi
