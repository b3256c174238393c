#pragma once
// "Dupliquer ce dossier": the identity of the copy's index person, prefilled
// from the open record. The dialog only collects the three values; the copy
// itself is made by the caller, which keeps the dialog busy meanwhile.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QString>

#include "ui/ui.h"

namespace duradozedi {
class DateField;
}

namespace duradozedi::editor {

class DuplicateDialog final : public ModalOverlay {
    Q_OBJECT
public:
    DuplicateDialog(QWidget* host, const QString& firstName, const QString& lastName, const QString& birthDate);

    // Shows the dialog with the focus in the first name.
    void present();
    // While the copy is made: "Créer la copie" and "Annuler" do nothing,
    // the button is faded and the pointer waits.
    void setBusy(bool busy);
    bool busy() const { return busy_; }

    QLineEdit* firstNameField() const { return firstName_; }
    QLineEdit* lastNameField() const { return lastName_; }
    DateField* birthDateField() const { return birthDate_; }
    QPushButton* createButton() const { return create_; }
    QPushButton* cancelButton() const { return cancel_; }

signals:
    void submitted(const QString& firstName, const QString& lastName, const QString& birthDate);

private:
    void retranslate();
    void submit();
    void cancel();

    QLabel* title_ = nullptr;
    QLabel* intro_ = nullptr;
    QLabel* firstNameLabel_ = nullptr;
    QLabel* lastNameLabel_ = nullptr;
    QLabel* birthDateLabel_ = nullptr;
    QLineEdit* firstName_ = nullptr;
    QLineEdit* lastName_ = nullptr;
    DateField* birthDate_ = nullptr;
    QPushButton* create_ = nullptr;
    QPushButton* cancel_ = nullptr;
    bool busy_ = false;
};

}  // namespace duradozedi::editor
