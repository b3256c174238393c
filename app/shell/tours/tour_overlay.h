#pragma once
// The running tour on screen: a ring around the element to act on (the rest
// of the window dimmed), and a bubble that says what to do. The ring follows
// the element as it moves; an action step waits for the user to act on it, a
// landmark step offers "Suivant". Escape ends the tour before anything else
// hears it; F6 moves the keyboard between the bubble and the window.
#include <QFrame>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <optional>

#include "shell/tours/tours.h"

class QAbstractButton;
class QLabel;
class QPushButton;

namespace duradozedi::tours {

class TourRing;

class TourOverlay final : public QObject {
    Q_OBJECT
public:
    // Shown over `root`'s window. `onStep` hears the new index, or none when
    // the tour ends (its last step done, Escape or "Quitter la visite").
    TourOverlay(QWidget* root, RunningTour tour, std::function<void(std::optional<int>)> onStep);
    ~TourOverlay() override;

    const RunningTour& running() const { return tour_; }
    QFrame* bubble() const { return bubble_; }
    QWidget* ring() const;
    QPushButton* nextButton() const { return next_; }
    QPushButton* quitButton() const { return quit_; }
    // The ringed element in the root's coordinates; none when not on screen.
    const std::optional<QRect>& target() const { return target_; }
    // The hint shown when no element is ringed ("" when one is).
    QString hint() const;
    // Looks for the element again and places the ring and the bubble now
    // (also done on every frame while the tour runs).
    void refresh();
    // The window's content changed (a new screen): stays above it and hears
    // the keys before it.
    void restack();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    const Tour* tour() const;
    const TourStep* step() const;
    void advance();
    // Moves on from step `from`, once; nothing when the tour is past it.
    void advanceSoon(int from);
    // Hears an action step's element pressed without pointer or keys.
    void watchAction(const QString& marker);
    void end();
    void retranslate();
    void place();

    QPointer<QWidget> root_;
    RunningTour tour_;
    std::function<void(std::optional<int>)> onStep_;
    QPointer<TourRing> ring_;
    QPointer<QFrame> bubble_;
    QLabel* position_ = nullptr;
    QLabel* text_ = nullptr;
    QLabel* hint_ = nullptr;
    QLabel* keys_ = nullptr;
    QPushButton* next_ = nullptr;
    QPushButton* quit_ = nullptr;
    QTimer frames_;
    std::optional<QRect> target_;
    QString hintKey_;
    QSize windowSize_;
    bool advancing_ = false;
    int shownInStep_ = -1;  // the step whose element was brought into view
    int scrollTries_ = 0;
    int seenInStep_ = -1;  // the step whose element was last rung
    bool placeLater_ = false;
    QPointer<QAbstractButton> watched_;
    QMetaObject::Connection clickWatch_;
    QMetaObject::Connection toggleWatch_;
    int patientStep_ = -1;
    bool patientChosen_ = false;
    bool ended_ = false;
    QPointer<QWidget> focusBeforeBubble_;
};

}  // namespace duradozedi::tours
