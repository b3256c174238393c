#pragma once
// The open record's actions on the record as a whole that leave the editor:
// the backup export, the duplicate into a new record, and the half-sibling
// connectors with the safety copy they take first. Every backup file goes
// through one routine (sealed while the vault is open, the native save
// dialog, the checked write); sealing runs on the storage thread, where the
// vault's key lives, and the write on a worker, so the window never waits.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace duradozedi {
class StorageService;
}

namespace duradozedi::editor {

class DuplicateDialog;
class EditorDocument;
class RecordSaver;

class FileActions final : public QObject {
    Q_OBJECT
public:
    using Clock = std::function<std::int64_t()>;
    // Builds the plain text of a backup; runs on the storage thread, so it
    // captures values only.
    using TextMaker = std::function<std::string()>;

    // `host` is the editor: dialogs and alerts open over its window.
    // `openRecord` opens another record in its place.
    FileActions(EditorDocument& document, RecordSaver& saver, StorageService& storage, QWidget* host,
                std::function<void(const QString& id)> openRecord, QObject* parent = nullptr);
    // The duplicate dialog lives over the window: it goes with the editor.
    ~FileActions() override;

    void setClock(Clock clock) { clock_ = std::move(clock); }

    // Saves a backup text under `suggestedName`: sealed while the vault is
    // open (refused while it is locked), then the save dialog, then the
    // write. `done` hears whether the file was written: false when the
    // dialog was cancelled, the export refused or the write failed (the
    // refusal and the failure are told here). Nothing is called once the
    // editor is gone.
    void saveTextFile(TextMaker makeText, const QString& suggestedName, const QString& dialogTitle,
                      std::function<void(bool written)> done);

    // The duplicate dialog while it is open.
    DuplicateDialog* duplicateDialog() const;
    bool exporting() const { return exporting_; }
    bool linkingSiblings() const { return linkingSiblings_; }

public slots:
    void onExport();
    void onDupliquer();
    void onLinkSiblings();

signals:
    void exportFinished(bool written);
    // The half-sibling action has ended, whatever it did.
    void siblingsFinished();
    void duplicated(const QString& id);

private:
    std::int64_t now() const;
    void alert(const QString& text) const;
    void written(const std::optional<QString>& error, const std::function<void(bool)>& done);
    void duplicate(const QString& firstName, const QString& lastName, const QString& birthDate);
    // Connects what needs connecting in the document as it is now.
    void finishSiblings(bool copyWritten);

    EditorDocument& document_;
    RecordSaver& saver_;
    StorageService& storage_;
    QPointer<QWidget> host_;
    std::function<void(const QString&)> openRecord_;
    Clock clock_;
    QPointer<DuplicateDialog> dialog_;
    bool exporting_ = false;
    bool linkingSiblings_ = false;
};

}  // namespace duradozedi::editor
