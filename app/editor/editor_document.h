#pragma once
// The open record as the editor holds it: the document, the selection, the
// linking mode and the undo history, with every operation the canvas, the
// halo and the cards call. Views observe it through its signals and never
// change the document themselves.
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include "document/branches.h"
#include "document/relations.h"
#include "notation/family_at_date.h"
#include "editor/undo_history.h"
#include "storage/anonymize.h"
#include "storage/patient_record.h"

namespace duradozedi::editor {

// What the halo hands to the linking mode.
struct LinkingRequest {
    bool couple = false;            // a couple request ("union")
    std::string value{};            // the quality or abuse type otherwise
    std::string label{};            // shown in the banner
    bool directional = false;       // an abuse type
    std::string direction{};        // aToB, bToA or mutuelle: the start person's role
    bool operator==(const LinkingRequest&) const = default;
};

// The text of a rule's refusal in the current language.
QString failureText(const genogram::Failure& failure);

// The structure the automatic layout depends on: partner and descent links
// (id and structural type, in link order) and the number of nodes.
std::string structureKey(const std::vector<genogram::document::NodePtr>& nodes,
                         const std::vector<genogram::document::LinkPtr>& links);

class EditorDocument final : public QObject {
    Q_OBJECT
public:
    using Clock = std::function<std::int64_t()>;
    // Shows a message; by default a message box over the active window.
    using Alert = std::function<void(const QString&)>;
    // Asks a yes/no question; the answer may come later.
    using Confirm = std::function<void(const QString&, std::function<void(bool)>)>;

    explicit EditorDocument(QObject* parent = nullptr);

    void setClock(Clock clock) { clock_ = std::move(clock); }
    void setAlert(Alert alert) { alert_ = std::move(alert); }
    void setConfirm(Confirm confirm) { confirm_ = std::move(confirm); }

    // --- Loading -------------------------------------------------------------------
    void load(genogram::storage::PatientRecord record);
    bool loaded() const { return loaded_; }
    const genogram::storage::PatientRecord& record() const { return record_; }
    // The record as it is to be written: its own fields, the index person's
    // names, and the document.
    genogram::storage::PatientRecord recordToSave() const;

    // --- The document --------------------------------------------------------------
    const std::vector<genogram::document::NodePtr>& nodes() const { return doc_.nodes; }
    const std::vector<genogram::document::LinkPtr>& edges() const { return doc_.edges; }
    std::int64_t nextId() const { return doc_.nextId; }
    const std::optional<std::vector<genogram::document::RowOrder>>& ordre() const { return doc_.ordreDisposition; }
    const genogram::document::GenogramDocument& document() const { return doc_; }
    Snapshot snapshot() const;
    const genogram::document::PersonNode* person(const std::string& id) const;
    const genogram::document::Link* link(const std::string& id) const;
    int personCount() const;
    // The record's name as the record bar shows it.
    QString displayName() const;
    // Its age line (" · 45 ans"), empty when no age can be computed.
    QString ageText() const;

    // --- Selection and panels ------------------------------------------------------------
    const std::optional<std::string>& selectedPerson() const { return selectedPerson_; }
    const std::optional<std::string>& selectedLink() const { return selectedLink_; }
    const std::optional<std::string>& selectedHousehold() const { return selectedHousehold_; }
    const std::optional<std::string>& renaming() const { return renaming_; }
    bool cardOpen() const { return cardOpen_; }
    bool analysisOpen() const { return analysisOpen_; }
    bool layersOpen() const { return layersOpen_; }
    // The "Calques" toggle: opens the layers panel (closing the card and the
    // analysis panel) or closes it.
    void toggleLayersPanel();
    void closeLayersPanel();
    // The analysis panel shares the docked column with the layers panel and
    // the side with the card: one of them at a time.
    void toggleAnalysisPanel();
    void closeAnalysisPanel();
    // "Depuis la dernière séance" takes the docked column the same way.
    bool changesOpen() const { return changesOpen_; }
    void toggleChangesPanel();
    void closeChangesPanel();
    // How the record is shown, never stored in it: names replaced (the
    // drawing, the record bar, the halo, the questions that name a person)
    // and whether the event badges are drawn. Changing either is no change
    // of the record: nothing is saved and no undo step is taken.
    genogram::storage::AnonymizeMode anonymisation() const { return anonymisation_; }
    bool eventsShown() const { return eventsShown_; }
    void setAnonymisation(genogram::storage::AnonymizeMode mode);
    void onToggleEvenements();

