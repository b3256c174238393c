#pragma once
// One program per data folder: two windows on the same records would each
// write whole records over the other's. The first start holds a lock file in
// the data folder; a later one asks it, through a local socket named from the
// folder, to come to the front, then leaves.
#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>

#include <memory>

namespace duradozedi {

class SingleInstance final : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(const QString& dataDir, QObject* parent = nullptr);
    ~SingleInstance() override;

    // True when this process now holds the data folder (a lock left by a
    // process that no longer runs is taken over); it then listens for the
    // requests of later starts.
    bool acquire();
    // For a later start: asks the running program to come to the front.
    // False when it could not be reached.
    bool askRunningToShow(int timeoutMs = 3000);

    // The socket's name: the same for every spelling of the folder, its own
    // per user.
    static QString serverName(const QString& dataDir);
    static constexpr const char* kLockFileName = "duradozedi.lock";

signals:
    void showRequested();

private:
    void onConnection();

    QString dataDir_;
    QLockFile lock_;
    std::unique_ptr<QLocalServer> server_;
};

// Brings a window to the front: shown, not minimised, raised and active.
void bringToFront(class QWidget* window);

}  // namespace duradozedi
