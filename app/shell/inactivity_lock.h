#pragma once
// The automatic lock: while the program is open and the vault key is held,
// any press, key, wheel turn, touch or mouse move anywhere counts as
// activity; every 15 seconds (and when the program wakes or comes back to
// the front) the time since the last activity is compared with the delay.
// Time is measured on a clock that keeps counting while the computer sleeps,
// and the wall clock going backwards counts as due, so neither sleep nor a
// clock change postpones the lock.
#include <QObject>
#include <QTimer>

#include <functional>

namespace duradozedi {

class InactivityLock final : public QObject {
    Q_OBJECT
public:
    using Clock = std::function<qint64()>;  // milliseconds
    static qint64 suspendAwareMillis();
    static qint64 wallMillis();

    explicit InactivityLock(QObject* parent = nullptr, Clock steady = suspendAwareMillis,
                            Clock wall = wallMillis);
    ~InactivityLock() override;

    // 0 (or less) never locks.
    void setDelayMinutes(int minutes);
    int delayMinutes() const { return delayMinutes_; }
    // Open on the home screen or a record with the key held.
    void setActive(bool active);
    bool running() const { return timer_.isActive(); }
    void noteActivity();
    // Emits lockDue when the delay has passed.
    void check();

signals:
    void lockDue();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void restart();

    Clock steady_;
    Clock wall_;
    int delayMinutes_ = 15;
    bool active_ = false;
    qint64 lastSteady_ = 0;
    qint64 lastWall_ = 0;
    QTimer timer_;
};

}  // namespace duradozedi
