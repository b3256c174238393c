// The host's pieces: the file commands and their extension rule, the
// automatic lock's clock, the update check over TLS against a server on
// loopback with keys made for the test, and the self-test's exit statuses.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QSignalSpy>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <filesystem>
#include <map>
#include <optional>

#include <grp.h>
#include <sys/resource.h>
#include <unistd.h>

#include "services/file_commands.h"
#include "services/file_dialogs.h"
#include "vault/recovery_code_dialog.h"
#include "host/single_instance.h"
#include "host/update_self_test.h"
#include "services/update_service.h"
#include "shell/inactivity_lock.h"
#include "update/release_signature.h"

using namespace duradozedi;

namespace {

// A self-signed certificate for 127.0.0.1, made for this run only.
struct TestCertificate {
    // The two halves must match: the server presents certificate and proves itself with key, while
    // the client is given the certificate alone, as an extra authority. A key from another pair
    // would make the handshake fail.
    QSslCertificate certificate;
    QSslKey key;
};

// Builds the certificate with OpenSSL's C calls, then carries it and its key over to Qt as PEM
// text held in memory, so nothing is written to disk. The OpenSSL objects are plain pointers owned
// here and are freed at the end, once the Qt copies exist.
TestCertificate makeCertificate() {
    EVP_PKEY* pkey = EVP_EC_gen("P-256");
    X509* x509 = X509_new();
    // The version field counts from zero, so 2 means X.509 version 3, the one that may carry the
    // extensions added below.
    X509_set_version(x509, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(x509), 1);
    // Both offsets are seconds from now: valid since one minute ago, which absorbs a small clock
    // difference, and until one hour ahead.
    X509_gmtime_adj(X509_getm_notBefore(x509), -60);
    X509_gmtime_adj(X509_getm_notAfter(x509), 3600);
    X509_set_pubkey(x509, pkey);
    // This name still belongs to the certificate and is edited in place, so it is not freed here.
    // Setting the same name as issuer below makes the certificate self-issued.
    X509_NAME* name = X509_get_subject_name(x509);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
    X509_set_issuer_name(x509, name);
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, x509, x509, nullptr, nullptr, 0);
    // The client connects to an IP address, which has to match an IP entry among the alternative
    // names. CA:TRUE lets the certificate act as the authority for itself. X509_add_ext stores a
    // copy, hence the free in each round.
    for (const auto& [nid, value] : std::map<int, const char*>{{NID_subject_alt_name, "IP:127.0.0.1"},
                                                              {NID_basic_constraints, "critical,CA:TRUE"}}) {
        X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
        X509_add_ext(x509, ext, -1);
        X509_EXTENSION_free(ext);
    }
    // Signing comes last because the signature covers the names, dates, key and extensions; a
    // field changed after this call would make it invalid.
    X509_sign(x509, pkey, EVP_sha256());
    BIO* certBio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(certBio, x509);
    BIO* keyBio = BIO_new(BIO_s_mem());
    PEM_write_bio_PrivateKey(keyBio, pkey, nullptr, nullptr, 0, nullptr, nullptr);
    // The pointer refers to memory inside the BIO, so the bytes are copied into a QByteArray while
    // the BIO is still alive.
    auto read = [](BIO* bio) {
        char* data = nullptr;
        const long size = BIO_get_mem_data(bio, &data);
        return QByteArray(data, int(size));
    };
    TestCertificate out{QSslCertificate(read(certBio)), QSslKey(read(keyBio), QSsl::Ec)};
    BIO_free(certBio);
    BIO_free(keyBio);
    X509_free(x509);
    EVP_PKEY_free(pkey);
    return out;
}

