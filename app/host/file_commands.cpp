/*
 * Writes text or bytes to a path whose extension is on an allowed list, and tells whether a path
 * exists. Both writers check the path before opening anything, and return nothing on success or a
 * message on refusal or failure.
 */
#include "host/file_commands.h"

#include <QFileInfo>
#include <QSaveFile>

#include <sys/stat.h>

namespace duradozedi {

namespace {

// The list must hold lower-case extensions without the dot, as only the path's side is lowered:
// "a/plan.PDF" gives "pdf", "x.tar.gz" gives "gz", and ".pdf" is refused.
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

// QSaveFile writes to a temporary file and puts it in place on commit, so a failed write leaves an
// earlier file as it was.
std::optional<QString> writeWhole(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return file.errorString();
    if (file.write(bytes) != bytes.size()) {
        const QString error = file.errorString();
        file.cancelWriting();
        return error;
    }
    if (!file.commit()) return file.errorString();
    return std::nullopt;
}

}  // namespace

bool cheminAutorise(const QString& path, const QStringList& allowed) {
    if (path.contains(QChar(0))) return false;
    if (!extensionAllowed(path, allowed)) return false;
    // What is written is the link's target: its name must pass too.
    const QFileInfo info(path);
    if (info.isSymLink()) {
        QString target = info.canonicalFilePath();  // through every link of a chain
        // The canonical path is empty when the target does not exist yet; the link's own target is
        // then checked instead.
        if (target.isEmpty()) target = info.symLinkTarget();
        if (target.isEmpty() || !extensionAllowed(target, allowed)) return false;
    }
    return true;
}

bool cheminExiste(const QString& path) {
    if (path.isEmpty() || path.contains(QChar(0))) return false;
    struct stat st {};
    // stat follows links, so a link to a missing file counts as not existing.
    return ::stat(QFile::encodeName(path).constData(), &st) == 0;
}

std::optional<QString> ecrireFichierTexte(const QString& path, const QString& contenu) {
    if (!cheminAutorise(path)) return kRefusedExtension;
    return writeWhole(path, contenu.toUtf8());
}

std::optional<QString> ecrireFichierBinaire(const QString& path, const QByteArray& data) {
    if (!cheminAutorise(path, {QStringLiteral("png"), QStringLiteral("pdf")})) return kRefusedExtension;
    return writeWhole(path, data);
}

}  // namespace duradozedi
