/*
 * Scores a password on each call of setPassword() and shows the result as a 6 px bar above a line
 * of text. The score, percentage and label key come from passwordStrength(); the animation then
 * moves shownPercent_ towards the new percentage and asks for a repaint at each step. Text and
 * colour follow score_ at once, while the bar's width eases.
 */
#include "vault/strength_meter.h"

#include <QAccessible>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "ui/ui.h"
#include "screens/password_strength.h"

namespace duradozedi {

namespace {

// Scores 0 and 1, like any value outside 2 to 4, fall to the default red.
QColor scoreColour(int score) {
    switch (score) {
        case 2: return QColor(0xf5, 0x9e, 0x0b);
        case 3: return QColor(0x65, 0xa3, 0x0d);
        case 4: return QColor(0x16, 0xa3, 0x4a);
        default: return QColor(0xdc, 0x26, 0x26);
    }
}

}  // namespace

StrengthMeter::StrengthMeter(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    // The 10 px on top keep the label clear of the 6 px bar that paintEvent() draws there.
    layout->setContentsMargins(0, 10, 0, 0);
    label_ = plainLabel(this);
    label_->setAccessibleDescription(QStringLiteral("status"));
    layout->addWidget(label_);
    animation_.setDuration(200);
    animation_.setEasingCurve(QEasingCurve::InOutCubic);
    connect(&animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        shownPercent_ = v.toDouble();
        update();
    });
    onLanguageChange(this, [this] { retranslate(); });
    hide();
}

void StrengthMeter::setPassword(const QString& password) {
    const auto s = genogram::screens::passwordStrength(password.toStdString());
    setVisible(!password.isEmpty());
    // Compared before the fields are overwritten, so a keystroke that leaves the result as it was
    // is not announced again.
    const bool changed = s.score != score_ || s.percent != percent_ || labelKey_ != qs(s.label);
    score_ = s.score;
    percent_ = s.percent;
    labelKey_ = qs(s.label);
    animation_.stop();
    // Starts from the width now shown, so typing during the 200 ms does not make the bar jump.
    animation_.setStartValue(shownPercent_);
    animation_.setEndValue(double(percent_));
    animation_.start();
    retranslate();
    if (changed && isVisible()) {
        QAccessibleEvent event(label_, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
    }
}

QString StrengthMeter::labelText() const { return label_->text(); }

void StrengthMeter::retranslate() {
    if (labelKey_.isEmpty()) {
        label_->clear();
        return;
    }
    label_->setText(tx("mdp.robustesse", {{"niveau", tx(labelKey_.toStdString()).toStdString()}}));
    label_->setAccessibleName(label_->text());
    label_->setStyleSheet(QStringLiteral("font-size: 12px; color: %1;").arg(scoreColour(score_).name()));
}

void StrengthMeter::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bar(0, 0, width(), 6);
    QPainterPath track;
    track.addRoundedRect(bar, 3, 3);
    painter.fillPath(track, QColor(0xe5, 0xe7, 0xeb));
    QPainterPath fill;
    // With a width of 300 and 50 percent shown, the fill is 150 px wide.
    fill.addRoundedRect(QRectF(0, 0, width() * shownPercent_ / 100.0, 6), 3, 3);
    painter.fillPath(fill, scoreColour(score_));
}

}  // namespace duradozedi
