#pragma once
// The settings view under the home screen's header: the interface language,
// the automatic lock delay, updates, the error journal and the about section.
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include <functional>
#include <optional>

#include "services/update_service.h"

namespace duradozedi {

class StorageService;

class SettingsView final : public QWidget {
    Q_OBJECT
public:
    SettingsView(StorageService& storage, UpdateService& updates, std::function<void(int)> lockDelayChanged,
                 QWidget* parent = nullptr);
    // Re-reads the stored delay and the journal's size.
    void refresh();

private:
    void retranslate();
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
    QLabel* lockTitle_ = nullptr;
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
