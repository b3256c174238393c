#pragma once
// The application root: which screen the window shows. The terms gate until
// the current terms are accepted, a short check of the vault, then the vault
// creation screen or the lock screen, then the home screen or an open record.
// It also locks the program after inactivity and shows the display-error
// screen when a view cannot be drawn.
#include <QPointer>

#include <optional>
#include <string>

#include <QStackedLayout>
#include <QWidget>

#include "shell/tours/tour_overlay.h"
#include "support/key_value_store.h"

namespace duradozedi {

class InactivityLock;
class StorageService;
class UpdateService;

class Root final : public QWidget {
    Q_OBJECT
public:
    enum class Screen { checking, setup, locked, open };

    Root(StorageService& storage, genogram::support::KeyValueStore& keyValue, UpdateService& updates,
         InactivityLock& inactivity, QWidget* parent = nullptr);

    Screen screen() const { return screen_; }
    bool termsShown() const { return termsNeeded_; }
    const QString& openRecordId() const { return recordId_; }
    bool displayError() const { return !errorMessage_.isEmpty(); }
    QWidget* currentPage() const { return page_; }

    void openRecord(const QString& id);
    void closeRecord();
    // Locks now: closes the record and every dialog, lets the writes already
    // queued finish, then forgets the key.
    void lockNow();
    // Shows the display-error screen in place of the current view.
    void showDisplayError(const QString& message, const QString& trace = {});

    // Guided tours: started from the guide, kept across the change between
    // the home screen and a record, ended by their last step or by Escape.
    void startTour(const std::string& section);
    void endTour();
    const std::optional<tours::RunningTour>& runningTour() const { return tour_; }
    tours::TourOverlay* tourOverlay() const { return tourOverlay_; }

protected:
    // F1: the help in a record, the guide on the home screen.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void start();
    // Shows the screen the store calls for: setup, lock or open.
    void settle(bool exists, bool hasKey, std::optional<int> delay, const std::optional<std::string>& failure);
    void setScreen(Screen screen);
    void render();
    void closeDialogs();
    QWidget* buildPage();

    StorageService& storage_;
    genogram::support::KeyValueStore& keyValue_;
    UpdateService& updates_;
    InactivityLock& inactivity_;
    Screen screen_ = Screen::checking;
    bool termsNeeded_ = true;
    QString recordId_;
    QString errorMessage_;
    QStackedLayout* stack_ = nullptr;
    QPointer<QWidget> page_;
    std::optional<tours::RunningTour> tour_;
    QPointer<tours::TourOverlay> tourOverlay_;
};

// The display-error screen: what happened, and the way back.
QWidget* makeErrorScreen(QWidget* parent, const QString& message, std::function<void()> onReturn);

}  // namespace duradozedi
