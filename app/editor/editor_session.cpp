#include "editor/editor_session.h"

#include <QDebug>
#include <QThreadPool>

#include <optional>
#include <string>
#include <utility>

#include "editor/editor_document.h"
#include "notation/layout_search.h"
#include "services/journal.h"
#include "services/storage_service.h"
#include "ui/ui.h"

namespace duradozedi::editor {

namespace {

struct SaveOutcome {
    bool skipped = false;
    std::optional<std::string> error;
};

}  // namespace

RecordSaver::RecordSaver(EditorDocument& document, StorageService& storage, QObject* parent)
    : QObject(parent), document_(document), storage_(storage) {
    connect(&document_, &EditorDocument::documentChanged, this, [this](bool) { save(); });
}

void RecordSaver::save() {
    if (!document_.loaded()) return;
    // The record is copied on this thread (the lists share their elements);
    // serialising and sealing happen on the storage thread.
    auto record = std::make_shared<genogram::storage::PatientRecord>(document_.recordToSave());
    const std::uint64_t sequence = ++*latest_;
    ++inFlight_;
    storage_.submit<SaveOutcome>(
        [record, sequence, latest = latest_, skipped = skipped_](StorageContext& c) {
            SaveOutcome out;
            if (sequence < latest->load()) {
                ++*skipped;
                out.skipped = true;
                return out;
            }
            if (c.store == nullptr) {
                out.error = c.openError.toStdString();
                return out;
            }
            auto saved = c.store->saveRecord(*record);
            if (!saved.ok()) {
                const auto& f = saved.failure();
                std::string message = f.key;
                for (const auto& [k, v] : f.params) {
                    if (k == "detail") message = message.empty() ? v : message + ": " + v;
                }
                out.error = message.empty() ? std::string("échec") : message;
            }
            return out;
        },
        this, [this](SaveOutcome outcome) {
            --inFlight_;
            if (!outcome.skipped) ++written_;
            if (outcome.error) {
                qWarning().noquote() << "Enregistrement du dossier impossible :" << qs(*outcome.error);
                journal::report(QStringLiteral("erreur"), QStringLiteral("enregistrement-dossier: ") + qs(*outcome.error));
                document_.setSaveFailing();
            }
            if (inFlight_ == 0) emit settled();
        });
}

// --- Layout pass -------------------------------------------------------------------------------

namespace {

struct LayoutOutput {
    std::vector<genogram::document::NodePtr> places;
    std::vector<genogram::document::RowOrder> ordre;
    std::optional<QString> error;
};

}  // namespace

LayoutPass::LayoutPass(EditorDocument& document, QObject* parent) : QObject(parent), document_(document) {
    connect(&document_, &EditorDocument::documentChanged, this, [this](bool structural) {
        if (structural) request();
    });
}

LayoutPass::~LayoutPass() { alive_->store(false); }

void LayoutPass::request() {
    if (!document_.loaded()) return;
    if (running_) {
        again_ = true;
        return;
    }
    start();
}

void LayoutPass::reorganize() {
    if (!document_.loaded()) return;
    reorganize_ = true;
    request();
}

void LayoutPass::start() {
    running_ = true;
    again_ = false;
    const bool reorganizing = std::exchange(reorganize_, false);
    ++runs_;
    const auto key = document_.currentStructureKey();
    auto nodes = document_.nodes();
    auto edges = document_.edges();
    auto ordre = document_.ordre();
    QPointer<LayoutPass> self(this);
    auto alive = alive_;
    QThreadPool::globalInstance()->start([self, alive, key, reorganizing, nodes = std::move(nodes), edges = std::move(edges),
                                          ordre = std::move(ordre)] {
        auto out = std::make_shared<LayoutOutput>();
        try {
            auto laid = genogram::notation::layoutDiagram(nodes, edges, ordre);
            out->places = std::move(laid.places);
            out->ordre = std::move(laid.ordre);
        } catch (const std::exception& e) {
            out->error = journal::describeException(e);
        }
        if (!alive->load()) return;
        QMetaObject::invokeMethod(
            qApp,
            [self, key, reorganizing, out] {
                if (self) self->finished(key, reorganizing, out);
            },
            Qt::QueuedConnection);
    });
}

void LayoutPass::finished(const std::string& key, bool reorganizing, std::shared_ptr<void> result) {
    running_ = false;
    auto out = std::static_pointer_cast<LayoutOutput>(result);
    if (out->error) {
        qWarning().noquote() << "Disposition automatique impossible :" << *out->error;
        journal::report(QStringLiteral("rendu"), QStringLiteral("disposition: ") + *out->error);
    } else if (reorganizing ? !document_.applyReorganize(key, out->places, out->ordre)
                            : !document_.applyLayout(key, out->places, out->ordre)) {
        // The structure changed meanwhile: lay the new one out (still as asked).
        again_ = true;
        reorganize_ = reorganize_ || reorganizing;
    }
    if (again_) {
        start();
        return;
    }
    emit settled();
}

}  // namespace duradozedi::editor