    // --- Layers of collapsible branches ---------------------------------------------------
    // Which branches are folded is a view setting of the open record: never
    // stored, untouched by undo, empty when a record is loaded.
    const std::vector<genogram::document::Branch>& branches() const;
    const std::set<std::string>& collapsed() const { return collapsed_; }
    bool isCollapsed(const std::string& attacheId) const { return collapsed_.count(attacheId) != 0; }
    // The nodes the folded branches hide.
    const std::unordered_set<std::string>& hiddenNodes() const;
    // Not drawn: folded away, or not born yet in the year shown.
    bool isHidden(const std::string& id) const { return isFolded(id) || hiddenAtYear(id); }
    bool isFolded(const std::string& id) const { return hiddenNodes().count(id) != 0; }
    // Folds or unfolds the branch hung from this person; a selected person
    // that folds away is released and its card closes.
    void toggleBranch(const std::string& attacheId);
    void expandAll();
    // The drawing as it is shown and printed: names replaced in the current
    // anonymisation mode, folded branches left out (a link goes with either
    // end), with the way back from anonymous household labels to real ones.
    struct Drawing {
        std::vector<genogram::document::NodePtr> nodes;
        std::vector<genogram::document::LinkPtr> edges;
        std::vector<std::pair<std::string, std::string>> households;
    };
    Drawing drawing() const;
    // --- The family at a year -------------------------------------------------------------
    // A view of the record, like the anonymisation: the drawing, the analysis
    // and the spoken names show the family as it stood that year, while
    // every edit, the undo history and the saved record stay those of the
    // record itself. None: today.
    const std::optional<int>& viewYear() const { return viewYear_; }
    // A person the new year hides is released (its card closes).
    void setViewYear(std::optional<int> year);
    // The family at the year shown, or the record's own document.
    const genogram::document::GenogramDocument& shownFamily() const;
    // The family at the year shown with what it keeps undated; none outside the mode.
    const genogram::notation::FamilyAtDate* familyAtYear() const { return family(); }
    const genogram::notation::FamilyAtDate* family() const;
    // The day the ages are drawn at in the year shown (none: today).
    std::optional<genogram::notation::CalendarDay> agesAt() const;
    bool hiddenAtYear(const std::string& id) const;
    bool undatedAtYear(const std::string& id) const;
    int hiddenAtYearCount() const;
    int undatedShown() const;
    int undatedUnionsShown() const;
    // "Focus person": selects the person alone (no link, no household); the
    // canvas then brings it to the centre.
    void focusPerson(const std::string& id);

    // --- Linking mode ---------------------------------------------------------------------
    const std::optional<LinkingRequest>& pendingLink() const { return pending_; }
    const std::optional<std::string>& linkingStart() const { return linkingStart_; }
    const std::optional<QString>& linkingMessage() const { return linkingMessage_; }
    void onStartLink(const LinkingRequest& request);
    void cancelLinking();

    // --- Save state and reminders -----------------------------------------------------------
    bool saveFailing() const { return saveFailing_; }
    void setSaveFailing();
    bool exportReminder() const;
    // A backup of the record was written to a file at this ISO time; the
    // caller then saves the record.
    void setLastExportAt(const std::string& isoTime);

    // --- Undo ------------------------------------------------------------------------------
    bool canUndo() const { return history_.canUndo(); }
    bool canRedo() const { return history_.canRedo(); }
    const UndoHistory& history() const { return history_; }
    void onUndo();
    void onRedo();

    // One undo step for a change of the whole record's links (the half-sibling
    // connectors): removed links first, then the new elements, the counter
    // committed.
    void commitChange(const genogram::document::Change& change, const genogram::document::IdCounter& ids);

