/*
 * Builds the window around one Root widget, which is handed the services by reference, and
 * switches the base font size when a resize crosses 1024 px.
 */
#include "host/main_window.h"

#include <QResizeEvent>

#include "shell/root.h"

namespace duradozedi {

MainWindow::MainWindow(StorageService& storage, genogram::support::KeyValueStore& keyValue, UpdateService& updates,
                       InactivityLock& inactivity, QWidget* parent)
    : QMainWindow(parent) {
    setWindowTitle(QStringLiteral("Duradozedi"));
    setObjectName(QStringLiteral("main"));
    resize(1280, 800);
    setMinimumSize(900, 600);
    root_ = new Root(storage, keyValue, updates, inactivity, this);
    setCentralWidget(root_);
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
