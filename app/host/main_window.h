#pragma once
#include <QMainWindow>

#include "support/key_value_store.h"

namespace duradozedi {

class InactivityLock;
class Root;
class StorageService;
class UpdateService;

// The program's single window, "main": it holds the application root, which
// decides the screen shown.
class MainWindow final : public QMainWindow {
    Q_OBJECT
public:
    MainWindow(StorageService& storage, genogram::support::KeyValueStore& keyValue, UpdateService& updates,
               InactivityLock& inactivity, QWidget* parent = nullptr);
    Root* root() const { return root_; }

    // Shows the window where it was at the end of the last run, brought onto
    // the screens there are now (the first start: centred, 1280 × 800 at most).
    void showAtKeptPlace();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void addWindowShortcuts();
    void keepPlace();

    genogram::support::KeyValueStore& keyValue_;
    Root* root_ = nullptr;
    int fontPixels_ = 0;
};

}  // namespace duradozedi
