// "Exporter en image" through the dialog seam: what is proposed, what is
// written, and what the user is told when it cannot be.
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include "document/relations.h"
#include "editor/editor_document.h"
#include "editor/files/image_export.h"
#include "editor_fixture.h"
#include "i18n/language.h"
#include "i18n/translate.h"
#include "document/branches.h"
#include "notation/export_drawing.h"
#include "render/picture_writer.h"
#include "services/file_dialogs.h"
#include "storage/anonymize.h"
#include "support/iso_time.h"

using namespace duradozedi;
using namespace duradozedi::editor;
using namespace genogram;

namespace {

// Looks the text up at call time in the active language, so expectations name a translation key
// and survive a change of wording.
QString tx(const char* key) { return QString::fromStdString(i18n::translate(key)); }

// The smallest record the tests share: a patient and a father. One counter, started at the
// record's nextId, serves both addRelation and applyChange, so the ids continue from those the
// record already holds. The change is taken without testing ok().
document::GenogramDocument family() {
    auto doc = document::newRecordDocument("Léa", "Martin", "1990");
    document::IdCounter ids(doc.nextId);
    document::RelationRequest father;
    father.firstName = "Jean";
    father.gender = "homme";
    auto change = document::addRelation("pere", "patient", father, doc.nodes, doc.edges, ids);
    document::applyChange(doc, change.value(), ids);
    return doc;
}

}  // namespace

class ImageExportTest final : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    // Declared before export_, which is built on *doc_: members are destroyed in reverse order, so
    // the exporter goes first. cleanup() keeps the same order.
    std::unique_ptr<EditorDocument> doc_;
    std::unique_ptr<ImageExport> export_;
    QStringList alerts_;
    QList<FileDialogRequest> asked_;
    QString answer_;

    // Replaces the file dialog by a hook that records each request in asked_ and returns answer_.
    // The hook captures this, so cleanup() installs an empty one afterwards.
    void answerWith(const QString& path) {
        answer_ = path;
        setAnswerForTests([this](const FileDialogRequest& r) {
            asked_ << r;
            return answer_;
        });
    }

    // Runs one export and waits for its end; false when it never reached the worker.
    bool exportTo(const QString& path) {
        answerWith(path);
        // The spy is attached before the export starts, so the end of a quick one is not missed.
        QSignalSpy finished(export_.get(), &ImageExport::finished);
        export_->onExportImage();
        // Idle right after the call means the export was cancelled or refused; waiting would only
        // run into the timeout. A write that fails in the worker still ends with finished, so the
        // result is true there too.
        if (!export_->busy()) return false;
        return finished.wait(60000);
    }

    // Hidden files are listed as well, so a dot-named leftover would show up. Subfolders are not.
    QStringList filesInDir() const { return QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden); }

    // Rebuilds the expected drawing from the document without going through ImageExport. The
    // options have to match the exporter's, because the tests compare encoded bytes. It takes all
    // nodes, folded or not, and dereferences the result, so the document must not be empty.
    notation::Drawing drawingOf(storage::AnonymizeMode mode) const {
        auto view = storage::anonymize(doc_->nodes(), doc_->edges(), mode);
        notation::ExportOptions options;
        options.legende = true;
        options.evenements = doc_->eventsShown();
        if (mode != storage::AnonymizeMode::aucun) options.mention = i18n::translate("notation.mentionAnonyme");
        return notation::exportDrawing(view.nodes, view.edges, options)->drawing;
    }

    // Rounds before the callers double: a width of 100.6 becomes 101 and the picture 202 pixels
    // wide, where doubling first would give 201.
    QSize drawingSize(storage::AnonymizeMode mode) const {
        const auto d = drawingOf(mode);
        return {int(std::lround(d.width)), int(std::lround(d.height))};
    }

    // The picture of that view as the writer encodes it (the same bytes
    // every time).
    QByteArray pictureOf(storage::AnonymizeMode mode) const {
        const auto d = drawingOf(mode);
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        // writePicture returns something truthy on failure. The empty array then cannot equal a
        // real picture, so the calling comparison fails.
        if (writePicture(d, *pictureSize(d, 2), buffer)) return {};
        return buffer.data();
    }

    static QByteArray contentOf(const QString& path) {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }

