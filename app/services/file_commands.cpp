#include "services/file_commands.h"

#include <QFileInfo>
#include <QSaveFile>

#include <sys/stat.h>

namespace duradozedi {

namespace {

bool extensionAllowed(const QString& path, const QStringList& allowed) {
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    const QString name = path.mid(slash + 1);
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0) return false;  // no dot, or a name that starts with its only dot
    QString extension = name.mid(dot + 1);
    if (extension.isEmpty()) return false;
    for (QChar& c : extension) {
        if (c.unicode() >= 'A' && c.unicode() <= 'Z') c = QChar(c.unicode() + 32);
    }
    return allowed.contains(extension);
}

// The file a path writes to: every link of a chain followed, hop by hop (a
// target that does not exist yet counts, unlike a canonical path); none for a
// loop or a chain longer than the system itself follows.
std::optional<QString> finalTarget(const QString& path) {
    QString current = QFileInfo(path).absoluteFilePath();
    for (int hop = 0; hop < 40; ++hop) {
        const QFileInfo info(current);
        if (!info.isSymLink()) return current;
        const QString next = info.symLinkTarget();  // absolute, relative links resolved
        if (next.isEmpty()) return std::nullopt;
        current = next;
    }
    return std::nullopt;
}

// Checks the path and every hop's end again, then writes to the end of the
// chain as it is now: a link changed since an earlier check is seen here.
std::optional<QString> writeChecked(const QString& path, const QStringList& allowed, const FileWriter& write);

// Beside the target, then renamed over it once everything is written: the
// previous file stays whole until then.
std::optional<QString> writeThroughSaveFile(const QString& path, const FileWriter& write) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return file.errorString();
    if (auto error = write(file)) {
        file.cancelWriting();
        return error;
    }
    if (!file.commit()) return file.errorString();
    return std::nullopt;
}

FileWriter bytesWriter(const QByteArray& bytes) {
    return [&bytes](QIODevice& device) -> std::optional<QString> {
        if (device.write(bytes) != bytes.size()) return device.errorString();
        return std::nullopt;
    };
}

}  // namespace

bool cheminAutorise(const QString& path, const QStringList& allowed) {
    if (path.contains(QChar(0))) return false;
    if (!extensionAllowed(path, allowed)) return false;
    // What is written is the end of the link chain: its name must pass too.
    const auto target = finalTarget(path);
    return target && extensionAllowed(*target, allowed);
}

bool cheminExiste(const QString& path) {
    if (path.isEmpty() || path.contains(QChar(0))) return false;
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0;
}

namespace {

std::optional<QString> writeChecked(const QString& path, const QStringList& allowed, const FileWriter& write) {
    if (!cheminAutorise(path, allowed)) return kRefusedExtension;
    const auto target = finalTarget(path);
    if (!target) return kRefusedExtension;
    return writeThroughSaveFile(*target, write);
}

}  // namespace

std::optional<QString> ecrireFichierTexte(const QString& path, const QString& contenu) {
    const QByteArray bytes = contenu.toUtf8();
    return writeChecked(path, kTextExtensions, bytesWriter(bytes));
}

std::optional<QString> ecrireFichierBinaire(const QString& path, const QByteArray& data) {
    return writeChecked(path, kBinaryExtensions, bytesWriter(data));
}

std::optional<QString> ecrireFichierBinaireEnFlux(const QString& path, const FileWriter& write) {
    return writeChecked(path, kBinaryExtensions, write);
}

}  // namespace duradozedi
