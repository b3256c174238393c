#pragma once
// The record bar's year: a slider and a year field that show the family as
// it stood in a chosen year, and "Aujourd'hui" to come back to the record as
// it is. The slider runs from the first dated birth to this year; its last
// step is today. Nothing dated, nothing to run over: the control hides.
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QWidget>

#include <optional>

namespace duradozedi::editor {

class YearControl final : public QWidget {
    Q_OBJECT
public:
    explicit YearControl(QWidget* parent = nullptr);

    // From `first` (none: nothing dated) to `current`, this year.
    void setRange(std::optional<int> first, int current);
    // Shows this year (none: today) without telling anyone.
    void setYear(std::optional<int> year);
    std::optional<int> year() const { return year_; }
    bool available() const { return first_.has_value(); }

    // No width of its own is required: the record bar puts the control on a
    // line of its own rather than let it widen the window.
    QSize minimumSizeHint() const override;

    QSlider* slider() const { return slider_; }
    QSpinBox* field() const { return field_; }
    QPushButton* todayButton() const { return today_; }

signals:
    // The user chose a year, or today (none).
    void yearChosen(std::optional<int> year);

private:
    void choose(int value);
    void retranslate();
    void showState();

    std::optional<int> first_;
    int current_ = 2000;
    std::optional<int> year_;
    bool syncing_ = false;
    QSlider* slider_ = nullptr;
    QSpinBox* field_ = nullptr;
    QPushButton* today_ = nullptr;
};

}  // namespace duradozedi::editor
