#include "host/main_window.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QResizeEvent>
#include <QScreen>

#include "host/window_geometry.h"
#include "shell/root.h"
#include "ui/ui.h"

namespace duradozedi {

namespace {

// The settings key of the window's place between runs.
constexpr std::string_view kWindowPlaceKey = "vuvezoduzo-fenetre";

}  // namespace

MainWindow::MainWindow(StorageService& storage, genogram::support::KeyValueStore& keyValue, UpdateService& updates,
                       InactivityLock& inactivity, QWidget* parent)
    : QMainWindow(parent), keyValue_(keyValue) {
    setWindowTitle(QStringLiteral("Duradozedi"));
    setObjectName(QStringLiteral("main"));
    resize(kFirstWindowSize);
    setMinimumSize(kMinimumWindowSize);
    root_ = new Root(storage, keyValue, updates, inactivity, this);
    setCentralWidget(root_);
    addWindowShortcuts();
    // An exit that closes no window (the update self-test, the session's
    // end) keeps the place too.
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] {
        if (isVisible()) keepPlace();
    });
}

void MainWindow::addWindowShortcuts() {
    // Not while a question is asked inside the window: the answer comes first.
    const auto free = [this] {
        for (const ModalOverlay* overlay : findChildren<ModalOverlay*>()) {
            if (overlay->isVisible()) return false;
        }
        return true;
    };
    auto* quit = new QAction(this);
    // The platform's quit keys (none on some), and Ctrl+Q everywhere.
    QList<QKeySequence> quitKeys = QKeySequence::keyBindings(QKeySequence::Quit);
    if (!quitKeys.contains(QKeySequence(Qt::CTRL | Qt::Key_Q))) quitKeys.prepend(QKeySequence(Qt::CTRL | Qt::Key_Q));
    quit->setShortcuts(quitKeys);
    connect(quit, &QAction::triggered, this, [this] { close(); });
    auto* closeRecord = new QAction(this);
    closeRecord->setShortcuts(QKeySequence::Close);
    connect(closeRecord, &QAction::triggered, this, [this, free] {
        if (free() && !root_->openRecordId().isEmpty()) root_->closeRecord();
    });
    auto* lock = new QAction(this);
    lock->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
    connect(lock, &QAction::triggered, this, [this] { root_->lockNow(); });
    for (QAction* action : {quit, closeRecord, lock}) {
        action->setShortcutContext(Qt::WindowShortcut);
        addAction(action);
    }
}

void MainWindow::showAtKeptPlace() {
    QList<QRect> screens;
    if (QScreen* primary = QGuiApplication::primaryScreen()) screens.append(primary->availableGeometry());
    for (QScreen* screen : QGuiApplication::screens()) {
        if (screen != QGuiApplication::primaryScreen()) screens.append(screen->availableGeometry());
    }
    std::optional<WindowPlace> kept;
    if (const auto text = keyValue_.get(kWindowPlaceKey)) kept = parseWindowPlace(QString::fromStdString(*text));
    const WindowPlace place = placeWindow(kept, screens);
    // On a screen smaller than the minimum (a small one at a large scale),
    // the window may be as small as the screen rather than overflow it.
    setMinimumSize(kMinimumWindowSize.boundedTo(place.geometry.size()));
    // The place is the frame's corner (move) and the inside's size, so the
    // title bar is what the clamp keeps on the screen.
    resize(place.geometry.size());
    move(place.geometry.topLeft());
    if (place.maximised) {
        showMaximized();
    } else {
        show();
    }
}

void MainWindow::keepPlace() {
    const QRect normal = isMaximized() || isFullScreen() ? normalGeometry() : QRect(pos(), size());
    if (!normal.isValid()) return;
    keyValue_.set(kWindowPlaceKey, windowPlaceText({normal, isMaximized()}).toStdString());
}

void MainWindow::closeEvent(QCloseEvent* event) {
    keepPlace();
    QMainWindow::closeEvent(event);
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    // Body text is 18 px, 16 px on narrow windows.
    const int pixels = event->size().width() <= 1024 ? 16 : 18;
    // fontPixels_ starts at 0, so the first resize sets the font; after that, dragging within one
    // size range costs nothing.
    if (pixels != fontPixels_) {
        fontPixels_ = pixels;
        QFont f = font();
        f.setPixelSize(pixels);
        setFont(f);
    }
}

}  // namespace duradozedi