private slots:
    void initTestCase() { i18n::setLanguage("fr"); }

    // Runs before each test and each data row. They all share one object and one folder, hence the
    // files and lists cleared here.
    void init() {
        for (const auto& f : filesInDir()) QFile::remove(QDir(dir_.path()).filePath(f));
        alerts_.clear();
        asked_.clear();
        doc_ = std::make_unique<EditorDocument>();
        // The document's own alerts are swallowed, so alerts_ holds only what the exporter says.
        doc_->setAlert([](const QString&) {});
        doc_->load(recordWith(family()));
        export_ = std::make_unique<ImageExport>(*doc_, nullptr);
        // Half an hour before midnight UTC: the expected names carry 2026-03-09, while a date
        // taken at UTC+1 would already read 2026-03-10.
        export_->setClock([] { return *support::parseIsoTime("2026-03-09T23:30:00.000Z"); });
        export_->setAlert([this](const QString& t) { alerts_ << t; });
    }

    // Also runs after a failed check, when a worker may still be painting. The pool is drained
    // first, then queued events are delivered while the exporter still exists, and only then are
    // the exporter and its document destroyed.
    void cleanup() {
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        export_.reset();
        doc_.reset();
        setAnswerForTests({});
    }

    // A null path stands for a dialog the user cancelled.
    void cancelWritesNothing() {
        QVERIFY(!exportTo(QString()));
        QCOMPARE(asked_.size(), 1);
        QCOMPARE(asked_[0].save, true);
        QCOMPARE(asked_[0].suggestedName, QStringLiteral("vuvezoduzo-Léa-Martin-2026-03-09.png"));
        // Named like the backup's filter, not a bare pattern.
        QCOMPARE(asked_[0].filter, tx("natif.filtre.image") + QStringLiteral(" (*.png)"));
        QCOMPARE(asked_[0].title, tx("actions.image"));
        QVERIFY(!export_->busy());
        QVERIFY(filesInDir().isEmpty());
        QVERIFY(alerts_.isEmpty());
    }

    void writesAPictureAtTwiceTheDrawingsSize() {
        const QString path = QDir(dir_.path()).filePath(QStringLiteral("famille.png"));
        QSignalSpy busy(export_.get(), &ImageExport::busyChanged);
        QVERIFY(exportTo(path));
        // Once when the work starts, once when it ends.
        QCOMPARE(busy.size(), 2);
        QVERIFY(alerts_.isEmpty());
        QCOMPARE(filesInDir(), QStringList{QStringLiteral("famille.png")});  // no temporary file left
        QImageReader reader(path);
        QCOMPARE(reader.format(), QByteArray("png"));
        QCOMPARE(reader.size(), drawingSize(storage::AnonymizeMode::aucun) * 2);
        QCOMPARE(contentOf(path), pictureOf(storage::AnonymizeMode::aucun));
        const QImage image(path);
        // qRgb is fully opaque, so a transparent background would fail here as well as a coloured
        // one.
        QCOMPARE(image.pixel(0, 0), qRgb(255, 255, 255));
        QCOMPARE(image.pixel(image.width() - 1, image.height() - 1), qRgb(255, 255, 255));
    }

    // The mode travels as an int and is cast back in the test, so the enum needs no metatype
    // declaration.
    void anonymisedViewIsNamedAnonyme_data() {
        QTest::addColumn<int>("mode");
        QTest::newRow("codes") << int(storage::AnonymizeMode::codes);
        QTest::newRow("initiales") << int(storage::AnonymizeMode::initiales);
    }
    void anonymisedViewIsNamedAnonyme() {
        QFETCH(int, mode);
        const auto m = storage::AnonymizeMode(mode);
        doc_->setAnonymisation(m);
        const QString path = QDir(dir_.path()).filePath(QStringLiteral("anonyme.png"));
        QVERIFY(exportTo(path));
        QCOMPARE(asked_[0].suggestedName, QStringLiteral("vuvezoduzo-anonyme-2026-03-09.png"));
        // The mention makes the picture taller than the named one.
        const QSize anonymous = drawingSize(m);
        QVERIFY(anonymous.height() > drawingSize(storage::AnonymizeMode::aucun).height());
        QCOMPARE(QImageReader(path).size(), anonymous * 2);
        // Painted from the anonymised view, not from the names.
        const QByteArray written = contentOf(path);
        QCOMPARE(written, pictureOf(m));
    }

    // A folded branch leaves the picture as it leaves the canvas.
    void aFoldedBranchIsLeftOutOfThePicture() {
        auto doc = family();
        document::IdCounter ids(doc.nextId);
        document::RelationRequest partner;
        partner.firstName = "Sam";
        partner.gender = "homme";
        auto change = document::addRelation("conjoint", "patient", partner, doc.nodes, doc.edges, ids);
        QVERIFY(change.ok());
        document::applyChange(doc, change.value(), ids);
        std::string sam;
        // addRelation chose the id, so Sam is found again by first name.
        for (const auto& n : doc.nodes) {
            if (n->person() && n->person()->metadata.identity.firstName == "Sam") sam = n->id();
        }
        // The parents hang from Sam, not from the patient, which gives the partner a branch of his
        // own to fold.
        for (const char* kind : {"pere", "mere"}) {
            document::RelationRequest parent;
            parent.firstName = kind;
            auto added = document::addRelation(kind, sam, parent, doc.nodes, doc.edges, ids);
            QVERIFY(added.ok());
            document::applyChange(doc, added.value(), ids);
        }
        doc_->load(recordWith(doc));
        const auto branches = document::computeBranches(doc_->nodes(), doc_->edges());
        QVERIFY(document::findBranch(branches, sam) != nullptr);
        // Taken before the fold, for the last check of this test.
        const QByteArray whole = pictureOf(storage::AnonymizeMode::aucun);
        doc_->toggleBranch(sam);
        const auto shown = doc_->drawing();
        // Makes sure the fold really hides somebody before the pictures are compared.
        QVERIFY(shown.nodes.size() < doc_->nodes().size());
        notation::ExportOptions options;
        options.legende = true;
        options.evenements = doc_->eventsShown();
        // drawingOf() cannot serve here, since it starts from all nodes; this one starts from
        // those still shown.
        const auto folded = notation::exportDrawing(shown.nodes, shown.edges, options)->drawing;
        QBuffer expected;
        expected.open(QIODevice::WriteOnly);
        QVERIFY(!writePicture(folded, *pictureSize(folded, 2), expected));
        const QString path = QDir(dir_.path()).filePath(QStringLiteral("replie.png"));
        QVERIFY(exportTo(path));
        QCOMPARE(contentOf(path), expected.data());
        // If both pictures were equal, the comparison above would pass even for an export that
        // ignores folding.
        QVERIFY(contentOf(path) != whole);
    }

    // Neither case is repaired on the way: the .jpg name is not turned into a .png, and the absent
    // folder is expected to end in the alert.
    void failedWriteIsReported_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("not a picture extension") << QStringLiteral("famille.jpg");
        QTest::newRow("missing folder") << QStringLiteral("absent/famille.png");
    }
    void failedWriteIsReported() {
        QFETCH(QString, name);
        QVERIFY(exportTo(QDir(dir_.path()).filePath(name)));
        QCOMPARE(alerts_, QStringList{tx("canevas.err.enregistrement")});
        QVERIFY(filesInDir().isEmpty());
    }

    // The answer is a valid path, so the empty asked_ shows that the refusal comes before the
    // dialog. The alert differs from that of a failed write.
    void illegibleDrawingIsRefusedBeforeAnyDialog() {
        auto doc = family();
        document::PersonNode far = *doc.nodes.front()->person();
        // The copy gets its own id and is no longer the patient, so distance is the only odd thing
        // about the record.
        far.id = "node-99";
        far.metadata.isPatient = false;
        far.position.x = 1e9;
        doc.nodes.push_back(document::makeNode(far));
        doc_->load(recordWith(doc));
        QVERIFY(!exportTo(QDir(dir_.path()).filePath(QStringLiteral("loin.png"))));
        QVERIFY(asked_.isEmpty());
        QCOMPARE(alerts_, QStringList{tx("canevas.err.image")});
        QVERIFY(filesInDir().isEmpty());
    }

    // Skipped when load() itself adds a person, because the drawing is then not empty.
    void emptyDrawingDoesNothing() {
        document::GenogramDocument empty;
        doc_->load(recordWith(empty));
        if (!doc_->nodes().empty()) QSKIP("a loaded record always holds its index person");
        QVERIFY(!exportTo(QDir(dir_.path()).filePath(QStringLiteral("vide.png"))));
        QVERIFY(asked_.isEmpty());
        QVERIFY(alerts_.isEmpty());
    }

    void secondRequestWhileBusyIsIgnored() {
        answerWith(QDir(dir_.path()).filePath(QStringLiteral("famille.png")));
        QSignalSpy finished(export_.get(), &ImageExport::finished);
        export_->onExportImage();
        QVERIFY(export_->busy());
        // No event loop runs between the two calls, so the second one meets an export still in
        // progress; the single recorded request shows it stopped before the dialog.
        export_->onExportImage();
        QCOMPARE(asked_.size(), 1);
        QVERIFY(finished.wait(60000));
        QCOMPARE(finished.size(), 1);
    }

    void editorClosedDuringTheWork() {
        const QString path = QDir(dir_.path()).filePath(QStringLiteral("famille.png"));
        answerWith(path);
        export_->onExportImage();
        QVERIFY(export_->busy());
        // The picture is still expected on disk, but no alert: processEvents() below gives any
        // late notification its chance to arrive after the exporter is gone.
        export_.reset();  // the editor goes away while the worker paints
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        QVERIFY(QFileInfo::exists(path));
        QVERIFY(alerts_.isEmpty());
    }
};

// The application object comes first: the spies' wait() and processEvents() depend on its event
// loop, and painting text needs its fonts.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ImageExportTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "image_export_test.moc"
