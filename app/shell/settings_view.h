#pragma once
// The settings view under the home screen's header: the interface language,
// the automatic backup folder, the password lock (password change, recovery
// code, automatic lock delay), updates, the error journal and the about
// section. Key derivations run on the storage thread; the form shows its
// busy state meanwhile and every password field is emptied whatever the
// outcome.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

#include <functional>
#include <optional>

#include "services/update_service.h"
#include "storage/backup_folder.h"

namespace duradozedi {

class StorageService;
class StrengthMeter;

class SettingsView final : public QWidget {
    Q_OBJECT
public:
    SettingsView(StorageService& storage, UpdateService& updates, std::function<void(int)> lockDelayChanged,
                 QWidget* parent = nullptr);
    // Re-reads the stored delay, the backup folder's state, whether a
    // recovery code exists and the journal's size.
    void refresh();

    enum class VaultForm { none, change, recoveryAdd, recoveryRemove };
    VaultForm vaultForm() const { return form_; }
    bool vaultBusy() const { return busy_; }
    std::optional<bool> hasRecoveryCode() const { return hasRecovery_; }
    const std::optional<genogram::storage::AutoBackupState>& backupState() const { return backup_; }
    QLineEdit* currentField() const { return current_; }
    QLineEdit* nextField() const { return next_; }
    QLineEdit* confirmField() const { return confirm_; }
    QLabel* vaultError() const { return formError_; }
    QPushButton* vaultSubmit() const { return submit_; }
    QPushButton* vaultCancel() const { return cancel_; }

    void openVaultForm(VaultForm form);
    void closeVaultForm();
    void submitVaultForm();

protected:
    void hideEvent(QHideEvent* event) override;

private:
    void retranslate();
    void retranslateBackup();
    void retranslateVault();
    void showBackupState(genogram::storage::AutoBackupState state, const char* failedKey);
    void clearSecrets();
    void vaultFailed(const char* errorKey, const std::optional<genogram::Failure>& failure);
    void setUpdateStep(const QString& step, const QString& detail = {});

    StorageService& storage_;
    UpdateService& updates_;
    std::function<void(int)> lockDelayChanged_;
    int delay_ = 15;
    int journalCount_ = 0;
    QString updateStep_;
    QString updateDetail_;
    std::optional<UpdateInfo> update_;
    QLabel* heading_ = nullptr;
    QLabel* languageTitle_ = nullptr;
    QLabel* languageHelp_ = nullptr;
    QComboBox* language_ = nullptr;
    QLabel* backupTitle_ = nullptr;
    QLabel* backupText_ = nullptr;
    QLabel* backupError_ = nullptr;
    QPushButton* backupChoose_ = nullptr;
    QPushButton* backupChange_ = nullptr;
    QPushButton* backupOff_ = nullptr;
    std::optional<genogram::storage::AutoBackupState> backup_;
    const char* backupErrorKey_ = nullptr;
    bool backupBusy_ = false;

    QLabel* lockTitle_ = nullptr;
    QWidget* lockPanel_ = nullptr;
    QLabel* lockActive_ = nullptr;
    QPushButton* changePassword_ = nullptr;
    QLabel* codeLine_ = nullptr;
    QPushButton* regenerate_ = nullptr;
    QPushButton* removeCode_ = nullptr;
    QPushButton* generateCode_ = nullptr;
    QWidget* lockForm_ = nullptr;
    QLabel* formIntro_ = nullptr;
    QLabel* formNote_ = nullptr;
    QLabel* currentLabel_ = nullptr;
    QLineEdit* current_ = nullptr;
    QLabel* nextLabel_ = nullptr;
    QLineEdit* next_ = nullptr;
    StrengthMeter* meter_ = nullptr;
    QLabel* confirmLabel_ = nullptr;
    QLineEdit* confirm_ = nullptr;
    QLabel* formError_ = nullptr;
    QPushButton* submit_ = nullptr;
    QPushButton* cancel_ = nullptr;
    VaultForm form_ = VaultForm::none;
    QPointer<QPushButton> opener_;
    bool busy_ = false;
    const char* formErrorKey_ = nullptr;
    std::optional<bool> hasRecovery_;

    QLabel* lockBefore_ = nullptr;
    QComboBox* delayBox_ = nullptr;
    QLabel* lockAfter_ = nullptr;
    QLabel* updateTitle_ = nullptr;
    QLabel* updateBody_ = nullptr;
    QLabel* updateMail_ = nullptr;
    QPushButton* check_ = nullptr;
    QPushButton* install_ = nullptr;
    QLabel* updateLine_ = nullptr;
    QWidget* journalBox_ = nullptr;
    QLabel* journalTitle_ = nullptr;
    QLabel* journalBody_ = nullptr;
    QPushButton* journalDownload_ = nullptr;
    QPushButton* journalClear_ = nullptr;
};

// Whether this platform installs updates itself (a macOS bundle).
bool platformInstallsUpdates();

}  // namespace duradozedi