    // --- Operations on the selected person ----------------------------------------------------
    std::optional<std::string> onAddRelation(const std::string& kind,
                                             const genogram::document::RelationRequest& request);
    std::optional<std::string> onQuickAdd(const std::string& kind,
                                          const genogram::document::RelationRequest& request);
    bool onAddTransversalRelation(const std::string& targetId, const std::string& quality,
                                  const std::string& structuralType = "normal",
                                  const std::string& direction = {});
    bool onCreerLienAffectif(const std::string& a, const std::string& b, const std::string& quality);
    bool onLinkAsCouple(const std::string& targetId);
    bool onAddFiliation(const std::string& parentId, const std::string& childId,
                        const std::optional<std::string>& unionId);
    // section "identity" (field = an identity field) or a metadata field
    // (pinned, household, clinicalNotes, isPatient) with field empty.
    void onUpdateMetadata(const std::string& section, const std::string& field, const QVariant& value);
    void onUpdateTimelineEvent(int index, const std::string& field, const QString& value);
    void onDeleteTimelineEvent(int index);
    void onAddTimelineEvent();
    void onSetAsPatient(bool flag);
    void onDeletePerson();
    void onRename();
    void onCommitName(const QString& text);
    void onCancelName();
    void onCycleGender();
    void onTogglePin();

    // --- Households ------------------------------------------------------------------------
    // The persons whose trimmed household label is this one's, in node order.
    std::vector<std::string> householdMembers(const std::string& label) const;
    // Renames the household of `members` (captured when the edit began, so a
    // label typed on the way that matches another household never takes its
    // members along); keystrokes of one edit merge into one undo step.
    void renameHousehold(const std::string& editedLabel, const std::vector<std::string>& members,
                         const QString& newLabel);
    void removeFromHousehold(const std::string& personId);
    void dissolveHousehold(const std::string& label);
    // The household panel's "Fermer": the household selection ends.
    void clearHousehold();

    // --- Operations on the selected link --------------------------------------------------
    void onUpdateStructuralType(const std::string& type);
    void onUpdateEmotionalType(const std::string& quality);
    void onUpdateConsanguinity(const std::string& setting);
    void onUpdateEventLabel(const QString& text);
    void onUpdateDateCouple(const std::string& field, const QString& text);
    void onUpdateLinkNotes(const QString& text);
    void onUpdateFiliationKind(const std::string& kind);
    void onUpdateDirection(const std::string& direction);
    // The selected link's timeline as it is shown and edited: for a couple,
    // the union of its partner links' lists (same date and description count
    // once), so an edit by position reaches the same event on both links.
    std::vector<genogram::document::TimelineEvent> linkTimeline() const;
    void onUpdateLinkTimelineEvent(int index, const std::string& field, const QString& value);
    void onDeleteLinkTimelineEvent(int index);
    void onAddLinkTimelineEvent();
    void onDeleteLink();

    // --- Canvas -----------------------------------------------------------------------------
    void clickLink(const std::string& id);
    void clickPerson(const std::string& id);
    void doubleClickPerson(const std::string& id);
    void clickUnion(const std::string& id);
    void clickEmpty();
    // A household frame's chip: selects the household by its real label.
    void selectHousehold(const std::string& label);
    // Keyboard arrows: moves the selection along when a person is selected and
    // no link is being drawn; returns whether it selected.
    bool arrowTo(const std::string& id);
    // Delete or Backspace on the canvas: the selected person, else the selected link.
    void deleteSelection();
    // Escape on the canvas: releases the selected person; returns its id.
    std::optional<std::string> releaseSelection();
    void openCard();
    void closeCard();
    // A press outside the canvas and the side panel: the card closes and the
    // link and household selections end.
    void pressOutside();
    // A drag: one undo step from its first move, every move saved.
    void beginDrag();
    void moveNode(const std::string& id, double x, double y);

    // --- Import ---------------------------------------------------------------------------
    // Replaces the genogram (nodes, links, id counter, layout order) by an
    // imported one, in one undo step; the record's own fields stay.
    void replaceGenogram(genogram::document::GenogramDocument doc);

