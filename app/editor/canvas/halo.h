#pragma once
// The ring of controls around the selected person: "Parents / fratrie"
// above, "Conjoint·e" left, "Lien" right, "Enfant" below and a small toolbar
// higher up, with their menus. Every action goes through the editor's
// operations; the halo only keeps which menu is open.
#include <QFrame>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdint>
#include <functional>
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

    // The halo's widgets are children of `host`, laid over the canvas; the
    // halo goes before them and before the canvas.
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
    // The menu's entries, in order (headings and separators left out).
    std::vector<QPushButton*> menuEntries() const;
    QPushButton* toolbarButton(const char* name) const;
    // The clock that tells a press just after the halo moved (tests freeze it).
    void setClock(std::function<std::int64_t()> clock) { clock_ = std::move(clock); }
    // Scrolls the canvas so that the pills and the toolbar are in view.
    void reveal();

    // Runs a kind as the menus do: a choice to make, or the quick add.
    void chooseKind(const std::string& kind);
    // Picks an option of the pending choice.
    void chooseOption(const std::string& optionId);
    void pressParents();
    void pressLink();
    void chooseAbuse(const std::string& quality);
    void chooseRole(const std::string& direction);

signals:
    // "Fiche" opened the person card: its first field takes the focus.
    void cardOpened();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void reset();
    void startLink(const LinkingRequest& request);
    void refresh();
    void place();
    void retranslate();
    void buildMenu();
    void fillMenu();
    genogram::document::RelationRequest quickRequest(const std::string& kind) const;
    QPushButton* makePill(const char* name);
    QPushButton* makeTool(const char* name);
    void addHeading(const QString& text);
    QPushButton* addEntry(const QString& text, std::function<void()> action,
                          const std::optional<QString>& blockedReason = std::nullopt);
    void addSeparator();
    // Runs a choice, then puts the focus (when the halo had it) where the
    // user's next action is: the first entry of a menu that opened, else the
    // person (a relative being named has the name field).
    void act(const std::function<void()>& change);
    void settleFocus(bool hadFocus);
    bool holdsFocus() const;
    void placeMenu(const QPoint& centre);
    void notePlaced();
    // A widget of the halo (a pill, the toolbar, the menu or what they hold).
    bool isPart(QObject* o) const;
    bool echoOfMove(const QPoint& global) const;
    bool onHalo(const QPoint& global) const;
    std::int64_t now() const;

    EditorDocument& document_;
    GenogramCanvas& canvas_;
    QPointer<QWidget> host_;
    QObject* viewport_ = nullptr;  // compared with, never used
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
    QScrollArea* menuScroll_ = nullptr;
    QWidget* menuContent_ = nullptr;
    QVBoxLayout* menuLayout_ = nullptr;
    std::vector<QPushButton*> entries_;
    std::vector<QPushButton*> tools_;
    // Where the halo's parts stood when last placed, and when and under which
    // pointer position they last moved: a press that comes at once, at that
    // same position, was meant for what stood there before.
    std::vector<QRect> placed_;
    std::string placedFor_;
    std::int64_t movedAt_ = -1;
    QPoint pointerAtMove_;
    bool swallowRelease_ = false;
    bool pressedHalo_ = false;  // the last press the window had was on the halo
    bool revealing_ = false;  // the halo is kept in view until the user pans or presses
    std::function<std::int64_t()> clock_;
    QWidget* divider1_ = nullptr;
    QWidget* divider2_ = nullptr;
};

}  // namespace duradozedi::editor
