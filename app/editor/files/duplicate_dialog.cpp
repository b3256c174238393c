/*
 * Shows a modal form with three prefilled fields and emits their contents as typed, without
 * checking them. The create button and Enter lead to submit, the cancel button and the overlay's
 * close action to cancel, and both do nothing while busy_ is set. Submitting neither closes the
 * form nor makes it busy: the listener calls setBusy(true), then dismisses the form on success or
 * calls setBusy(false) to let the user try again.
 */
#include "editor/files/duplicate_dialog.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "ui/forms.h"

namespace duradozedi::editor {

namespace {

QLabel* fieldLabel(QWidget* parent) {
    return plainLabel(parent, QStringLiteral("font-size: 13px; font-weight: 600; color: #33414f;"), false);
}

}  // namespace

DuplicateDialog::DuplicateDialog(QWidget* host, const QString& firstName, const QString& lastName,
                                 const QString& birthDate)
    : ModalOverlay(host, 400, QColor(17, 24, 39, 128)) {
    setObjectName(QStringLiteral("dupliquer"));
    QFrame* card = this->card();
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(22, 22, 22, 22);
    layout->setSpacing(12);

    title_ = plainLabel(card, QStringLiteral("font-size: 17px; font-weight: 600; color: #1f2937;"));
    intro_ = plainLabel(card, QStringLiteral("font-size: 14px; color: #64748b;"));
    layout->addWidget(title_);
    layout->addWidget(intro_);

    // First and last name side by side.
    auto* names = new QHBoxLayout();
    names->setSpacing(10);
    // Label and field are references to pointers, so each call fills the members themselves. The
    // box returned has no parent until addLayout takes it.
    auto column = [card](QLabel*& label, QLineEdit*& field, const char* name) {
        auto* box = new QVBoxLayout();
        box->setSpacing(4);
        label = fieldLabel(card);
        field = new QLineEdit(card);
        field->setObjectName(QString::fromLatin1(name));
        label->setBuddy(field);
        box->addWidget(label);
        box->addWidget(field);
        return box;
    };
    // Equal stretch factors share the width evenly between the two columns.
    names->addLayout(column(firstNameLabel_, firstName_, "duplicataPrenom"), 1);
    names->addLayout(column(lastNameLabel_, lastName_, "duplicataNom"), 1);
    layout->addLayout(names);

    birthDateLabel_ = fieldLabel(card);
    birthDate_ = new DateField(card);
    // DateField wraps a line edit, so the object name, the buddy, the Enter key and the accessible
    // name all go to that inner edit.
    birthDate_->edit()->setObjectName(QStringLiteral("duplicataNaissance"));
    birthDateLabel_->setBuddy(birthDate_->edit());
    auto* birth = new QVBoxLayout();
    birth->setSpacing(4);
    birth->addWidget(birthDateLabel_);
    birth->addWidget(birthDate_);
    layout->addLayout(birth);

    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(8);
    // The stretch takes the spare width and pushes both buttons to the end of the row.
    buttons->addStretch();
    cancel_ = makeButton(card, ButtonKind::secondary);
    cancel_->setObjectName(QStringLiteral("duplicataAnnuler"));
    cancel_->setStyleSheet(QStringLiteral("QPushButton:disabled { color: #9aa6b2; }"));
    create_ = makeButton(card, ButtonKind::primary);
    create_->setObjectName(QStringLiteral("duplicataCreer"));
    buttons->addWidget(cancel_);
    buttons->addWidget(create_);
    layout->addSpacing(4);
    layout->addLayout(buttons);

    firstName_->setText(firstName);
    lastName_->setText(lastName);
    birthDate_->setText(birthDate);

    connect(create_, &QPushButton::clicked, this, &DuplicateDialog::submit);
    connect(cancel_, &QPushButton::clicked, this, &DuplicateDialog::cancel);
    // Enter in any field submits the form, as the button would.
    for (QLineEdit* field : {firstName_, lastName_, birthDate_->edit()}) {
        connect(field, &QLineEdit::returnPressed, this, &DuplicateDialog::submit);
    }
    // Closing by the overlay's own means goes through cancel too, so it cannot close the form
    // while a copy is being made.
    setCloseAction([this] { cancel(); });
    onLanguageChange(this, [this] { retranslate(); });
    retranslate();
}

void DuplicateDialog::retranslate() {
    title_->setText(tx("dossier.dupliquer.titre"));
    intro_->setText(tx("dossier.dupliquer.intro"));
    // The accessible names here and below are read back from the labels, so the labels must get
    // their new text first.
    setAccessibleName(title_->text());
    setAccessibleDescription(intro_->text());
    firstNameLabel_->setText(tx("dossier.dupliquer.prenom"));
    lastNameLabel_->setText(tx("dossier.dupliquer.nom"));
    birthDateLabel_->setText(tx("dossier.dupliquer.naissance"));
    firstName_->setAccessibleName(firstNameLabel_->text());
    lastName_->setAccessibleName(lastNameLabel_->text());
    birthDate_->edit()->setAccessibleName(birthDateLabel_->text());
    birthDate_->edit()->setPlaceholderText(tx("dates.exemple.naissance"));
    birthDate_->retranslate();
    create_->setText(tx("dossier.dupliquer.bouton"));
    cancel_->setText(tx("dossier.dupliquer.annuler"));
}

void DuplicateDialog::present() { open(firstName_); }

void DuplicateDialog::setBusy(bool busy) {
    // Disabling the buttons is not enough: the fields stay enabled and Enter in them still calls
    // submit, which this flag stops.
    busy_ = busy;
    create_->setEnabled(!busy);
    cancel_->setEnabled(!busy);
    if (busy) {
        // The button keeps its colours, faded, rather than the greyed look of
        // a button that cannot be pressed at all.
        create_->setStyleSheet(QStringLiteral(
            "QPushButton:disabled { background: #446e96; color: white; border: 1px solid #446e96; }"));
        auto* faded = new QGraphicsOpacityEffect(create_);
        faded->setOpacity(0.7);
        create_->setGraphicsEffect(faded);
        card()->setCursor(Qt::WaitCursor);
        // A cursor set on the card does not reach a child with a cursor of its own, so the
        // button's is changed separately and put back below.
        create_->setCursor(Qt::WaitCursor);
    } else {
        // Passing null makes Qt delete the effect installed when the form became busy.
        create_->setGraphicsEffect(nullptr);
        create_->setStyleSheet(QString());
        card()->unsetCursor();
        create_->setCursor(Qt::PointingHandCursor);
        // The focus left the disabled button: it goes back to it.
        create_->setFocus(Qt::OtherFocusReason);
    }
}

void DuplicateDialog::submit() {
    // A second press while the copy is made creates nothing more.
    if (busy_) return;
    // The form stays open with its values, so they are still there if the copy fails.
    emit submitted(firstName_->text(), lastName_->text(), birthDate_->text());
}

void DuplicateDialog::cancel() {
    if (busy_) return;
    dismiss();
}

}  // namespace duradozedi::editor