// A tiny HTTPS server answering GET requests from a table of paths.
class ReleaseServer final : public QObject {
public:
    explicit ReleaseServer(const TestCertificate& cert) {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setLocalCertificate(cert.certificate);
        tls.setPrivateKey(cert.key);
        server_.setSslConfiguration(tls);
        // Port 0 lets the system pick a free port, so runs side by side do not collide. port() has
        // a real number only after this call.
        server_.listen(QHostAddress::LocalHost, 0);
        connect(&server_, &QSslServer::pendingConnectionAvailable, this, [this] {
            // One signal may stand for several waiting connections, so the queue is drained until
            // it gives null. The cast holds because a QSslServer queues QSslSocket objects. The
            // socket is the context of the inner connection, which therefore ends with it.
            while (auto* socket = static_cast<QSslSocket*>(server_.nextPendingConnection())) {
                connect(socket, &QSslSocket::readyRead, socket, [this, socket] { answer(socket); });
            }
        });
    }
    quint16 port() const { return server_.serverPort(); }
    QString url(const QString& path) const {
        return QStringLiteral("https://127.0.0.1:%1%2").arg(port()).arg(path);
    }
    std::map<QString, QByteArray> files;
    // Paths answered with this many bytes, written as the client takes them
    // in; with a Content-Length header when `announced`.
    struct Stream {
        qint64 total = 0;
        // When this is false, the client can tell the end of the body only from the closing of the
        // connection.
        bool announced = false;
    };
    std::map<QString, Stream> streams;
    qint64 streamed = 0;  // bytes of streamed bodies written so far
    int requests = 0;

private:
    // A readyRead may bring only part of a request, so bytes pile up per socket until the blank
    // line that ends the headers. The path is the second word of the first line: "GET
    // /pkg/0.15.0.tar.gz HTTP/1.1" gives "/pkg/0.15.0.tar.gz". The method and the headers are not
    // looked at.
    void answer(QSslSocket* socket) {
        buffer_[socket] += socket->readAll();
        if (!buffer_[socket].contains("\r\n\r\n")) return;
        const QList<QByteArray> first = buffer_[socket].split('\n').first().split(' ');
        buffer_.erase(socket);
        ++requests;
        const QString path = first.size() > 1 ? QString::fromLatin1(first[1]) : QString();
        // Streams are looked up before files, so a stream set on the manifest's path hides the
        // manifest stored there until streams is cleared.
        if (const auto st = streams.find(path); st != streams.end()) {
            const Stream stream = st->second;
            QByteArray head = "HTTP/1.1 200 OK\r\n";
            if (stream.announced) head += "Content-Length: " + QByteArray::number(stream.total) + "\r\n";
            socket->write(head + "Connection: close\r\n\r\n");
            // The count is shared because the lambda is copied into the signal connection and also
            // called directly; both copies must go on from the same number.
            auto sent = std::make_shared<qint64>(0);
            const auto more = [this, socket, stream, sent] {
                const QByteArray chunk(256 * 1024, 'x');
                // A 256 KiB chunk is added only while less than 1 MiB is pending, so little more
                // than 1 MiB waits in the socket. Queuing the whole body at once would make
                // streamed useless as a measure of how much the client let through.
                while (socket->state() == QAbstractSocket::ConnectedState && socket->bytesToWrite() < 1024 * 1024 &&
                       *sent < stream.total) {
                    socket->write(chunk);
                    *sent += chunk.size();
                    streamed += chunk.size();
                }
                // The connection closes only when the last chunk is handed over and the socket's
                // own buffer is empty. A body of 256 MiB gets there after 1024 chunks.
                if (*sent >= stream.total && socket->bytesToWrite() == 0) socket->disconnectFromHost();
            };
            connect(socket, &QSslSocket::encryptedBytesWritten, socket, more);
            // This first call starts the body; afterwards each encryptedBytesWritten signal calls
            // the lambda again as room appears.
            more();
            return;
        }
        const auto it = files.find(path);
        QByteArray response;
        if (it == files.end()) {
            response = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        } else {
            response = "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(it->second.size()) +
                       "\r\nConnection: close\r\n\r\n" + it->second;
        }
        socket->write(response);
        // disconnectFromHost closes only after pending data is written, so the response queued
        // just above still goes out.
        socket->disconnectFromHost();
    }

    QSslServer server_;
    std::map<QSslSocket*, QByteArray> buffer_;
};

// Builds the JSON that announces a release, with the signature text wrapped in base64 so that its
// line breaks cannot spoil the JSON string. The values are inserted without JSON escaping, so
// version and url must hold no quote or backslash. Passing all three to one arg call replaces them
// in a single pass.
QByteArray manifest(const QString& version, const QString& url, const std::string& signature) {
    return QStringLiteral(R"({"version":"%1","notes":"","pub_date":"2026-12-01T00:00:00Z","url":"%2","signature":"%3"})")
        .arg(version, url, QString::fromStdString(signature).toUtf8().toBase64())
        .toUtf8();
}

// Starts a program as another user when the test runs as the administrator,
// so that what /proc shows of the process tells whether it is dumpable: /proc
// gives the files of a process that is not to the administrator.
// Core files are allowed as far as the system lets before it starts, so the
// limit seen afterwards is the program's own doing.
// The programs as the ordinary user sees them. Started as root, the test runs
// them as "nobody", who may not be able to reach the build folder (a clone
// under /root): they are linked (or copied) into `dir`, the command line's
// helpers beside it as it expects them. Started as anyone else, they run
// where they are.
QString reachable(const QString& program, const QString& dir) {
    if (::getuid() != 0) return program;
    namespace fs = std::filesystem;
    const fs::path from = program.toStdString();
    const fs::path to = fs::path(dir.toStdString()) / from.filename();
    std::error_code error;
    fs::create_hard_link(from, to, error);
    if (error) fs::copy_file(from, to, fs::copy_options::overwrite_existing, error);
    fs::permissions(to, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                            fs::perms::others_read | fs::perms::others_exec,
                    error);
    return QString::fromStdString(to.string());
}

void startAsOrdinaryUser(QProcess& process, const QString& program, const QStringList& arguments) {
    process.setChildProcessModifier([] {
        struct rlimit core {};
        if (::getrlimit(RLIMIT_CORE, &core) == 0) {
            if (::getuid() == 0) core.rlim_max = RLIM_INFINITY;
            core.rlim_cur = core.rlim_max;
            ::setrlimit(RLIMIT_CORE, &core);
        }
        if (::getuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)) {
            ::_exit(127);
        }
    });
    process.start(program, arguments);
}

