/*
 * Keeps two timestamps of the last activity, one per clock, and emits lockDue once either shows
 * that the delay has run out. The application-wide event filter refreshes the stamps, while the
 * timer and a return to the active state both lead to check(). Counting needs both setActive(true)
 * and a positive delay; changing either goes through restart(), which begins a fresh period.
 */
#include "shell/inactivity_lock.h"

#include "services/file_dialogs.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QEvent>
#include <QGuiApplication>

#include <ctime>

namespace duradozedi {

qint64 InactivityLock::suspendAwareMillis() {
    timespec ts{};
#if defined(CLOCK_BOOTTIME)
    clock_gettime(CLOCK_BOOTTIME, &ts);  // counts time spent suspended
#else
    clock_gettime(CLOCK_MONOTONIC, &ts);
#endif
    // Whole milliseconds: 2 s and 500000000 ns give 2000 + 500 = 2500.
    return qint64(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

qint64 InactivityLock::wallMillis() { return QDateTime::currentMSecsSinceEpoch(); }

InactivityLock::InactivityLock(QObject* parent, Clock steady, Clock wall)
    : QObject(parent), steady_(std::move(steady)), wall_(std::move(wall)) {
    timer_.setInterval(15000);
    connect(&timer_, &QTimer::timeout, this, &InactivityLock::check);
    if (QCoreApplication::instance()) QCoreApplication::instance()->installEventFilter(this);
    if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        // Timers do not run while the computer sleeps: check on waking.
        connect(gui, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState s) {
            if (s == Qt::ApplicationActive) check();
        });
    }
}

InactivityLock::~InactivityLock() {
    if (QCoreApplication::instance()) QCoreApplication::instance()->removeEventFilter(this);
}

void InactivityLock::setDelayMinutes(int minutes) {
    delayMinutes_ = minutes;
    restart();
}

void InactivityLock::setActive(bool active) {
    if (active_ == active) return;
    active_ = active;
    restart();
}

void InactivityLock::restart() {
    // Stopping first means an inactive lock or a delay of 0 leaves no timer running, which also
    // makes check() return early.
    timer_.stop();
    if (!active_ || delayMinutes_ <= 0) return;
    noteActivity();
    timer_.start();
}

void InactivityLock::noteActivity() {
    lastSteady_ = steady_();
    lastWall_ = wall_();
}

void InactivityLock::check() {
    if (!active_ || delayMinutes_ <= 0 || !timer_.isActive()) return;
    // A native file dialog holds its own event loop and answers into the
    // editor that opened it: the time spent in it counts as activity.
    if (fileDialogOpen()) {
        noteActivity();
        return;
    }
    // Widened before multiplying, since an int would overflow above 35791 minutes; 15 minutes give
    // 900000 ms.
    const qint64 delay = qint64(delayMinutes_) * 60000;
    const qint64 wallNow = wall_();
    const bool due = steady_() - lastSteady_ >= delay || wallNow - lastWall_ >= delay ||
                     wallNow < lastWall_;
    if (due) {
        // Stopped before emitting, so lockDue comes once per period; later activity does not rearm
        // it, only restart() does.
        timer_.stop();
        emit lockDue();
    }
}

bool InactivityLock::eventFilter(QObject* watched, QEvent* event) {
    if (active_) {
        switch (event->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::KeyPress:
            case QEvent::Wheel:
            case QEvent::TouchBegin:
            case QEvent::MouseMove:
                noteActivity();
                break;
            default:
                break;
        }
    }
    // Input is only observed: the event still goes on to its target.
    return QObject::eventFilter(watched, event);
}

}  // namespace duradozedi
