#pragma once
// The two forms of the person card that build the family around the
// selected person: the relation menu creates a new relative, the cross menu
// relates the person to someone already drawn. Both only collect choices and
// show the rules' refusals; the editor runs the operations.
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "document/relations.h"

namespace duradozedi {
class DateField;
class FlowLayout;
}  // namespace duradozedi

namespace duradozedi::editor {

class EditorDocument;

class RelationMenu final : public QWidget {
    Q_OBJECT
public:
    enum class Stage { kinds, choice, form };

    RelationMenu(EditorDocument& document, std::string personId, QWidget* parent = nullptr);

    Stage stage() const { return stage_; }
    QPushButton* kindButton(const std::string& kind) const;
    const std::vector<QPushButton*>& choiceButtons() const { return choiceButtons_; }
    QLineEdit* firstName() const { return firstName_; }
    QLineEdit* lastName() const { return lastName_; }
    QComboBox* gender() const { return gender_; }
    QComboBox* lifeSymbol() const { return symbol_; }
    DateField* birthDate() const { return birth_; }
    QPushButton* createButton() const { return create_; }

    void chooseKind(const std::string& kind);
    void chooseOption(const std::string& optionId);
    void submit();
    void backToKinds();
    // The guards read the document again.
    void refresh();
    void retranslate();

private:
    void showStage();
    void updateCreate();
    bool asksSymbol() const;
    bool asksGender() const;

    EditorDocument& document_;
    std::string person_;
    Stage stage_ = Stage::kinds;
    std::string kind_;
    std::optional<std::pair<std::string, std::string>> choice_;  // key, option id
    std::optional<genogram::document::GuardChoices> pending_;
    // The last name the form starts with, and whether the user typed another.
    QString prefilledLastName_;
    bool lastNameTyped_ = false;
    // What the kind buttons' guards were last read for.
    std::vector<genogram::document::LinkPtr> guardedLinks_;
    std::size_t guardedNodes_ = 0;
    std::string guardedLanguage_;

    QLabel* heading_ = nullptr;
    QWidget* kinds_ = nullptr;
    std::map<std::string, QPushButton*> kindButtons_;
    QFrame* choiceBox_ = nullptr;
    QLabel* prompt_ = nullptr;
    QWidget* options_ = nullptr;
    std::vector<QPushButton*> choiceButtons_;
    QPushButton* choiceCancel_ = nullptr;
    QFrame* formBox_ = nullptr;
    QLabel* formTitle_ = nullptr;
    QLabel* firstNameLabel_ = nullptr;
    QLineEdit* firstName_ = nullptr;
    QLabel* lastNameLabel_ = nullptr;
    QLineEdit* lastName_ = nullptr;
    QLabel* genderLabel_ = nullptr;
    QComboBox* gender_ = nullptr;
    QLabel* symbolLabel_ = nullptr;
    QComboBox* symbol_ = nullptr;
    QLabel* birthLabel_ = nullptr;
    DateField* birth_ = nullptr;
    QPushButton* create_ = nullptr;
    QPushButton* formCancel_ = nullptr;
};

class CrossMenu final : public QWidget {
    Q_OBJECT
public:
    CrossMenu(EditorDocument& document, std::string personId, QWidget* parent = nullptr);

    bool formOpen() const { return formOpen_; }
    QPushButton* openButton() const { return open_; }
    QComboBox* personList() const { return person_; }
    QComboBox* natureList() const { return nature_; }
    QComboBox* qualityList() const { return quality_; }
    QComboBox* unionList() const { return union_; }
    QLabel* guardText() const { return guard_; }
    QLabel* detachNote() const { return detach_; }
    QLabel* unionHelp() const { return unionHelp_; }
    QPushButton* submitButton() const { return submit_; }

    void openForm();
    // Closes the form and resets every field.
    void cancel();
    void submit();
    // Selects a person and a nature (as the lists would).
    void choose(const std::string& otherId, const std::string& nature);
    void refresh();
    void retranslate();

private:
    void fillPersons();
    void update();
    std::string chosen() const;
    std::string nature() const;

    EditorDocument& document_;
    std::string person_id_;
    bool formOpen_ = false;
    std::vector<std::pair<std::string, std::string>> shownPersons_;  // id, label, as read

    QLabel* heading_ = nullptr;
    QPushButton* open_ = nullptr;
    QFrame* form_ = nullptr;
    QLabel* personLabel_ = nullptr;
    QComboBox* person_ = nullptr;
    QLabel* natureLabel_ = nullptr;
    QComboBox* nature_ = nullptr;
    QLabel* guard_ = nullptr;
    QLabel* unionLabel_ = nullptr;
    QComboBox* union_ = nullptr;
    QLabel* detach_ = nullptr;
    QLabel* unionHelp_ = nullptr;
    QLabel* qualityLabel_ = nullptr;
    QComboBox* quality_ = nullptr;
    QPushButton* submit_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

}  // namespace duradozedi::editor
