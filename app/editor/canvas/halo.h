#pragma once
// The ring of controls around the selected person: "Parents / fratrie"
// above, "Conjoint·e" left, "Lien" right, "Enfant" below and a small toolbar
// higher up, with their menus. Every action goes through the editor's
// operations; the halo only keeps which menu is open.
#include <QFrame>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

#include <optional>
#include <string>
#include <vector>

#include "document/relations.h"
#include "editor/editor_document.h"

namespace duradozedi::editor {

class EditorDocument;
class GenogramCanvas;

class Halo final : public QObject {
    Q_OBJECT
public:
    enum class Menu { none, parents, link };
    struct PendingChoice {
        std::string kind;
        genogram::document::GuardChoices choices;
    };
    // Which parts show, from the halo's state (the visibility table).
    struct Visibility {
        bool parents = false, partner = false, toolbar = false, link = false, child = false;
        bool operator==(const Visibility&) const = default;
    };
    static Visibility visibility(Menu menu, const std::optional<PendingChoice>& choice, bool abusePending,
                                 bool cardOpen, bool linkExists);

    // The halo's widgets are children of `host`, laid over the canvas.
    Halo(EditorDocument& document, GenogramCanvas& canvas, QWidget* host);
    ~Halo() override;

    Menu openMenu() const { return menu_; }
    const std::optional<PendingChoice>& pendingChoice() const { return choice_; }
    const std::optional<std::string>& pendingAbuse() const { return abuse_; }
    Visibility currentVisibility() const;
    // Escape: closes a menu, a pending choice or abuse; false when none was open.
    bool closeMenus();
    // The first visible button takes the focus (after a keyboard selection).
    void focusFirst();

    // The widgets, for tests and the accessibility check.
    QPushButton* parentsPill() const { return parentsPill_; }
    QPushButton* partnerPill() const { return partnerPill_; }
    QPushButton* linkPill() const { return linkPill_; }
    QPushButton* childPill() const { return childPill_; }
    QFrame* toolbar() const { return toolbar_; }
    QFrame* menuFrame() const { return menuFrame_; }
    QPushButton* toolbarButton(const char* name) const;

    // Runs a kind as the menus do: a choice to make, or the quick add.
    void chooseKind(const std::string& kind);
    // Picks an option of the pending choice.
    void chooseOption(const std::string& optionId);
    void pressParents();
    void pressLink();
    void chooseAbuse(const std::string& quality);
    void chooseRole(const std::string& direction);

private:
    void reset();
    void refresh();
    void place();
    void retranslate();
    void buildMenu();
    genogram::document::RelationRequest quickRequest(const std::string& kind) const;
    QPushButton* makePill(const char* name);
    QPushButton* makeTool(const char* name);
    void addHeading(const QString& text);
    QPushButton* addEntry(const QString& text, std::function<void()> action,
                          const std::optional<QString>& blockedReason = std::nullopt);
    void addSeparator();

    EditorDocument& document_;
    GenogramCanvas& canvas_;
    QPointer<QWidget> host_;
    std::string person_;
    Menu menu_ = Menu::none;
    std::optional<PendingChoice> choice_;
    std::optional<std::string> abuse_;
    QPushButton* parentsPill_ = nullptr;
    QPushButton* partnerPill_ = nullptr;
    QPushButton* linkPill_ = nullptr;
    QPushButton* childPill_ = nullptr;
    QFrame* toolbar_ = nullptr;
    QFrame* menuFrame_ = nullptr;
    std::vector<QPushButton*> tools_;
    QWidget* divider1_ = nullptr;
    QWidget* divider2_ = nullptr;
};

}  // namespace duradozedi::editor
