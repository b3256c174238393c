#pragma once
// The household panel of the side panel: the selected household's name,
// its members and the dissolve button. Each action is one undo step.
#include <QFrame>
#include <QLineEdit>
#include <QPushButton>

#include <optional>
#include <string>
#include <vector>

class QLabel;
class QVBoxLayout;

namespace duradozedi::editor {

class EditorDocument;

class HouseholdPanel final : public QFrame {
    Q_OBJECT
public:
    explicit HouseholdPanel(EditorDocument& document, QWidget* parent = nullptr);

    // Whether the selected household has members (the panel then shows).
    bool hasHousehold() const;
    // Shows the selected household; the name field keeps what is typed in it
    // while it has the focus.
    void sync();

    QLineEdit* nameField() const { return name_; }
    QPushButton* closeButton() const { return close_; }
    QPushButton* dissolveButton() const { return dissolve_; }
    // The "Retirer" button of a member, by person id.
    QPushButton* removeButton(const std::string& personId) const;

private:
    void retranslate();
    void endRename();

    EditorDocument& document_;
    QLabel* title_ = nullptr;
    QPushButton* close_ = nullptr;
    QLabel* count_ = nullptr;
    QLabel* nameLabel_ = nullptr;
    QLineEdit* name_ = nullptr;
    QLabel* renameHelp_ = nullptr;
    QLabel* membersHeading_ = nullptr;
    QWidget* members_ = nullptr;
    QVBoxLayout* membersLayout_ = nullptr;
    QPushButton* dissolve_ = nullptr;
    QLabel* dissolveHelp_ = nullptr;
    std::vector<std::pair<std::string, QPushButton*>> removeButtons_;
    // The rename in progress: the label it started from and the members it
    // captured, so a name typed on the way never takes another household along.
    std::optional<std::string> renameFrom_;
    std::vector<std::string> renameMembers_;
};

}  // namespace duradozedi::editor
