#pragma once
// The program's two file commands and the rule behind every file it writes:
// only text files with the extensions txt, svg, csv and json (and, for the
// pictures and printed sheets, png and pdf through the binary twin). Files
// are written whole through a temporary file and a rename, so a crash or a
// full disk never leaves half a backup behind.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QIODevice;

namespace duradozedi {

inline const QString kRefusedExtension =
    QStringLiteral("chemin refusé : extension non autorisée à l'écriture");

inline const QStringList kTextExtensions = {QStringLiteral("txt"), QStringLiteral("svg"), QStringLiteral("csv"),
                                            QStringLiteral("json")};
inline const QStringList kBinaryExtensions = {QStringLiteral("png"), QStringLiteral("pdf")};

// Writes a file's content to the device it is given; nothing on success,
// else the error text.
using FileWriter = std::function<std::optional<QString>(QIODevice&)>;

// The extension of the path's last part (after its last dot; none when the
// name has no dot or starts with its only dot), lower-cased, is one of
// `allowed`. A path holding a NUL is refused, and so is a symbolic link whose
// chain (followed to its end, which may not exist yet) ends on a name that
// fails the same check, loops, or is longer than the system follows.
bool cheminAutorise(const QString& path, const QStringList& allowed = kTextExtensions);
// True when the file system can read the path's metadata; never fails.
bool cheminExiste(const QString& path);
// Nothing on success, else the error text. The path is checked again when
// it is written, and the end of its link chain is what is written.
[[nodiscard]] std::optional<QString> ecrireFichierTexte(const QString& path, const QString& contenu);
// The same for the PNG picture and the PDF sheet.
[[nodiscard]] std::optional<QString> ecrireFichierBinaire(const QString& path, const QByteArray& data);
// The same rule for a picture too large to hold whole: `write` streams it
// into the temporary file beside the target, which replaces the target only
// once `write` succeeded. Callable from any thread.
[[nodiscard]] std::optional<QString> ecrireFichierBinaireEnFlux(const QString& path, const FileWriter& write);

}  // namespace duradozedi
