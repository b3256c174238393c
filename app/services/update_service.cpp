/*
 * Looks for a newer release and installs it once its signature is verified. check fetches the
 * manifest and turns it into an UpdateInfo, which downloadAndInstall takes to fetch the package,
 * verify it and hand it to the installer. Both downloads go through fetch, which insists on https,
 * a size limit and status 200. Answers come through callbacks, later for a network request but
 * before the call returns when the request is refused at the outset.
 */
#include "services/update_service.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QSslConfiguration>

#include <vector>

#include "services/build_config.h"
#include "update/release_signature.h"

namespace duradozedi {

namespace {

constexpr qint64 kManifestLimit = 1 << 20;
// Serves both as the reply's buffer size and as the largest single read.
constexpr qint64 kReadChunk = 256 * 1024;
// A release package is tens of megabytes; the limit keeps a hostile answer
// far from the machine's memory.
constexpr qint64 kPackageLimit = qint64(256) << 20;

// A member that is missing or not a string comes back empty, so check can treat both cases alike.
QString stringMember(const QJsonObject& o, const char* name) {
    const auto v = o.value(QLatin1String(name));
    return v.isString() ? v.toString() : QString();
}

}  // namespace

UpdateConfig builtInUpdateConfig() {
    UpdateConfig config;
    config.manifestUrl = QUrl(QStringLiteral(DURADOZEDI_UPDATE_URL));
    config.publicKey = QStringLiteral(DURADOZEDI_UPDATE_PUBLIC_KEY);
    config.currentVersion = QStringLiteral(DURADOZEDI_VERSION);
    return config;
}

UpdateService::UpdateService(UpdateConfig config, UpdateInstaller installer, QObject* parent)
    : QObject(parent), config_(std::move(config)), installer_(std::move(installer)) {}

// A key that does not parse disables updates just as a missing or non-https address does.
bool UpdateService::enabled() const {
    return config_.manifestUrl.isValid() && config_.manifestUrl.scheme() == QLatin1String("https") &&
           genogram::update::parseReleasePublicKey(config_.publicKey.toStdString()).has_value();
}

void UpdateService::fetch(const QUrl& url, qint64 limit,
                          std::function<void(QByteArray, std::optional<QString>)> done) {
    if (url.scheme() != QLatin1String("https")) {
        done({}, QStringLiteral("adresse non sécurisée refusée : ") + url.scheme());
        return;
    }
    QNetworkRequest request(url);
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    // Added to the default authorities, not put in their place.
    if (!config_.extraCaCertificates.isEmpty()) tls.addCaCertificates(config_.extraCaCertificates);
    request.setSslConfiguration(tls);
    // Starting from https, this policy refuses a redirect that would lead down to plain http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    // Milliseconds: the request is aborted after a minute in which no data moves.
    request.setTransferTimeout(60000);
    QNetworkReply* reply = network_.get(request);
    // The answer is taken in as it comes, through a small buffer, and dropped
    // the moment it passes the limit (or announces that it will): never more
    // than the limit in memory, never a second copy.
    reply->setReadBufferSize(kReadChunk);
    // On the heap because the handlers below outlive this call and share the flag and the body.
    auto tooBig = std::make_shared<bool>(false);
    auto body = std::make_shared<QByteArray>();
    const auto take = [reply, limit, tooBig, body] {
        if (*tooBig) return;
        while (reply->bytesAvailable() > 0 && body->size() <= limit) {
            // Reads at most one byte past the limit, which is enough to tell too long from just
            // fitting. With a limit of 1048576 and 1048500 bytes held, it asks for 77 at most; an
            // answer of exactly the limit passes.
            body->append(reply->read(std::min<qint64>(kReadChunk, limit + 1 - body->size())));
        }
        if (body->size() > limit) {
            *tooBig = true;
            body->clear();
            // abort() emits finished before it returns, so the flag has to be set by then for that
            // handler to give the right reason.
            reply->abort();
        }
    };
    connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, limit, tooBig] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        // A reply that announces no length passes here and is held to the limit by `take` as it
        // arrives.
        if (!*tooBig && length.isValid() && length.toLongLong() > limit) {
            *tooBig = true;
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::readyRead, reply, take);
    // Bound to the service, so `done` and the `this` captured by the callers' callbacks are not
    // used after it is destroyed.
    connect(reply, &QNetworkReply::finished, this, [reply, tooBig, body, take, done = std::move(done)] {
        reply->deleteLater();
        // Collects what is still buffered. This can itself pass the limit, which is why the flag
        // is tested again afterwards.
        if (!*tooBig && reply->error() == QNetworkReply::NoError) take();
        // Comes before the network error, since an aborted reply also carries one and its text
        // would hide the real cause.
        if (*tooBig) {
            done({}, QStringLiteral("réponse trop volumineuse"));
            return;
        }
        if (reply->error() != QNetworkReply::NoError) {
            done({}, reply->errorString());
            return;
        }
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (status != 200) {
            done({}, QStringLiteral("réponse HTTP %1").arg(status));
            return;
        }
        done(std::move(*body), std::nullopt);
    });
}

