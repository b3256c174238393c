/*
 * Turns the open document's current view into a PNG file in two stages. The GUI thread builds the
 * drawing, adds a heading when a year is chosen, checks that it can be painted and asks for the
 * path; a pool thread then paints and writes it. The result returns to the GUI thread by a queued
 * call, where done ends the busy state, tells of a failure and emits finished. Stopping before the
 * worker starts, as on a cancelled dialog, emits no signal.
 */
#include "editor/files/image_export.h"

#include <QCoreApplication>
#include <QDebug>
#include <QThreadPool>

#include <algorithm>

#include "editor/editor_document.h"
#include "i18n/translate.h"
#include "notation/export_drawing.h"
#include "notation/family_at_date.h"
#include "notation/picture_name.h"
#include "render/picture_writer.h"
#include "services/file_commands.h"
#include "services/file_dialogs.h"
#include "services/journal.h"
#include "storage/anonymize.h"
#include "support/iso_time.h"
#include "support/utf16.h"
#include "ui/ui.h"

namespace duradozedi::editor {

namespace {

QString text(const char* key) { return QString::fromStdString(genogram::i18n::translate(key)); }

// The family at a year says so at the top of the picture, with how many
// persons it keeps without a birth date (the sheet's heading and note).
void addYearHeading(genogram::notation::Drawing& d, const genogram::notation::FamilyAtDate& at) {
    namespace nt = genogram::notation;
    std::vector<std::pair<std::string, nt::Style>> lines;
    nt::Style title;
    title.fill = "#1f2937";
    title.fontSize = 18;
    title.fontWeight = 700;
    lines.emplace_back(nt::familyAtHeading(at.when), title);
    if (const std::string note = nt::undatedPersonsNote(at); !note.empty()) {
        nt::Style small = title;
        small.fontSize = 12;
        small.fontWeight = 400;
        small.fill = "#64748b";
        lines.emplace_back(note, small);
    }
    // Each line takes its font size plus 8, and 20 more are added to the block. A title alone
    // gives room 26: the top moves up by 46 and the baseline sits 14 above the old top. With the
    // note room is 46, the top moves up by 66, and the last baseline is again 14 above the old
    // top.
    double room = 0;
    for (const auto& [t, style] : lines) room += style.fontSize + 8;
    const double top = d.top - room - 20;
    double y = top + 14;
    double widest = 0;
    for (auto& [t, style] : lines) {
        y += style.fontSize;
        // The text width is an estimate, 0.6 of the font size per UTF-16 unit: 40 units at 18 give
        // 432, so the picture becomes at least 480 wide with 24 on both sides.
        widest = std::max(widest, static_cast<double>(genogram::support::utf16Length(t)) * style.fontSize * 0.6);
        d.content.push_back(nt::text(d.left + 24, y, t, style));
        y += 8;
    }
    // Height must grow before top is overwritten, since the old top gives the added amount; the
    // bottom edge stays where it was.
    d.height += d.top - top;
    d.top = top;
    d.width = std::max(d.width, widest + 48);
}

}  // namespace

struct ImageExport::Outcome {
    std::optional<QString> error;
    bool painting = false;  // the picture could not be painted (else the file could not be written)
};

ImageExport::ImageExport(EditorDocument& document, QWidget* dialogs, QObject* parent)
    : QObject(parent), document_(document), dialogs_(dialogs) {}

void ImageExport::alert(const QString& message) const {
    if (alert_) {
        alert_(message);
    } else if (dialogs_) {
        showAlert(dialogs_->window(), message);
    }
}

void ImageExport::setBusy(bool busy) {
    busy_ = busy;
    if (dialogs_) {
        if (busy) {
            dialogs_->setCursor(Qt::BusyCursor);
        } else {
            dialogs_->unsetCursor();
        }
    }
    emit busyChanged(busy);
}

void ImageExport::onExportImage() {
    if (busy_ || !document_.loaded()) return;
    // The clean drawing: as shown (the anonymised view when a mode is chosen,
    // folded branches left out), never the analysis' dimming.
    const auto mode = document_.anonymisation();
    const bool anonymised = mode == genogram::storage::AnonymizeMode::initiales ||
                            mode == genogram::storage::AnonymizeMode::codes;
    const auto view = document_.drawing();
    if (view.nodes.empty()) return;
    genogram::notation::ExportOptions options;
    options.legende = true;
    options.evenements = document_.eventsShown();
    if (anonymised) options.mention = genogram::i18n::translate("notation.mentionAnonyme");
    const auto* atYear = document_.familyAtYear();
    // The year goes into the options before the drawing is built. Its heading comes after, as it
    // needs the finished bounds, but before pictureSize, so that the size includes it.
    if (atYear != nullptr) genogram::notation::applyFamilyAtDate(options, *atYear);
    auto drawing = genogram::notation::exportDrawing(view.nodes, view.edges, options);
    if (!drawing) return;
    if (atYear != nullptr) addYearHeading(drawing->drawing, *atYear);
    const auto size = pictureSize(drawing->drawing, 2);
    if (!size || !genogram::notation::writableDrawing(drawing->drawing)) {
        qWarning().noquote() << "Génération de l'image impossible :"
                             << QStringLiteral("dessin de %1 × %2 unités illisible à la taille permise")
                                    .arg(drawing->width)
                                    .arg(drawing->height);
        alert(text("canevas.err.image"));
        return;
    }
    const std::int64_t now = clock_ ? clock_() : genogram::support::nowMillis();
    const QString name = QString::fromStdString(genogram::notation::pictureFileName(document_.nodes(), anonymised, now));
    QPointer<ImageExport> self(this);
    const QString path = askSavePath(dialogs_, text("actions.image"), name,
                                     text("natif.filtre.image") + QStringLiteral(" (*.png)"));
    if (!self || path.isEmpty()) return;

    setBusy(true);
    // The worker paints from its own captured values and passes self along without dereferencing
    // it.
    QThreadPool::globalInstance()->start(
        [self, path, size = *size, picture = std::move(drawing->drawing)] {
            auto outcome = std::make_shared<Outcome>();
            // An exception caught here becomes a painting failure, so done still runs and the busy
            // state ends.
            try {
                outcome->error = ecrireFichierBinaireEnFlux(path, [&](QIODevice& device) -> std::optional<QString> {
                    const auto failure = writePicture(picture, size, device);
                    if (!failure) return std::nullopt;
                    outcome->painting = !failure->writing;
                    return failure->text;
                });
            } catch (const std::exception& e) {
                outcome->error = journal::describeException(e);
                outcome->painting = true;
            }
            // Posting to qApp runs this on the GUI thread, where testing self and calling done
            // cannot race with the editor's destruction.
            QMetaObject::invokeMethod(
                qApp,
                [self, outcome] {
                    // The editor may have been closed (or locked) meanwhile.
                    if (self) self->done(*outcome);
                },
                Qt::QueuedConnection);
        });
}

void ImageExport::done(const Outcome& outcome) {
    // Busy ends first, so the alert opens with the normal cursor and a listener of finished can
    // start another export.
    setBusy(false);
    if (outcome.error) {
        if (outcome.painting) {
            qWarning().noquote() << "Génération de l'image impossible :" << *outcome.error;
            journal::report(QStringLiteral("image"), *outcome.error);
            alert(text("canevas.err.image"));
        } else {
            qWarning().noquote() << "Enregistrement de l'image impossible :" << *outcome.error;
            alert(text("canevas.err.enregistrement"));
        }
    }
    emit finished(!outcome.error);
}

}  // namespace duradozedi::editor
