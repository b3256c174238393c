#pragma once
// The record bar's status badge: whether the open record is safe, at a
// glance, and the fitting action. A pill with a coloured dot and a short
// label; pressed, a small popover below it gives the detail and one button.
// Screen readers hear the label and the detail as the badge's description.
#include <QAbstractButton>
#include <QPointer>

#include <string>
#include <vector>

#include "storage/backup_folder.h"

class QLabel;
class QPushButton;

namespace duradozedi {
class PopoverMenu;
}

namespace duradozedi::editor {

enum class BadgeTone { ok, warn, neutral, danger };
enum class BadgeAction { exportBackup, reauthorize };

struct BadgeInputs {
    bool saveFailing = false;
    genogram::storage::AutoBackupState folder;
    bool exportReminder = false;
    bool everExported = false;
};

// One row of the badge's table: the first whose condition holds.
struct BadgeRow {
    BadgeTone tone = BadgeTone::neutral;
    std::string label;                // catalogue keys
    std::vector<std::string> detail;  // joined by a space
    BadgeAction action = BadgeAction::exportBackup;
    std::string actionLabel;
    std::string folderName;  // for the texts that name the folder
};

BadgeRow badgeRow(const BadgeInputs& inputs);
QString badgeDetailText(const BadgeRow& row);

class StatusBadge final : public QAbstractButton {
    Q_OBJECT
public:
    explicit StatusBadge(QWidget* parent = nullptr);
    ~StatusBadge() override;

    void setInputs(const BadgeInputs& inputs);
    const BadgeRow& row() const { return row_; }
    QString labelText() const;
    QString detailText() const;
    bool expanded() const;
    PopoverMenu* popover() const { return popover_; }
    QPushButton* actionButton() const { return action_; }
    QSize sizeHint() const override;

signals:
    void exportRequested();
    void reauthorizeRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    void refresh();
    void runAction();

    BadgeInputs inputs_;
    BadgeRow row_;
    PopoverMenu* popover_ = nullptr;
    QWidget* dot_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* detail_ = nullptr;
    QPushButton* action_ = nullptr;
};

}  // namespace duradozedi::editor
