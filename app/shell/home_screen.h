#pragma once
// The home screen: the records list, the new-record form, restoring a backup
// as a new record, deleting records, the half-yearly recovery-code check, the
// lock button and the settings view.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "notation/dates.h"
#include "storage/backup_import.h"
#include "storage/patient_record.h"
#include "support/key_value_store.h"

namespace duradozedi {

class StorageService;
class SettingsView;
class UpdateService;
class HomeListModel;
class HomeCardGrid;

// Root fills these in. Calling openRecord or lock makes Root put another page in place and
// schedule this screen for deletion, so code after the call runs in a screen on its way out.
// lockDelayChanged only adjusts the running inactivity timer, and storeReplaced makes Root read
// the store again.
struct HomeActions {
    std::function<void(const QString& id)> openRecord;
    std::function<void()> lock;
    std::function<void(int minutes)> lockDelayChanged;
    std::function<void()> storeReplaced;
};

class HomeScreen final : public QWidget {
    Q_OBJECT
public:
    HomeScreen(StorageService& storage, genogram::support::KeyValueStore& keyValue, UpdateService& updates,
               HomeActions actions, QWidget* parent = nullptr);

    // For tests and the restore: the file is read, checked and restored.
    void restoreFile(const QString& path);
    // The guide as "Découvrir" opens it, with its example (F1 opens it so).
    void discover() { openGuide(false); }
    const std::vector<genogram::storage::RecordSummary>& records() const;
    bool loaded() const { return loaded_; }
    // The cards (for tests): a model of the records and the grid showing it.
    HomeListModel* listModel() const { return model_; }
    HomeCardGrid* cardGrid() const { return grid_; }
    // Opens the example record: the one already stored, with whatever the
    // user changed in it, or a fresh one built and stored. A request made
    // while one is under way does nothing.
    void openExample();
    bool exampleBusy() const { return exampleBusy_; }

signals:
    void listReloaded();

private:
    void retranslate();
    void reload();
    void refreshList();
    void refreshPanel();
    void toggleForm(bool open);
    void toggleSettings(bool shown);
    void submitForm();
    void askDelete(const QString& id);
    void chooseRestoreFile();
    void restoreStep(const QString& path);
    void finishRestore(std::shared_ptr<genogram::storage::BackupImport> reading);
    void restoreFailed(const QString& why);
    void setRestoring(bool busy);
    void verifyCode();
    void openGuide(bool welcome);

    StorageService& storage_;
    genogram::support::KeyValueStore& keyValue_;
    UpdateService& updates_;
    HomeActions actions_;
    bool loaded_ = false;
    bool listError_ = false;
    bool storeDamaged_ = false;
    bool storeCopyOffered_ = false;
    bool initials_ = false;
    bool vaultExists_ = false;
    bool hasCode_ = false;
    std::optional<std::string> lastCheck_;
    QString checkResult_;  // "bon", "mauvais" or empty
    bool later_ = false;
    bool formBusy_ = false;
    bool exampleBusy_ = false;
    QString formErrorKey_;
    QString restoreError_;
    bool restoring_ = false;

    QWidget* loading_ = nullptr;
    QWidget* content_ = nullptr;
    QLabel* loadingText_ = nullptr;
    QLabel* brand_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* pill_ = nullptr;
    QPushButton* lock_ = nullptr;
    QPushButton* discover_ = nullptr;
    QPushButton* settingsButton_ = nullptr;
    QPushButton* newRecord_ = nullptr;
    QWidget* listPart_ = nullptr;
    SettingsView* settings_ = nullptr;
    // recovery panel
    QFrame* panel_ = nullptr;
    QLabel* panelTitle_ = nullptr;
    QLabel* panelText_ = nullptr;
    QLabel* panelFieldLabel_ = nullptr;
    QLineEdit* panelField_ = nullptr;
    QPushButton* panelVerify_ = nullptr;
    QPushButton* panelLater_ = nullptr;
    QLabel* panelResult_ = nullptr;
    QLabel* panelNote_ = nullptr;
    // form
    QFrame* form_ = nullptr;
    QLabel* firstLabel_ = nullptr;
    QLineEdit* first_ = nullptr;
    QLabel* lastLabel_ = nullptr;
    QLineEdit* last_ = nullptr;
    QLabel* birthLabel_ = nullptr;
    QLineEdit* birth_ = nullptr;
    QLabel* birthWarning_ = nullptr;
    QLabel* formError_ = nullptr;
    QPushButton* create_ = nullptr;
    QPushButton* cancel_ = nullptr;
    // records
    QLabel* recordsTitle_ = nullptr;
    QPushButton* restore_ = nullptr;
    QPushButton* initialsToggle_ = nullptr;
    QLabel* restoreErrorLabel_ = nullptr;
    QLabel* listErrorLabel_ = nullptr;
    QLabel* empty_ = nullptr;
    HomeListModel* model_ = nullptr;
    HomeCardGrid* grid_ = nullptr;
    // references
    QLabel* notationTitle_ = nullptr;
    QLabel* notationIntro_ = nullptr;
    QList<QLabel*> notationRefs_;
    QLabel* notationAdds_ = nullptr;
};

}  // namespace duradozedi