// Ends in one of three ways: an update, an error text, or neither when the running version is up
// to date.
void UpdateService::check(CheckDone done) {
    if (!enabled()) {
        done(std::nullopt, QStringLiteral("mises à jour désactivées : aucune adresse sécurisée ou "
                                          "clé de signature n'a été fournie à cette version"));
        return;
    }
    fetch(config_.manifestUrl, kManifestLimit,
          [this, done = std::move(done)](QByteArray body, std::optional<QString> error) {
              if (error) {
                  done(std::nullopt, error);
                  return;
              }
              QJsonParseError parseError{};
              const QJsonDocument json = QJsonDocument::fromJson(body, &parseError);
              if (parseError.error != QJsonParseError::NoError || !json.isObject()) {
                  done(std::nullopt, QStringLiteral("manifeste de mise à jour illisible"));
                  return;
              }
              const QJsonObject o = json.object();
              UpdateInfo info;
              info.version = stringMember(o, "version");
              info.currentVersion = config_.currentVersion;
              info.date = stringMember(o, "pub_date");
              info.notes = stringMember(o, "notes");
              info.url = QUrl(stringMember(o, "url"));
              info.signature = stringMember(o, "signature");
              const auto order = genogram::update::compareVersions(info.version.toStdString(),
                                                                    config_.currentVersion.toStdString());
              // A version that cannot be compared makes the whole manifest unreadable, and is not
              // taken for "no update".
              if (!order) {
                  done(std::nullopt, QStringLiteral("manifeste de mise à jour illisible"));
                  return;
              }
              // Tested before the address and signature, so a manifest naming the running version
              // or an older one may lack both. Running 0.14.1, a manifest with 0.14.1 gives 0 and
              // ends here.
              if (*order <= 0) {
                  done(std::nullopt, std::nullopt);
                  return;
              }
              if (!info.url.isValid() || info.signature.isEmpty()) {
                  done(std::nullopt, QStringLiteral("manifeste de mise à jour incomplet"));
                  return;
              }
              done(info, std::nullopt);
          });
}

void UpdateService::downloadAndInstall(const UpdateInfo& update, InstallDone done) {
    fetch(update.url, kPackageLimit,
          [this, update, done = std::move(done)](QByteArray body, std::optional<QString> error) {
              if (error) {
                  done(error, {});
                  return;
              }
              const std::vector<std::uint8_t> package(body.begin(), body.end());
              // Checks the package against the announced version and the running one as well as
              // the key; nothing reaches the installer unless this succeeds.
              auto verified = genogram::update::verifyRelease(
                  package, update.signature.toStdString(), config_.publicKey.toStdString(),
                  update.version.toStdString(), config_.currentVersion.toStdString());
              if (!verified.ok()) {
                  done(QString::fromStdString(verified.failure().key), {});
                  return;
              }
              // From here on the version is the one verifyRelease returned, not the manifest's
              // text.
              const QString version = QString::fromStdString(verified.value());
              // An empty installer is allowed: the package is still verified, and the caller gets
              // the version along with the error.
              if (!installer_) {
                  done(QStringLiteral("l'installation des mises à jour n'est pas prise en charge "
                                      "sur ce système"),
                       version);
                  return;
              }
              // The installer receives the same bytes that were verified, and its answer is passed
              // on as the error.
              done(installer_(body, version), version);
          });
}

}  // namespace duradozedi
