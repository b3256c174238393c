#pragma once
#include <QComboBox>
#include <QLabel>
#include <QMainWindow>

#include "i18n/language.h"

namespace duradozedi {

// The program's single window. It re-reads every text when the interface
// language changes.
class MainWindow final : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

private:
    void retranslate();

    QLabel* brand_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* local_ = nullptr;
    QLabel* languageHelp_ = nullptr;
    QLabel* languageLabel_ = nullptr;
    QComboBox* language_ = nullptr;
    genogram::i18n::Unsubscribe unsubscribe_;
};

}  // namespace duradozedi
