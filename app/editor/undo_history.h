#pragma once
// The editor's undo history: whole-document snapshots that share every node
// and link they did not change, so a hundred steps of a large record cost
// little more than the elements that really changed.
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "document/document.h"

namespace duradozedi::editor {

struct Snapshot {
    std::vector<genogram::document::NodePtr> nodes;
    std::vector<genogram::document::LinkPtr> edges;
    std::int64_t nextId = 2;
    // Shared between the steps that did not change it (a large record's order
    // holds thousands of ids).
    std::shared_ptr<const std::optional<std::vector<genogram::document::RowOrder>>> ordre;
};

class UndoHistory {
public:
    static constexpr std::size_t kLimit = 100;
    static constexpr std::int64_t kMergeWindowMs = 800;

    // Called before a change with the state as it was. An edit of the same
    // key within the merge window of the previous one joins its step (and
    // keeps the window open); anything else starts a new step and empties the
    // redo list. Returns whether a new step was taken.
    bool record(Snapshot before, const std::optional<std::string>& key, std::int64_t nowMs);

    // The state to restore, given the current one; nothing when there is no
    // step to go back (or forward) to.
    std::optional<Snapshot> undo(Snapshot current);
    std::optional<Snapshot> redo(Snapshot current);

    bool canUndo() const { return !past_.empty(); }
    bool canRedo() const { return !future_.empty(); }
    std::size_t undoCount() const { return past_.size(); }
    std::size_t redoCount() const { return future_.size(); }
    void clear();

private:
    std::deque<Snapshot> past_;
    std::vector<Snapshot> future_;
    std::optional<std::string> lastKey_;
    std::int64_t lastTime_ = 0;
};

}  // namespace duradozedi::editor