struct ProcessMarks {
    QString coreLimits;  // soft and hard limit of the core file size
    bool dumpable = true;
};

std::optional<ProcessMarks> marksOf(qint64 pid) {
    QFile limits(QStringLiteral("/proc/%1/limits").arg(pid));
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!limits.open(QIODevice::ReadOnly) || !status.open(QIODevice::ReadOnly)) return std::nullopt;
    ProcessMarks marks;
    for (const QByteArray& line : limits.readAll().split('\n')) {
        if (!line.startsWith("Max core file size")) continue;
        const QList<QByteArray> fields = line.mid(int(sizeof "Max core file size") - 1).simplified().split(' ');
        if (fields.size() >= 2) marks.coreLimits = QString::fromLatin1(fields[0] + ' ' + fields[1]);
    }
    uint uid = 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("Uid:")) uid = line.mid(4).simplified().split(' ').value(0).toUInt();
    }
    const uint owner = QFileInfo(status.fileName()).ownerId();
    marks.dumpable = !(uid != 0 && owner == 0);
    return marks;
}

}  // namespace

class HostTest : public QObject {
    Q_OBJECT
private slots:
    void extensionRule_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("json") << "sauvegarde.json" << true;
        QTest::newRow("JSON in capitals") << "SAUVEGARDE.JSON" << true;
        // Only the last extension counts, so "a.b.svg" is judged as svg.
        QTest::newRow("txt csv svg") << "a.b.svg" << true;
        QTest::newRow("jsonx") << "sauvegarde.jsonx" << false;
        QTest::newRow("exe") << "programme.exe" << false;
        QTest::newRow("no extension") << "sauvegarde" << false;
        // A name that is nothing but an extension has no base name and is refused.
        QTest::newRow("only a dot and json") << ".json" << false;
        QTest::newRow("trailing dot") << "sauvegarde." << false;
        // The string ends in ".json", but a system call that takes a C string would stop at the
        // NUL and open "a.sh". The name must be refused as a whole.
        QTest::newRow("NUL before json") << QStringLiteral("a.sh") + QChar(0) + QStringLiteral(".json") << false;
    }
    void extensionRule() {
        QFETCH(QString, name);
        QFETCH(bool, allowed);
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        // The rule is checked twice, once by the question alone and once through the write, so the
        // two cannot drift apart.
        QCOMPARE(cheminAutorise(path), allowed);
        // The write functions return an empty optional on success and a message on failure. The é
        // shows that the text is stored as UTF-8: 7 characters become 8 bytes.
        const auto error = ecrireFichierTexte(path, QStringLiteral("{\"é\":1}"));
        if (allowed) {
            QVERIFY(!error);
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), QStringLiteral("{\"é\":1}").toUtf8());
        } else {
            QVERIFY(error);
            QCOMPARE(*error, kRefusedExtension);
            // A refusal must come before the file is opened, otherwise an empty file would be left
            // behind.
            QVERIFY(!QFile::exists(path));
        }
    }

    void writesReplaceWholeFilesAndFollowTheRealTarget() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("copie.json"));
        QVERIFY(!ecrireFichierTexte(path, QString(100000, QLatin1Char('x'))));
        // Five characters over 100000: a write that did not replace the old content would leave a
        // long tail of x after "court".
        QVERIFY(!ecrireFichierTexte(path, QStringLiteral("court")));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("court"));
        // A link named like a backup but pointing at a script is refused.
        const QString script = dir.filePath(QStringLiteral("demarrage.sh"));
        QVERIFY(!ecrireFichierBinaire(dir.filePath(QStringLiteral("image.png")), QByteArray("png")));
        // The temporary QFile creates an empty script and closes it at the end of the statement.
        // The link made next therefore has an existing target, and its size must still be 0 after
        // the refused write.
        QFile(script).open(QIODevice::WriteOnly);
        const QString link = dir.filePath(QStringLiteral("vuvezoduzo-x.json"));
        QVERIFY(QFile::link(script, link));
        QVERIFY(!cheminAutorise(link));
        QCOMPARE(ecrireFichierTexte(link, QStringLiteral("{}")).value_or(QString()), kRefusedExtension);
        QCOMPARE(QFileInfo(script).size(), 0);
        // A chain a.json → b.json → evil.sh (not there yet) is followed to its end.
        const QString evil = dir.filePath(QStringLiteral("evil.sh"));
        const QString b = dir.filePath(QStringLiteral("b.json"));
        const QString a = dir.filePath(QStringLiteral("a.json"));
        QVERIFY(QFile::link(evil, b));
        // A relative target has to be resolved from the folder of the link, not from the working
        // directory of the process.
        QVERIFY(QFile::link(QStringLiteral("b.json"), a));  // a relative hop
        QVERIFY(!cheminAutorise(a));
        QCOMPARE(ecrireFichierTexte(a, QStringLiteral("{}")).value_or(QString()), kRefusedExtension);
        QVERIFY(!QFileInfo::exists(evil));
        // A chain ending on an allowed name is written at its end.
        const QString real = dir.filePath(QStringLiteral("vraie.json"));
        const QString via = dir.filePath(QStringLiteral("via.json"));
        const QString first = dir.filePath(QStringLiteral("premier.json"));
        QVERIFY(QFile::link(real, via));
        QVERIFY(QFile::link(via, first));
        // The target does not exist yet, so the write creates it at the end of the chain. The
        // checks below make sure that the file is a regular one and that the first link was not
        // replaced by a file.
        QVERIFY(!ecrireFichierTexte(first, QStringLiteral("{}")));
        QVERIFY(QFileInfo(real).isFile() && !QFileInfo(real).isSymLink());
        QVERIFY(QFileInfo(first).isSymLink());
        // A loop is refused.
        const QString loopA = dir.filePath(QStringLiteral("boucle-a.json"));
        const QString loopB = dir.filePath(QStringLiteral("boucle-b.json"));
        QVERIFY(QFile::link(loopB, loopA));
        QVERIFY(QFile::link(loopA, loopB));
        // Following the links has to stop by itself here; a resolver without a limit or a memory
        // of visited links would not return.
        QVERIFY(!cheminAutorise(loopA));
        // The binary twin takes pictures and sheets, nothing else.
        QVERIFY(ecrireFichierBinaire(dir.filePath(QStringLiteral("image.json")), QByteArray("x")));
        // A folder that does not exist gives the system's message.
        const auto missing = ecrireFichierTexte(dir.filePath(QStringLiteral("absent/a.json")), QStringLiteral("{}"));
        // The message must differ from the refusal, since the extension is allowed and only the
        // folder is absent. The first test guards the dereferences after it.
        QVERIFY(missing && !missing->isEmpty() && *missing != kRefusedExtension);
        QVERIFY(cheminExiste(dir.path()));
        QVERIFY(cheminExiste(path));
        QVERIFY(!cheminExiste(dir.filePath(QStringLiteral("absent"))));
    }

    void streamedPictureWriteKeepsTheEarlierFileUntilItSucceeds() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("image.png"));
        QVERIFY(!ecrireFichierBinaire(path, QByteArray("avant")));
        // A writer that fails half way: the earlier picture stays whole and
        // no temporary file is left beside it.
        const auto failed = ecrireFichierBinaireEnFlux(path, [](QIODevice& device) -> std::optional<QString> {
            device.write("moit");
            return QStringLiteral("bande impossible");
        });
        QCOMPARE(failed.value_or(QString()), QStringLiteral("bande impossible"));
        QFile before(path);
        QVERIFY(before.open(QIODevice::ReadOnly));
        QCOMPARE(before.readAll(), QByteArray("avant"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("image.png")});
        // Written in pieces, it replaces the file once done.
        QVERIFY(!ecrireFichierBinaireEnFlux(path, [](QIODevice& device) -> std::optional<QString> {
            for (const char* piece : {"ap", "r", "ès"}) device.write(piece);
            return std::nullopt;
        }));
        QFile after(path);
        QVERIFY(after.open(QIODevice::ReadOnly));
        QCOMPARE(after.readAll(), QByteArray("après"));
        // The same rule as the whole write: pictures and sheets only, the
        // writer never called for another name.
        bool called = false;
        const auto refused = ecrireFichierBinaireEnFlux(dir.filePath(QStringLiteral("image.sh")), [&](QIODevice&) {
            called = true;
            return std::optional<QString>();
        });
        QCOMPARE(refused.value_or(QString()), kRefusedExtension);
        QVERIFY(!called);
    }

    void inactivityLockFollowsTheClocks() {
        qint64 steady = 1'000'000;
        qint64 wall = 2'000'000'000;
        // Both clocks are injected as functions reading local variables in milliseconds, so the
        // test moves time by hand and calls check() itself instead of waiting for a timer.
        InactivityLock lock(nullptr, [&] { return steady; }, [&] { return wall; });
        int fired = 0;
        connect(&lock, &InactivityLock::lockDue, this, [&] { ++fired; });
        lock.setDelayMinutes(5);
        lock.setActive(true);
        QVERIFY(lock.running());
        // Five minutes are 300000 ms, and 299999 is one short of being due.
        steady += 5 * 60000 - 1;
        wall += 5 * 60000 - 1;
        lock.check();
        QCOMPARE(fired, 0);
        // Any activity starts the count again.
        lock.noteActivity();
        steady += 4 * 60000;
        wall += 4 * 60000;
        lock.check();
        QCOMPARE(fired, 0);
        // Four minutes plus one since the last activity make exactly 300000 ms: the limit itself
        // is already due. Firing also stops the lock, so it does not fire again until it is made
        // active anew.
        steady += 60000;
        wall += 60000;
        lock.check();
        QCOMPARE(fired, 1);
        QVERIFY(!lock.running());
        // Sleep: the suspend-aware clock moves on while timers do not.
        lock.setActive(false);
        lock.setActive(true);
        // Only the steady clock moves, by two hours against a delay of five minutes, so it must be
        // enough alone.
        steady += 2 * 3600000;
        lock.check();
        QCOMPARE(fired, 2);
        // The wall clock set back an hour counts as due.
        lock.setActive(false);
        lock.setActive(true);
        // The steady clock has not moved since the lock was made active again, so only the wall
        // clock going backwards can explain the third firing.
        wall -= 3600000;
        lock.check();
        QCOMPARE(fired, 3);
        // "Jamais" never locks; a new delay restarts the count.
        lock.setActive(false);
        lock.setActive(true);
        lock.setDelayMinutes(0);
        QVERIFY(!lock.running());
        steady += 100 * 3600000LL;
        lock.check();
        QCOMPARE(fired, 3);
        // Real activity events reach the filter.
        lock.setDelayMinutes(10);
        // Going from 0 to 10 minutes starts the lock again without a call to setActive, and the
        // 100 hours that passed meanwhile do not count.
        QVERIFY(lock.running());
        steady += 9 * 60000;
        QWidget w;
        QMouseEvent move(QEvent::MouseMove, QPointF(1, 1), QPointF(1, 1), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        // sendEvent delivers at once, so the movement is noted before the clock goes on. In all 18
        // minutes pass, more than the delay of 10, but only 9 of them after the movement.
        QCoreApplication::sendEvent(&w, &move);
        steady += 9 * 60000;
        lock.check();
        QCOMPARE(fired, 3);
    }

    void inactivityLockWaitsWhileAFileDialogIsOpen() {
        qint64 steady = 1'000'000;
        qint64 wall = 2'000'000'000;
        InactivityLock lock(nullptr, [&] { return steady; }, [&] { return wall; });
        int fired = 0;
        connect(&lock, &InactivityLock::lockDue, this, [&] { ++fired; });
        lock.setDelayMinutes(5);
        lock.setActive(true);
        // The user leaves the save dialog open past the delay: no lock under it.
        QStringList seen;
        bool openWhileRunning = false;
        setAnswerForTests([&](const FileDialogRequest& request) {
            seen << request.suggestedName;
            openWhileRunning = fileDialogOpen();
            steady += 20 * 60000;
            wall += 20 * 60000;
            lock.check();
            return QStringLiteral("/tmp/choisi/vuvezoduzo-2027-01-02.json");
        });
        const QString path = askSavePath(nullptr, QStringLiteral("t"), QStringLiteral("vuvezoduzo-2027-01-02.json"),
                                         QStringLiteral("*.json"));
        setAnswerForTests({});
        QCOMPARE(path, QStringLiteral("/tmp/choisi/vuvezoduzo-2027-01-02.json"));
        QCOMPARE(seen, QStringList{QStringLiteral("vuvezoduzo-2027-01-02.json")});
        QVERIFY(openWhileRunning);
        QVERIFY(!fileDialogOpen());
        QCOMPARE(fired, 0);
        // The delay counts again from the dialog's close.
        steady += 5 * 60000;
        wall += 5 * 60000;
        lock.check();
        QCOMPARE(fired, 1);
    }

    // The emergency sheet goes through the same door: the lock waits while
    // its print dialog is open, and a cancelled dialog prints nothing.
    void theEmergencySheetsPrintDialogHoldsTheLock() {
        qint64 steady = 1'000'000;
        qint64 wall = 2'000'000'000;
        InactivityLock lock(nullptr, [&] { return steady; }, [&] { return wall; });
        int fired = 0;
        connect(&lock, &InactivityLock::lockDue, this, [&] { ++fired; });
        lock.setDelayMinutes(5);
        lock.setActive(true);
        int asked = 0;
        bool a4 = false;
        setPrintAnswerForTests([&](QPrinter& printer) {
            ++asked;
            a4 = printer.pageLayout().pageSize().id() == QPageSize::A4;
            steady += 20 * 60000;
            wall += 20 * 60000;
            lock.check();
            return false;  // the user cancels
        });
        printEmergencySheet(nullptr, QStringLiteral("ABCD-EFGH-IJKL-MNOP"));
        setPrintAnswerForTests({});
        QCOMPARE(asked, 1);
        QVERIFY(a4);
        QCOMPARE(fired, 0);
    }

    void fileDialogsOpenInTheLastFolderUsed() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        setAnswerForTests([&](const FileDialogRequest&) { return dir.filePath(QStringLiteral("a.json")); });
        QVERIFY(!askOpenPath(nullptr, QStringLiteral("t"), QStringLiteral("*.json")).isEmpty());
        setAnswerForTests([](const FileDialogRequest&) { return QString(); });
        // A cancelled dialog keeps the folder.
        QVERIFY(askSavePath(nullptr, QStringLiteral("t"), QStringLiteral("b.png"), QStringLiteral("*.png")).isEmpty());
        setAnswerForTests({});
        QCOMPARE(lastDialogFolder(), QFileInfo(dir.path()).absoluteFilePath());
    }

    // The save dialog, not a test's answer: a name typed without its extension
    // gets the one the file is saved as (the backup writer refuses a file
    // without it, and a picture without it opens nowhere), and a name typed
    // with one keeps it.
    void aNameTypedWithoutItsExtensionGetsIt_data() {
        QTest::addColumn<QString>("suggested");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("saved");
        QTest::newRow("backup") << "vuvezoduzo-2027-01-02.json" << "Duradozedi (sauvegarde) (*.json)"
                                << "sauvegarde" << "sauvegarde.json";
        QTest::newRow("picture") << "vuvezoduzo-Lou-2027-01-02.png" << "*.png" << "image" << "image.png";
        QTest::newRow("with its extension") << "vuvezoduzo-2027-01-02.json" << "*.json" << "mien.json"
                                            << "mien.json";
    }
    void aNameTypedWithoutItsExtensionGetsIt() {
        QFETCH(QString, suggested);
        QFETCH(QString, filter);
        QFETCH(QString, typed);
        QFETCH(QString, saved);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        setAnswerForTests({});
        // Qt's own dialog: the name typed, then Enter, once it is up.
        QTimer timer;
        connect(&timer, &QTimer::timeout, this, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (dialog == nullptr) return;
            timer.stop();
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            QVERIFY(name != nullptr);
            name->setText(dir.filePath(typed));
            QTest::keyClick(name, Qt::Key_Return);
        });
        timer.start(20);
        QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs, true);
        const QString path = askSavePath(nullptr, QStringLiteral("t"), suggested, filter);
        QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs, false);
        QCOMPARE(QFileInfo(path).fileName(), saved);
    }

    void updatesEndToEndOverLoopback() {
        const TestCertificate cert = makeCertificate();
        QVERIFY(!cert.certificate.isNull());
        ReleaseServer server(cert);
        QVERIFY(server.port() != 0);
        const auto keys = genogram::update::makeReleaseKeyPair();
        const auto other = genogram::update::makeReleaseKeyPair();
        // The signatures are computed over these bytes while the client downloads the copy in
        // server.files, so the two must stay identical.
        const std::vector<std::uint8_t> package = {'p', 'k', 'g', 1, 2, 3};
        server.files[QStringLiteral("/pkg/0.15.0.tar.gz")] = QByteArray("pkg\x01\x02\x03", 6);

        UpdateConfig config;
        config.manifestUrl = QUrl(server.url(QStringLiteral("/vuvezoduzo/latest.json")));
        config.publicKey = QString::fromStdString(keys.publicKeyText);
        config.currentVersion = QStringLiteral("0.14.1");
        // Without this authority the client would reject the self-signed server before reading a
        // manifest.
        config.extraCaCertificates = {cert.certificate};

        // One release as the manifest announces it, with the line expected in the result file, its
        // final newline left out, and the expected status.
        struct Case {
            const char* name;
            QString version;
            std::string signature;
            bool withInstaller;
            QString line;
            int status;
        };
        const QString pkgUrl = server.url(QStringLiteral("/pkg/0.15.0.tar.gz"));
        // The comment signed along with the package carries the version. Cases that announce
        // something else are caught by comparing the two, even though the package and key are
        // right.
        const std::string good = genogram::update::signRelease(package, keys, "timestamp:1 version:0.15.0");
        const Case cases[] = {
            {"no newer version", QStringLiteral("0.14.1"), good, true, QStringLiteral("aucune"), 0},
            {"installed", QStringLiteral("0.15.0"), good, true, QStringLiteral("installee 0.15.0"), 0},
            {"no installer here", QStringLiteral("0.15.0"), good, false,
             QStringLiteral("erreur l'installation des mises à jour n'est pas prise en charge sur ce système"), 1},
            {"another key", QStringLiteral("0.15.0"),
             genogram::update::signRelease(package, other, "version:0.15.0"), true,
             QStringLiteral("erreur la mise à jour est signée par une autre clé"), 1},
            {"manifest claims more than was signed", QStringLiteral("0.16.0"), good, true,
             QStringLiteral("erreur la version signée (0.15.0) diffère de la version annoncée"), 1},
            {"old package under a new version", QStringLiteral("0.15.0"),
             genogram::update::signRelease(package, keys, "version:0.9.0"), true,
             QStringLiteral("erreur la version signée (0.9.0) diffère de la version annoncée"), 1},
        };
        QTemporaryDir dir;
        for (const Case& c : cases) {
            server.files[QStringLiteral("/vuvezoduzo/latest.json")] = manifest(c.version, pkgUrl, c.signature);
            QByteArray installed;
            // Left empty, it stands for a system where updates cannot be installed.
            UpdateInstaller installer;
            if (c.withInstaller) {
                installer = [&installed](const QByteArray& bytes, const QString&) -> std::optional<QString> {
                    installed = bytes;
                    return std::nullopt;
                };
            }
            UpdateService service(config, installer);
            const QString path = dir.filePath(QStringLiteral("resultat.txt"));
            UpdateSelfTest test(service, path);
            // -1 means that no result has arrived yet. The signal is connected before start() so
            // that an early finish would not be missed.
            int status = -1;
            connect(&test, &UpdateSelfTest::finished, this, [&](int s) { status = s; });
            test.start();
            // The server lives in the same thread as the client, so the wait has to keep the event
            // loop running; a blocking wait would stop both.
            QTRY_VERIFY2_WITH_TIMEOUT(status != -1, c.name, 15000);
            QFile result(path);
            QVERIFY(result.open(QIODevice::ReadOnly));
            QCOMPARE(QString::fromUtf8(result.readAll()), c.line + QLatin1Char('\n'));
            QCOMPARE(status, c.status);
            // The installer must have received bytes in the installed case alone. In the cases of
            // a wrong key or version, the package must be rejected before it gets there.
            QCOMPARE(!installed.isEmpty(), c.status == 0 && c.line.startsWith(QLatin1String("installee")));
        }
        // An answer past its limit is dropped as it passes it, or as soon as it
        // announces its length: the client never takes in the whole of it.
        for (const bool announced : {false, true}) {
            // The body is 256 MiB. The loop runs first without and then with an announced length,
            // to reach both ways of refusing it.
            server.streams[QStringLiteral("/vuvezoduzo/latest.json")] = {qint64(256) << 20, announced};
            server.streamed = 0;
            UpdateService service(config);
            std::optional<QString> error;
            bool done = false;
            service.check([&](std::optional<UpdateInfo>, std::optional<QString> e) {
                error = e;
                done = true;
            });
            QTRY_VERIFY_WITH_TIMEOUT(done, 30000);
            QCOMPARE(error.value_or(QString()), QStringLiteral("réponse trop volumineuse"));
            // streamed counts bytes handed to the server's socket, which runs ahead of what the
            // client has read. The limit of 32 MiB leaves room for buffers and is still an eighth
            // of the body.
            QVERIFY2(server.streamed < (qint64(32) << 20), qPrintable(QString::number(server.streamed)));
            // With the streams gone, the path answers with the manifest of the last case again,
            // which the next block relies on.
            server.streams.clear();
        }
        // The result file is checked again when the result is written: a link
        // to a script put in its place meanwhile is not followed.
        {
            UpdateService service(config);
            const QString path = dir.filePath(QStringLiteral("resultat-lien.txt"));
            const QString evil = dir.filePath(QStringLiteral("evil.sh"));
            UpdateSelfTest test(service, path);
            int status = -1;
            connect(&test, &UpdateSelfTest::finished, this, [&](int s) { status = s; });
            test.start();
            // start() has already created the file, or this removal would fail. No event is
            // processed between start() and the new link, so the swap is done before the answer
            // can arrive.
            QVERIFY(QFile::remove(path));
            QVERIFY(QFile::link(evil, path));
            // Whatever the status is, the point is that the target of the link was not created.
            QTRY_VERIFY_WITH_TIMEOUT(status != -1, 15000);
            QVERIFY(!QFileInfo::exists(evil));
        }
        // Without the test's certificate the server is not trusted.
        config.extraCaCertificates.clear();
        UpdateService untrusted(config);
        std::optional<QString> error;
        bool done = false;
        untrusted.check([&](std::optional<UpdateInfo>, std::optional<QString> e) {
            error = e;
            done = true;
        });
        QTRY_VERIFY_WITH_TIMEOUT(done, 15000);
        QVERIFY(error);
        // A plain http address is never used.
        config.manifestUrl = QUrl(QStringLiteral("http://127.0.0.1:%1/vuvezoduzo/latest.json").arg(server.port()));
        // The key and port are valid, so the scheme alone must turn the service off.
        QVERIFY(!UpdateService(config).enabled());
    }

    // Two programs on one data folder would each write whole records over
    // the other's: a second start asks the first to come forward and leaves;
    // the lock of a program that died is taken over.
    void oneProgramPerDataFolder() {
        QTemporaryDir dir;
        const QString data = dir.filePath(QStringLiteral("donnees"));
        QVERIFY(QDir().mkpath(data));
        const auto startApp = [&](QProcess& process) {
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
            env.insert(QStringLiteral("DURADOZEDI_DATA_DIR"), data);
            process.setProcessEnvironment(env);
            process.start(QStringLiteral(DURADOZEDI_APP), {});
            return process.waitForStarted(30000);
        };
        {
            SingleInstance first(data);
            QVERIFY(first.acquire());
            SingleInstance same(data + QStringLiteral("/."));
            QVERIFY(!same.acquire());
            QSignalSpy shown(&first, &SingleInstance::showRequested);
            QProcess second;
            QVERIFY(startApp(second));
            QVERIFY(shown.wait(30000));
            QVERIFY(second.waitForFinished(30000));
            QCOMPARE(second.exitStatus(), QProcess::NormalExit);
            QCOMPARE(second.exitCode(), 0);
            // It left before touching the store.
            QVERIFY(!QFile::exists(QDir(data).filePath(QStringLiteral("vuvezoduzo-db.sqlite"))));
        }
        // A program killed without a chance to clean up leaves its lock behind.
        QProcess killed;
        QVERIFY(startApp(killed));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(QDir(data).filePath(QString::fromLatin1(SingleInstance::kLockFileName))),
                                 30000);
        SingleInstance meanwhile(data);
        QVERIFY(!meanwhile.acquire());
        killed.kill();
        QVERIFY(killed.waitForFinished(30000));
        QVERIFY(QFile::exists(QDir(data).filePath(QString::fromLatin1(SingleInstance::kLockFileName))));
        SingleInstance next(data);
        QVERIFY(next.acquire());
    }

    // A crash of the program or of the command line must not leave records or
    // keys in a core file: every started program has no core file and is not
    // dumpable, the command line's other programs too (they start by exec).
    void coreDumpsAreOffInEveryStartedProgram() {
        QTemporaryDir dir;
        QVERIFY(QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                                      QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther));
        const QString data = dir.filePath(QStringLiteral("donnees"));
        QVERIFY(QDir().mkpath(data));
        QVERIFY(QFile::setPermissions(data, QFile::permissions(dir.path())));
        struct Case {
            const char* name;
            QString program;
            QStringList arguments;
            QString runs;  // the program the process runs once started
        };
        const QString bin = dir.filePath(QStringLiteral("bin"));
        QVERIFY(QDir().mkpath(bin));
        QVERIFY(QFile::setPermissions(bin, QFile::permissions(dir.path())));
        const QString cli = reachable(QStringLiteral(DURADOZEDI_CLI), bin);
        for (const char* helper : {"duradozedi-cli-vault", "duradozedi-cli-png"}) {
            reachable(QFileInfo(QStringLiteral(DURADOZEDI_CLI)).dir().filePath(QString::fromLatin1(helper)), bin);
        }
        const QString app = reachable(QStringLiteral(DURADOZEDI_APP), bin);
        const QList<Case> cases = {
            {"normalize", cli, {QStringLiteral("normalize"), QStringLiteral("-")}, QStringLiteral("duradozedi-cli")},
            {"records", cli, {QStringLiteral("records"), QStringLiteral("--data-dir"), data, QStringLiteral("--password-file"), QStringLiteral("-"), QStringLiteral("list")},
             QStringLiteral("duradozedi-cli-vault")},
            {"png", cli, {QStringLiteral("png"), QStringLiteral("-"), QStringLiteral("-o"), dir.filePath(QStringLiteral("a.png"))},
             QStringLiteral("duradozedi-cli-png")},
            {"app", app, {}, QStringLiteral("duradozedi")},
        };
        for (const Case& c : cases) {
            QProcess process;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
            env.insert(QStringLiteral("DURADOZEDI_DATA_DIR"), data);
            env.insert(QStringLiteral("HOME"), dir.path());
            env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.path());
            process.setProcessEnvironment(env);
            startAsOrdinaryUser(process, c.program, c.arguments);
            QVERIFY2(process.waitForStarted(30000), c.name);
            const qint64 pid = process.processId();
            // Until it waits on its input (or opened its window), running the program named.
            QTRY_VERIFY_WITH_TIMEOUT(
                QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget().endsWith(QLatin1Char('/') + c.runs), 30000);
            // Its main() takes the marks first thing: wait for them (a
            // program that never takes them fails here).
            const auto marked = [pid] {
                const auto marks = marksOf(pid);
                return marks && marks->coreLimits == QLatin1String("0 0") && !marks->dumpable;
            };
            QTRY_VERIFY2_WITH_TIMEOUT(marked(), c.name, 10000);
            QVERIFY2(process.state() == QProcess::Running, c.name);
            if (c.runs == QLatin1String("duradozedi")) process.kill();
            process.closeWriteChannel();
            if (!process.waitForFinished(10000)) {
                process.kill();
                process.waitForFinished(10000);
            }
        }
    }

    void selfTestExitStatuses() {
        QTemporaryDir dir;
        // Runs the real application in its own process and returns its exit status. The offscreen
        // platform removes the need for a display, and the data folder inside the temporary one
        // keeps the user's own data out of it. A process that does not start or finish within a
        // minute gives -1, which no check expects.
        const auto run = [&](const QString& resultPath) {
            QProcess process;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("VUVEZODUZO_TEST_MAJ"), resultPath);
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
            env.insert(QStringLiteral("DURADOZEDI_DATA_DIR"), dir.filePath(QStringLiteral("donnees")));
            process.setProcessEnvironment(env);
            process.start(QStringLiteral(DURADOZEDI_APP), {});
            if (!process.waitForFinished(60000)) {
                process.kill();
                return -1;
            }
            return process.exitCode();
        };
        // Status 2 stands for a result file that cannot be used, here because of its extension and
        // below because its folder is absent. Status 1 is for an error that could be written to
        // the file.
        QCOMPARE(run(dir.filePath(QStringLiteral("resultat.log"))), 2);
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("resultat.log"))));
        QCOMPARE(run(dir.filePath(QStringLiteral("absent/resultat.txt"))), 2);
        // This build has no update address or key: the check says so, status 1.
        const QString path = dir.filePath(QStringLiteral("resultat.txt"));
        QCOMPARE(run(path), 1);
        QFile result(path);
        QVERIFY(result.open(QIODevice::ReadOnly));
        const QString line = QString::fromUtf8(result.readAll());
        QVERIFY2(line.startsWith(QStringLiteral("erreur mises à jour désactivées")), qPrintable(line));
        // Ending in a newline and holding just one means that the result is a single complete
        // line.
        QVERIFY(line.endsWith(QLatin1Char('\n')) && line.count(QLatin1Char('\n')) == 1);
    }
};

// Supplies main and the application object. The moc output is included after it because the
// Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(HostTest)
#include "host_test.moc"
