/*
 * Both classes are plain widgets that take a storage service and a callback, build their children
 * in the constructor and keep raw pointers to them, which Qt's parent ownership frees. Each holds
 * a busy flag and an error key, from which its private methods redraw the form.
 */
#pragma once
// The screens through which the user meets the vault: its creation before the
// first record, and the lock screen with its recovery mode.
#include <QBoxLayout>
#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

#include <functional>

namespace duradozedi {

class StorageService;
class StrengthMeter;
}  // namespace duradozedi
// Declared between two namespace blocks because Qt's class lives in the global namespace.
class QScrollArea;
namespace duradozedi {

// One form whose two halves stand in one column or two, depending on the window's width.
class VaultSetupScreen final : public QWidget {
    Q_OBJECT
public:
    // `onReady` runs once the vault exists and any new code was shown.
    VaultSetupScreen(StorageService& storage, std::function<void()> onReady, QWidget* parent = nullptr);
    // Whether the explanations and the form stand side by side.
    bool twoColumns() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void retranslate();
    void showError();
    void refreshButton();
    void submit();
    void setBusy(bool busy);

    // Held by reference, so the service must outlive the screen.
    StorageService& storage_;
    std::function<void()> onReady_;
    QFrame* card_ = nullptr;
    QBoxLayout* columns_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QFrame* implies_ = nullptr;
    // Number of records already stored; zero until the storage answers.
    int existing_ = 0;
    bool busy_ = false;
    QLabel* title_ = nullptr;
    QLabel* subtitle_ = nullptr;
    QLabel* whyTitle_ = nullptr;
    QLabel* whyText_ = nullptr;
    QLabel* howTitle_ = nullptr;
    QLabel* howSteps_ = nullptr;
    QLabel* impliesTitle_ = nullptr;
    QLabel* impliesText_ = nullptr;
    QLabel* existingText_ = nullptr;
    QLabel* passwordLabel_ = nullptr;
    QLineEdit* password_ = nullptr;
    StrengthMeter* meter_ = nullptr;
    QLabel* confirmLabel_ = nullptr;
    QLineEdit* confirm_ = nullptr;
    QCheckBox* codeBox_ = nullptr;
    QLabel* codeHelp_ = nullptr;
    QLabel* error_ = nullptr;
    // Translation key of the current error, empty when there is none.
    QString errorKey_;
    QPushButton* button_ = nullptr;
};

// One card with two modes, chosen by recovery_; switching empties all the fields.
class LockScreen final : public QWidget {
    Q_OBJECT
public:
    LockScreen(StorageService& storage, std::function<void()> onUnlocked, QWidget* parent = nullptr);

private:
    void retranslate();
    void refresh();
    void showRecovery(bool recovery);
    void submitPassword();
    void submitRecovery();
    // Shows and announces the error for a key, or hides the line when the key is empty.
    void setError(const QString& key);

    StorageService& storage_;
    std::function<void()> onUnlocked_;
    bool recovery_ = false;
    bool busy_ = false;
    // False until the storage confirms a recovery code, which keeps forgot_ hidden meanwhile.
    bool hasCode_ = false;
    QString errorKey_;
    QLabel* sign_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* body_ = nullptr;
    // password mode
    QWidget* passwordPane_ = nullptr;
    QLabel* passwordLabel_ = nullptr;
    QLineEdit* password_ = nullptr;
    QPushButton* unlock_ = nullptr;
    QPushButton* forgot_ = nullptr;
    // recovery mode
    QWidget* recoveryPane_ = nullptr;
    QLabel* codeLabel_ = nullptr;
    QLineEdit* code_ = nullptr;
    QLabel* newLabel_ = nullptr;
    QLineEdit* newPassword_ = nullptr;
    StrengthMeter* meter_ = nullptr;
    QLabel* confirmLabel_ = nullptr;
    QLineEdit* confirm_ = nullptr;
    QPushButton* reset_ = nullptr;
    QPushButton* back_ = nullptr;
    QLabel* error_ = nullptr;
};


}  // namespace duradozedi