    // --- Layout pass ---------------------------------------------------------------------------
    // Applies what a layout run over `key` returned: nothing when the
    // structure changed since (the caller runs it again).
    bool applyLayout(const std::string& key, const std::vector<genogram::document::NodePtr>& places,
                     const std::vector<genogram::document::RowOrder>& ordre);
    std::string currentStructureKey() const;
    // "Réorganiser le schéma": takes the order and every position a layout
    // run over `key` returned as one undo step (none when nothing moves);
    // false when the structure changed since.
    bool applyReorganize(const std::string& key, const std::vector<genogram::document::NodePtr>& places,
                         const std::vector<genogram::document::RowOrder>& ordre);

signals:
    // The nodes or links changed; `structural` when the layout must run again.
    void documentChanged(bool structural);
    void selectionChanged();
    void renamingChanged();
    void linkingChanged();
    void historyChanged();
    void saveStateChanged();
    void panelsChanged();
    // The anonymisation mode or the events-shown flag changed.
    void viewChanged();
    // A branch was folded or unfolded.
    void layersChanged();
    // Another year is shown (or today again): the drawing, not the names.
    void yearChanged();

private:
    std::int64_t now() const;
    void alert(const QString& text) const;
    void takeSnapshot(const std::optional<std::string>& key = std::nullopt);
    // Replaces the document; drops selections of vanished nodes and links.
    void setDocument(genogram::document::GenogramDocument doc, bool notify = true);
    // The nodes alone changed, none added or removed: the structure stays.
    void setNodes(std::vector<genogram::document::NodePtr> nodes);
    void replaceNode(const genogram::document::NodePtr& node);
    void updatePerson(const std::string& id, const std::optional<std::string>& key,
                      const std::function<void(genogram::document::PersonNode&)>& edit);
    // Edits the selected link and, for a partner link, the other partner
    // links of its union.
    void updateLinkPair(const std::optional<std::string>& key, bool alsoPartner,
                        const std::function<void(genogram::document::Link&)>& edit);
    void editLinkTimeline(const std::optional<std::string>& key,
                          const std::function<void(std::vector<genogram::document::TimelineEvent>&)>& edit);
    bool applyChange(const genogram::Result<genogram::document::Change>& change,
                     genogram::document::IdCounter& ids, const char* errorKey);
    void dropMissing();
    void linkingClickOn(const std::string& id);
    void setRenaming(std::optional<std::string> id);
    void restore(Snapshot s);
    // Selects a link or a household alone: the person, renaming and card end.
    void selectOnly(std::optional<std::string> link, std::optional<std::string> household);

    // Releases a selection that a fold has hidden.
    void releaseHidden();

    // The family at the year shown, computed again when the record changes.
    std::optional<int> viewYear_;
    mutable std::optional<genogram::notation::FamilyAtDate> family_;
    mutable std::optional<int> familyYear_;
    mutable bool familyStale_ = true;
    mutable std::vector<genogram::document::NodePtr> familyNodes_;
    mutable std::vector<genogram::document::LinkPtr> familyEdges_;
    mutable std::unordered_set<std::string_view> yearHidden_, undated_;

    std::set<std::string> collapsed_;
    mutable std::vector<genogram::document::LinkPtr> branchesFor_;
    mutable std::size_t branchesNodes_ = 0;
    mutable bool branchesValid_ = false;
    mutable std::vector<genogram::document::Branch> branches_;
    mutable bool hiddenValid_ = false;
    mutable std::unordered_set<std::string> hidden_;

    genogram::storage::PatientRecord record_;
    genogram::document::GenogramDocument doc_;
    bool loaded_ = false;
    std::optional<std::string> selectedPerson_, selectedLink_, selectedHousehold_, renaming_;
    bool cardOpen_ = false, analysisOpen_ = false, layersOpen_ = false, changesOpen_ = false;
    genogram::storage::AnonymizeMode anonymisation_ = genogram::storage::AnonymizeMode::aucun;
    bool eventsShown_ = true;
    std::optional<LinkingRequest> pending_;
    std::optional<std::string> linkingStart_;
    std::optional<QString> linkingMessage_;
    bool saveFailing_ = false;
    UndoHistory history_;
    mutable std::shared_ptr<const std::optional<std::vector<genogram::document::RowOrder>>> ordreShared_;
    Clock clock_;
    Alert alert_;
    Confirm confirm_;
};

}  // namespace duradozedi::editor
