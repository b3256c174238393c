/*
 * Keeps a slider, a year field and a button in step on one value: a past year, or none for today.
 * User input from any of them goes through choose(), which settles the state, redraws through
 * showState() and only then emits yearChosen. setRange() and setYear() change the same state from
 * outside without emitting. The syncing_ flag separates the two paths, since writing to the slider
 * or the field fires the same valueChanged signal as the user does.
 */
#include "editor/panels/year_control.h"

#include <QAccessible>
#include <QHBoxLayout>

#include <algorithm>

#include "ui/ui.h"

namespace duradozedi::editor {

YearControl::YearControl(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("anneeDossier"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    slider_ = new QSlider(Qt::Horizontal, this);
    slider_->setObjectName(QStringLiteral("anneeCurseur"));
    slider_->setFixedWidth(150);
    slider_->setSingleStep(1);
    slider_->setPageStep(10);
    slider_->setFocusPolicy(Qt::StrongFocus);
    slider_->setCursor(Qt::PointingHandCursor);
    slider_->setStyleSheet(
        QStringLiteral("QSlider { min-height: 30px; border-radius: 6px; }"
                       "QSlider:focus { background: #eaf1f7; }"
                       "QSlider::groove:horizontal { height: 4px; background: #d6dee6; "
                       "border-radius: 2px; margin: 0 7px; }"
                       "QSlider::sub-page:horizontal { height: 4px; background: #5b8db8; "
                       "border-radius: 2px; margin-left: 7px; }"
                       "QSlider::handle:horizontal { width: 12px; height: 12px; margin: -6px -7px; "
                       "border-radius: 8px;"
                       " background: white; border: 2px solid #446e96; }"));
    field_ = new QSpinBox(this);
    field_->setObjectName(QStringLiteral("anneeChamp"));
    // A year typed digit by digit is taken once it is whole (Enter or leaving the field).
    field_->setKeyboardTracking(false);
    field_->setButtonSymbols(QAbstractSpinBox::NoButtons);
    field_->setAlignment(Qt::AlignCenter);
    field_->setFixedWidth(64);
    field_->setStyleSheet(
        QStringLiteral("QSpinBox { font-size: 13px; min-height: 30px; border: 1px solid #d1d5db; "
                       "border-radius: 8px;"
                       " background: white; color: #33414f; padding: 0 4px; }"
                       "QSpinBox:focus { border: 2px solid #446e96; }"));
    guardWheel(field_);
    guardWheel(slider_);
    today_ = makeButton(this, ButtonKind::secondary);
    today_->setObjectName(QStringLiteral("anneeAujourdhui"));
    layout->addWidget(slider_);
    layout->addWidget(field_);
    layout->addWidget(today_);
    QWidget::setTabOrder(slider_, field_);
    QWidget::setTabOrder(field_, today_);

    connect(slider_, &QSlider::valueChanged, this, [this](int value) {
        if (!syncing_)
            choose(value);
    });
    connect(field_, &QSpinBox::valueChanged, this, [this](int value) {
        if (!syncing_)
            choose(value);
    });
    connect(today_, &QPushButton::clicked, this, [this] {
        // The button goes grey once today is back: the keys stay on the slider.
        if (today_->hasFocus())
            slider_->setFocus(Qt::OtherFocusReason);
        // The current year stands for today, so choose() turns it into no year at all.
        choose(current_);
    });
    onLanguageChange(this, [this] { retranslate(); });
    retranslate();
    // Starts without a first year, which hides the control until the owner gives a range.
    setRange(std::nullopt, current_);
}

QSize YearControl::minimumSizeHint() const {
    return {0, sizeHint().height()};
}

void YearControl::setRange(std::optional<int> first, int current) {
    current_ = current;
    first_ = first;
    // Keeps the minimum strictly below the current year, which std::clamp in choose() relies on.
    // With a first birth in 2024 and 2024 as current year, the range becomes 2023 to 2024.
    if (first_ && *first_ >= current_)
        first_ = current_ - 1;  // a birth this year: last year is still a step
    setVisible(first_.has_value());
    // Narrowing a range can move a widget's value and fire valueChanged; the flag keeps that from
    // counting as a user's choice.
    syncing_ = true;
    const int from = first_.value_or(current_ - 1);
    slider_->setRange(from, current_);
    field_->setRange(from, current_);
    syncing_ = false;
    // A year out of the new range (the first birth removed) is brought in.
    if (year_ && first_ && *year_ < *first_)
        year_ = *first_;
    // With nothing dated there is no year to stand in, so the view falls back to today.
    if (!first_)
        year_.reset();
    showState();
}

void YearControl::setYear(std::optional<int> year) {
    // The current year or a later one is stored as none, the same form choose() gives to today.
    year_ = year && *year < current_ ? year : std::nullopt;
    showState();
}

// Takes a value from the slider, the field or the button. In a range of 1950 to 2024, 2023 is
// stored as 2023, while 2024 is stored as none. The display is refreshed even when nothing
// changed, but the signal goes out only on a real change, after year_ and the widgets agree, so a
// listener reads the settled state.
void YearControl::choose(int value) {
    value = std::clamp(value, slider_->minimum(), current_);
    const std::optional<int> chosen = value < current_ ? std::optional<int>(value) : std::nullopt;
    const bool changed = chosen != year_;
    year_ = chosen;
    showState();
    if (changed)
        emit yearChosen(year_);
}

void YearControl::showState() {
    const int value = year_.value_or(current_);
    // Without the flag, setting the slider would call choose() and announce a year nobody picked.
    syncing_ = true;
    slider_->setValue(value);
    field_->setValue(value);
    syncing_ = false;
    today_->setEnabled(year_.has_value());
    const QString state =
        year_ ? tx("dates.familleEn", {{"annee", std::to_string(*year_)}}) : tx("temps.aujourdhui");
    // A screen reader hears the year as the slider's value, and what it means.
    if (slider_->accessibleDescription() != state) {
        slider_->setAccessibleDescription(state);
        field_->setAccessibleDescription(state);
        if (QAccessible::isActive()) {
            // The description changes without the focus moving, so assistive tools have to be
            // told; the event is built only when one is active.
            QAccessibleEvent event(slider_, QAccessible::DescriptionChanged);
            QAccessible::updateAccessibility(&event);
        }
    }
}

void YearControl::retranslate() {
    slider_->setAccessibleName(tx("temps.curseur"));
    slider_->setToolTip(tx("temps.curseur.aide"));
    field_->setAccessibleName(tx("temps.annee"));
    field_->setToolTip(tx("temps.curseur.aide"));
    today_->setText(tx("temps.aujourdhui"));
    today_->setAccessibleName(tx("temps.aujourdhui"));
    today_->setToolTip(tx("temps.aujourdhui.aide"));
    // Emptying the description makes the comparison in showState() see a difference, so both
    // descriptions are written again in the new language.
    slider_->setAccessibleDescription(QString());
    showState();
}

}  // namespace duradozedi::editor
