#pragma once
// "Depuis la dernière séance": what was added to or changed in the record
// since the previous day it was opened, one row per person or link, each
// row selecting what it names. A panel of the docked column, one at a time
// with the analysis and the layers.
#include <QFrame>
#include <QPushButton>
#include <QString>

#include <string>
#include <vector>

class QLabel;
class QVBoxLayout;

namespace duradozedi::editor {

// One line of the list.
struct ChangeRow {
    std::string id;  // the person's or the link's id
    bool person = false;
    bool added = false;      // else changed (or removed)
    bool selectable = true;  // false for what is gone: listed, nothing to select
    QString text;            // what the row says (names as the record shows them)
    bool operator==(const ChangeRow&) const = default;
};

class ChangesPanel final : public QFrame {
    Q_OBJECT
public:
    enum class State { reading, nothingEarlier, failed, compared };

    explicit ChangesPanel(QWidget* parent = nullptr);

    // `since` is the previous opening day, written out ("2 janvier 2027").
    void showState(State state);
    void setRows(const QString& since, std::vector<ChangeRow> rows);
    State state() const { return state_; }
    const std::vector<ChangeRow>& changeRows() const { return rows_; }
    QList<QPushButton*> rowButtons() const { return buttons_; }
    QPushButton* closeButton() const { return close_; }
    // The text under the title: the day compared with, or why nothing is listed.
    QString statusText() const;

signals:
    // A row was pressed: select this person or link.
    void rowChosen(const QString& id, bool person);
    void closeRequested();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void rebuild();
    void retranslate();

    State state_ = State::reading;
    QString since_;
    std::vector<ChangeRow> rows_;
    QList<QPushButton*> buttons_;
    QList<QWidget*> others_;
    QLabel* title_ = nullptr;
    QPushButton* close_ = nullptr;
    QLabel* status_ = nullptr;
    QWidget* list_ = nullptr;
    QVBoxLayout* listLayout_ = nullptr;
};

}  // namespace duradozedi::editor
