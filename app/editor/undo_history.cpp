/*
 * Keeps two stacks of snapshots around a current state that the caller holds: undo and redo each
 * take that state in, push it on the opposite stack and hand back the snapshot to restore.
 */
#include "editor/undo_history.h"

namespace duradozedi::editor {

bool UndoHistory::record(Snapshot before, const std::optional<std::string>& key, std::int64_t nowMs) {
    if (key && lastKey_ && *key == *lastKey_ && nowMs - lastTime_ < kMergeWindowMs) {
        lastTime_ = nowMs;
        return false;
    }
    lastKey_ = key;
    lastTime_ = nowMs;
    past_.push_back(std::move(before));
    if (past_.size() > kLimit) past_.pop_front();
    future_.clear();
    return true;
}

std::optional<Snapshot> UndoHistory::undo(Snapshot current) {
    if (past_.empty()) return std::nullopt;
    future_.push_back(std::move(current));
    Snapshot previous = std::move(past_.back());
    past_.pop_back();
    // Forgetting the key makes the next edit open its own step; merged into an older one, it would
    // leave the redo list standing.
    lastKey_.reset();
    return previous;
}

std::optional<Snapshot> UndoHistory::redo(Snapshot current) {
    if (future_.empty()) return std::nullopt;
    past_.push_back(std::move(current));
    if (past_.size() > kLimit) past_.pop_front();
    Snapshot next = std::move(future_.back());
    future_.pop_back();
    lastKey_.reset();
    return next;
}

void UndoHistory::clear() {
    past_.clear();
    future_.clear();
    lastKey_.reset();
    lastTime_ = 0;
}

}  // namespace duradozedi::editor
