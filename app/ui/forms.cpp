#include "ui/forms.h"

#include <QMouseEvent>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "notation/dates.h"
#include "ui/ui.h"

namespace duradozedi {

// --- Disclosure section ------------------------------------------------------------------

CollapsibleSection::CollapsibleSection(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    header_ = new QToolButton(this);
    header_->setCheckable(true);
    header_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    header_->setArrowType(Qt::RightArrow);
    header_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    header_->setCursor(Qt::PointingHandCursor);
    header_->setStyleSheet(QStringLiteral(
        "QToolButton { border: none; background: transparent; font-size: 14px; font-weight: 700;"
        " color: #1f2937; padding: 6px 2px; text-align: left; }"
        "QToolButton:hover { color: #446e96; }"
        "QToolButton:focus { border: 2px solid #446e96; border-radius: 6px; }"));
    layout->addWidget(header_);
    content_ = new QWidget(this);
    bodyLayout_ = new QVBoxLayout(content_);
    bodyLayout_->setContentsMargins(4, 0, 0, 6);
    bodyLayout_->setSpacing(8);
    layout->addWidget(content_);
    content_->hide();
    // Toggled, not clicked: a screen reader's toggle action opens it too.
    connect(header_, &QToolButton::toggled, this, [this](bool open) {
        header_->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
        content_->setVisible(open);
        if (!settingState_) emit toggledByUser(open);
    });
}

void CollapsibleSection::setTitle(const QString& title) {
    header_->setText(title);
    header_->setAccessibleName(title);
}

void CollapsibleSection::setExpanded(bool open) {
    settingState_ = true;
    header_->setChecked(open);
    settingState_ = false;
    header_->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
    content_->setVisible(open);
}

// --- Date field -------------------------------------------------------------------------------

DateField::DateField(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(3);
    edit_ = new QLineEdit(this);
    edit_->setInputMethodHints(Qt::ImhPreferNumbers);
    layout->addWidget(edit_);
    warning_ = plainLabel(this, QStringLiteral("font-size: 12px; color: #92400e;"));
    warning_->hide();
    layout->addWidget(warning_);
    // Changed, not edited: a text set through the accessibility interface
    // (voice dictation) is the user's too.
    connect(edit_, &QLineEdit::textChanged, this, [this](const QString& text) {
        updateWarning();
        if (!settingText_) emit edited(text);
    });
    retranslate();
}

void DateField::setText(const QString& text) {
    settingText_ = true;
    showText(edit_, text);
    settingText_ = false;
    updateWarning();
}

void DateField::retranslate() { warning_->setText(tx("dates.formatInconnu")); }

void DateField::updateWarning() {
    const QString t = edit_->text();
    const bool unreadable = !t.trimmed().isEmpty() && !genogram::notation::parsePartialDate(t.toStdString());
    warning_->setVisible(unreadable);
    edit_->setProperty("invalid", unreadable);
    edit_->setAccessibleDescription(unreadable ? warning_->text() : QString());
}

// --- Resizable multi-line field ------------------------------------------------------------

ResizableTextEdit::ResizableTextEdit(int minimumHeight, QWidget* parent)
    : QWidget(parent), minimum_(minimumHeight) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    edit_ = new QPlainTextEdit(this);
    edit_->setFixedHeight(minimumHeight);
    edit_->setTabChangesFocus(true);
    layout->addWidget(edit_);
    grip_ = new QWidget(this);
    grip_->setFixedHeight(8);
    grip_->setCursor(Qt::SizeVerCursor);
    grip_->setStyleSheet(QStringLiteral("background: transparent; border-bottom: 2px solid #d6dee6;"));
    grip_->installEventFilter(this);
    layout->addWidget(grip_);
    connect(edit_, &QPlainTextEdit::textChanged, this, [this] {
        if (!settingText_) emit edited(edit_->toPlainText());
    });
}

void ResizableTextEdit::setText(const QString& text) {
    if (edit_->toPlainText() == text) return;
    settingText_ = true;
    edit_->setPlainText(text);
    settingText_ = false;
}

bool ResizableTextEdit::eventFilter(QObject* watched, QEvent* event) {
    if (watched == grip_) {
        if (event->type() == QEvent::MouseButtonPress) {
            const auto* m = static_cast<QMouseEvent*>(event);
            pressY_ = m->globalPosition().toPoint().y();
            pressHeight_ = edit_->height();
            return true;
        }
        if (event->type() == QEvent::MouseMove) {
            const auto* m = static_cast<QMouseEvent*>(event);
            if (m->buttons() & Qt::LeftButton) {
                edit_->setFixedHeight(std::max(minimum_, pressHeight_ + m->globalPosition().toPoint().y() - pressY_));
            }
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// --- Wrapping row --------------------------------------------------------------------------

FlowLayout::FlowLayout(QWidget* parent, int spacing) : QLayout(parent), gap_(spacing) {
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout() {
    for (auto* item : items_) delete item;
}

void FlowLayout::addItem(QLayoutItem* item) { items_.push_back(item); }

QLayoutItem* FlowLayout::itemAt(int index) const {
    return index >= 0 && index < count() ? items_[static_cast<std::size_t>(index)] : nullptr;
}

QLayoutItem* FlowLayout::takeAt(int index) {
    if (index < 0 || index >= count()) return nullptr;
    auto* item = items_[static_cast<std::size_t>(index)];
    items_.erase(items_.begin() + index);
    return item;
}

int FlowLayout::heightForWidth(int width) const { return arrange(QRect(0, 0, width, 0), false); }

QSize FlowLayout::minimumSize() const {
    QSize size;
    for (const auto* item : items_) size = size.expandedTo(item->minimumSize());
    return size;
}

QSize FlowLayout::sizeHint() const { return minimumSize(); }

void FlowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int FlowLayout::arrange(const QRect& rect, bool apply) const {
    int x = rect.x();
    int y = rect.y();
    int rowHeight = 0;
    for (auto* item : items_) {
        if (item->widget() != nullptr && item->widget()->isHidden()) continue;
        const QSize hint = item->sizeHint();
        if (x > rect.x() && x + hint.width() > rect.right() + 1) {
            x = rect.x();
            y += rowHeight + gap_;
            rowHeight = 0;
        }
        if (apply) item->setGeometry(QRect(QPoint(x, y), hint));
        x += hint.width() + gap_;
        rowHeight = std::max(rowHeight, hint.height());
    }
    return y + rowHeight - rect.y();
}

void fitComboWidth(QComboBox* combo) {
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    combo->setMinimumContentsLength(8);
    guardWheel(combo);
}

void fillCombo(QComboBox* combo, const std::vector<std::pair<QString, QString>>& entries) {
    const QSignalBlocker block(combo);
    const QVariant keep = combo->currentData();
    combo->clear();
    for (const auto& [value, label] : entries) combo->addItem(label, value);
    combo->setCurrentIndex(std::max(0, combo->findData(keep)));
}

void showComboValue(QComboBox* combo, const QString& value) {
    const QSignalBlocker block(combo);
    combo->setCurrentIndex(std::max(0, combo->findData(value)));
}

void showText(QLineEdit* edit, const QString& text) {
    if (edit->text() != text) edit->setText(text);
}

}  // namespace duradozedi
