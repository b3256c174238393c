#pragma once
// Updates: a release manifest fetched over TLS from the address built into
// the program, its package checked against the built-in Ed25519 key before
// anything is installed. Without an address and a key, updates are off; they
// are never fetched unchecked.
#include <QByteArray>
#include <QList>
#include <QNetworkAccessManager>
#include <QObject>
#include <QSslCertificate>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace duradozedi {

struct UpdateConfig {
    QUrl manifestUrl;          // https only
    QString publicKey;         // Base64 of the minisign public key text
    QString currentVersion;
    QList<QSslCertificate> extraCaCertificates;  // trusted in addition to the system's
};

// The configuration built into this program.
UpdateConfig builtInUpdateConfig();

struct UpdateInfo {
    QString version;  // as the manifest announces it
    QString currentVersion;
    QString date;
    QString notes;
    QUrl url;
    QString signature;
};

// Installs a verified package; nothing on success, else the error text.
using UpdateInstaller = std::function<std::optional<QString>(const QByteArray& package,
                                                             const QString& version)>;

class UpdateService final : public QObject {
    Q_OBJECT
public:
    explicit UpdateService(UpdateConfig config, UpdateInstaller installer = {},
                           QObject* parent = nullptr);

    bool enabled() const;
    // Whether this build can install what it downloads.
    bool canInstall() const { return bool(installer_); }

    using CheckDone = std::function<void(std::optional<UpdateInfo> update, std::optional<QString> error)>;
    void check(CheckDone done);
    // Downloads, verifies, installs; the version passed on is the signed one.
    using InstallDone = std::function<void(std::optional<QString> error, QString version)>;
    void downloadAndInstall(const UpdateInfo& update, InstallDone done);

private:
    void fetch(const QUrl& url, qint64 limit, std::function<void(QByteArray, std::optional<QString>)> done);

    UpdateConfig config_;
    UpdateInstaller installer_;
    QNetworkAccessManager network_;
};

}  // namespace duradozedi
