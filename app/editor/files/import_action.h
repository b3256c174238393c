#pragma once
// Importing a backup file into the open record: the file is read, opened and
// checked off the GUI thread; the questions it raises and the replacement of
// the open genogram are asked over the window; the genogram is then replaced
// in one undo step. Nothing changes on any refusal or "no".
#include <QObject>
#include <QPointer>
#include <QString>

class QWidget;

namespace duradozedi {

class StorageService;

namespace editor {

class EditorDocument;

class ImportAction final : public QObject {
    Q_OBJECT
public:
    // Questions and alerts open over `host`'s window; the action lives as long as `host`.
    ImportAction(EditorDocument& document, StorageService& storage, QWidget* host);
    ~ImportAction() override;

    // An import is under way (from the file's choice to its end): another one waits for it.
    bool busy() const { return busy_; }

public slots:
    // Asks for the file (JSON backups), then imports it.
    void onImport();
    // Imports the file at `path`.
    void onImportFile(const QString& path);

signals:
    void busyChanged(bool busy);
    // The import ended: `imported` when the genogram was replaced (false on a
    // refusal, a "no" or a cancelled prompt).
    void finished(bool imported);

private:
    void setBusy(bool busy);
    void setWaiting(bool waiting);
    void end(bool imported);

    QPointer<EditorDocument> document_;
    StorageService& storage_;
    QPointer<QWidget> host_;
    bool busy_ = false;
    bool waiting_ = false;  // the wait cursor is shown
};

}  // namespace editor
}  // namespace duradozedi
