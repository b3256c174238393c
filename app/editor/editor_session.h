#pragma once
// What keeps an open record in step with the disk and the automatic layout:
// every change of the document is written through the storage thread, and
// every change of its structure is laid out again on a worker thread, so the
// window never waits for either.
#include <QObject>
#include <QPointer>

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace duradozedi {
class StorageService;
}

namespace duradozedi::editor {

class EditorDocument;

// Writes the record after every change of its nodes or links. A write still
// waiting behind a newer one of the same record is skipped: the newer one
// carries everything it would have written.
class RecordSaver final : public QObject {
    Q_OBJECT
public:
    RecordSaver(EditorDocument& document, StorageService& storage, QObject* parent = nullptr);
    // Writes the current state now (after loading, and on every change).
    void save();
    int written() const { return written_; }
    int skipped() const { return skipped_->load(); }
    bool pending() const { return inFlight_ > 0; }
    // The record changed (or was deleted) in the store since it was read:
    // nothing more is written until the user chose between keeping this
    // version as a new record and reloading the stored one.
    bool conflicted() const { return conflicted_; }

signals:
    void settled();  // no write is waiting any more

private:
    void askAboutConflict(const std::string& key);
    void keepAsNewRecord();
    void reload();

    EditorDocument& document_;
    StorageService& storage_;
    // The revision the store gave the last write, kept on the storage thread.
    struct Revision {
        std::string id;
        std::optional<std::int64_t> loaded;   // the revision the record was read at
        std::optional<std::int64_t> current;  // after this editor's last write
    };
    std::shared_ptr<Revision> revision_ = std::make_shared<Revision>();
    bool conflicted_ = false;
    std::shared_ptr<std::atomic<std::uint64_t>> latest_ = std::make_shared<std::atomic<std::uint64_t>>(0);
    std::shared_ptr<std::atomic<int>> skipped_ = std::make_shared<std::atomic<int>>(0);
    int inFlight_ = 0;
    int written_ = 0;
};

// Runs the automatic layout whenever the structure changes. The run works on
// a snapshot; its result is applied only when the structure is still the one
// it laid out, else it runs again on the new one.
class LayoutPass final : public QObject {
    Q_OBJECT
public:
    explicit LayoutPass(EditorDocument& document, QObject* parent = nullptr);
    ~LayoutPass() override;
    void request();
    // Lays the diagram out again from the stored order and takes every
    // position it returns as one undo step ("Réorganiser le schéma").
    void reorganize();
    bool running() const { return running_; }
    int runs() const { return runs_; }

signals:
    void settled();  // the last run's result is applied and none is waiting

private:
    void start();
    void finished(const std::string& key, bool reorganizing, std::shared_ptr<void> result);

    EditorDocument& document_;
    bool running_ = false;
    bool again_ = false;
    bool reorganize_ = false;  // the next run is a reorganisation
    int runs_ = 0;
    std::shared_ptr<std::atomic<bool>> alive_ = std::make_shared<std::atomic<bool>>(true);
};

}  // namespace duradozedi::editor
