#include "host/single_instance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QWidget>

#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

namespace duradozedi {

namespace {

constexpr char kShowRequest[] = "montrer\n";

// The peer of a local connection is this very user: another account on the
// machine has no say over this program's window.
bool peerIsThisUser(const QLocalSocket& socket) {
#ifdef SO_PEERCRED
    struct ucred credentials {};
    socklen_t size = sizeof credentials;
    const auto fd = static_cast<int>(socket.socketDescriptor());
    if (fd < 0 || ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0) return false;
    return credentials.uid == ::getuid();
#else
    uid_t uid = 0;
    gid_t gid = 0;
    const auto fd = static_cast<int>(socket.socketDescriptor());
    return fd >= 0 && ::getpeereid(fd, &uid, &gid) == 0 && uid == ::getuid();
#endif
}

}  // namespace

SingleInstance::SingleInstance(const QString& dataDir, QObject* parent)
    : QObject(parent), dataDir_(dataDir), lock_(QDir(dataDir).filePath(QString::fromLatin1(kLockFileName))) {
    // A lock is stale only when its process is gone, never because it is
    // old: the program stays open for days.
    lock_.setStaleLockTime(0);
}

SingleInstance::~SingleInstance() {
    if (server_) server_->close();
    lock_.unlock();
}

QString SingleInstance::serverName(const QString& dataDir) {
    QString canonical = QFileInfo(dataDir).canonicalFilePath();
    if (canonical.isEmpty()) canonical = QDir::cleanPath(QDir(dataDir).absolutePath());
    const QByteArray hash = QCryptographicHash::hash(canonical.toUtf8(), QCryptographicHash::Sha256).toHex().left(24);
    return QStringLiteral("duradozedi-%1-%2").arg(::getuid()).arg(QString::fromLatin1(hash));
}

bool SingleInstance::acquire() {
    if (!lock_.tryLock(0)) return false;
    server_ = std::make_unique<QLocalServer>();
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    // A socket left by a program that crashed: the lock is ours, so is the name.
    const QString name = serverName(dataDir_);
    QLocalServer::removeServer(name);
    if (server_->listen(name)) {
        connect(server_.get(), &QLocalServer::newConnection, this, &SingleInstance::onConnection);
    } else {
        // The folder is still ours; later starts then say it is open.
        qWarning().noquote() << "Écoute des autres démarrages impossible :" << server_->errorString();
    }
    return true;
}

void SingleInstance::onConnection() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!peerIsThisUser(*socket)) {
            socket->abort();
            continue;
        }
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            // One short request line; anything else is dropped.
            if (socket->bytesAvailable() > 64) {
                socket->abort();
                return;
            }
            if (!socket->canReadLine()) return;
            const QByteArray line = socket->readLine();
            if (line == kShowRequest) emit showRequested();
            socket->disconnectFromServer();
        });
    }
}

bool SingleInstance::askRunningToShow(int timeoutMs) {
    QLocalSocket socket;
    socket.connectToServer(serverName(dataDir_));
    if (!socket.waitForConnected(timeoutMs)) return false;
    // A socket of that name made by another account is not our program.
    if (!peerIsThisUser(socket)) return false;
    socket.write(kShowRequest);
    if (!socket.waitForBytesWritten(timeoutMs)) return false;
    // The running program closes the connection once it has read the request.
    socket.waitForDisconnected(timeoutMs);
    return true;
}

void bringToFront(QWidget* window) {
    if (window == nullptr) return;
    window->show();
    window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    window->raise();
    window->activateWindow();
}

}  // namespace duradozedi
