#pragma once
// The password strength meter shown under every new-password field: a thin
// bar filled in the score's colour and the "Robustesse : …" line, announced
// politely to assistive technology. Nothing shows while the field is empty.
#include <QLabel>
#include <QVariantAnimation>
#include <QWidget>

namespace duradozedi {

class StrengthMeter final : public QWidget {
    Q_OBJECT
public:
    explicit StrengthMeter(QWidget* parent = nullptr);
    void setPassword(const QString& password);
    int score() const { return score_; }
    int percent() const { return percent_; }
    QString labelText() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void retranslate();

    QLabel* label_ = nullptr;
    QString labelKey_;
    int score_ = 0;
    int percent_ = 0;
    double shownPercent_ = 0;
    QVariantAnimation animation_;
};

}  // namespace duradozedi
