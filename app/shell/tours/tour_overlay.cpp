#include "shell/tours/tour_overlay.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QCursor>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRegularExpression>
#include <QVariantAnimation>
#include <QVBoxLayout>

#include "editor/canvas/canvas.h"
#include "editor/editor_document.h"
#include "ui/ui.h"

namespace duradozedi::tours {

// The dimmed window with its lit hole and ring; lets every press through.
class TourRing final : public QWidget {
public:
    explicit TourRing(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("visiteAnneau"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        glide_.setDuration(180);
        glide_.setEasingCurve(QEasingCurve::OutCubic);
        connect(&glide_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            shown_ = v.toRect();
            update();
        });
    }
    // The ring glides to a new place; it appears at once where there was none.
    void setTarget(const std::optional<QRect>& r) {
        if (r == target_) return;
        const std::optional<QRect> from = shown_;
        target_ = r;
        glide_.stop();
        if (!r || !from) {
            shown_ = r;
            update();
            return;
        }
        glide_.setStartValue(*from);
        glide_.setEndValue(*r);
        glide_.start();
    }
    const std::optional<QRect>& target() const { return target_; }

protected:
    void paintEvent(QPaintEvent*) override {
        if (!shown_) return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF ring = QRectF(*shown_).adjusted(-6, -6, 6, 6);
        QPainterPath hole;
        hole.addRoundedRect(ring, 12, 12);
        QPainterPath dim;
        dim.addRect(rect());
        p.fillPath(dim.subtracted(hole), QColor(17, 24, 39, 71));
        // The glow: widening strokes, fainter outwards.
        for (int i = 4; i >= 1; --i) {
            p.setPen(QPen(QColor(91, 141, 184, 28 * (5 - i)), 2 + i * 3));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(ring, 12, 12);
        }
        p.setPen(QPen(QColor(theme::kAccent), 2));
        p.drawRoundedRect(ring, 12, 12);
    }

private:
    std::optional<QRect> target_;
    std::optional<QRect> shown_;  // where it is drawn, on its way to the target
    QVariantAnimation glide_;
};

TourOverlay::TourOverlay(QWidget* root, RunningTour tour, std::function<void(std::optional<int>)> onStep)
    : QObject(root), root_(root), tour_(std::move(tour)), onStep_(std::move(onStep)) {
    QWidget* window = root->window();
    ring_ = new TourRing(window);
    bubble_ = new QFrame(window);
    bubble_->setObjectName(QStringLiteral("visiteBulle"));
    bubble_->setStyleSheet(QStringLiteral("#visiteBulle { background: white; border: 1px solid #5b8db8; border-radius: 12px; }"));
    bubble_->setFocusPolicy(Qt::NoFocus);
    auto* layout = new QVBoxLayout(bubble_);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->setSpacing(6);
    position_ = plainLabel(bubble_, QStringLiteral("font-size: 11.5px; font-weight: 700; color: #446e96;"), false);
    text_ = emphasisLabel(bubble_, QStringLiteral("font-size: 13.5px; color: #33414f;"));
    hint_ = plainLabel(bubble_, QStringLiteral("font-size: 13px; color: #8A5A16;"));
    hint_->setObjectName(QStringLiteral("visiteAttente"));
    // The keys of the tour, told where the keyboard user reads the step.
    keys_ = plainLabel(bubble_, QStringLiteral("font-size: 11.5px; color: #64748b;"));
    keys_->setObjectName(QStringLiteral("visiteTouches"));
    auto* buttons = new QHBoxLayout();
    next_ = makeButton(bubble_, ButtonKind::primary);
    next_->setObjectName(QStringLiteral("visiteSuivant"));
    quit_ = makeButton(bubble_, ButtonKind::secondary);
    quit_->setObjectName(QStringLiteral("visiteQuitter"));
    buttons->addWidget(next_);
    buttons->addStretch();
    buttons->addWidget(quit_);
    layout->addWidget(position_);
    layout->addWidget(text_);
    layout->addWidget(hint_);
    layout->addWidget(keys_);
    layout->addLayout(buttons);
    connect(next_, &QPushButton::clicked, this, [this] { advance(); });
    connect(quit_, &QPushButton::clicked, this, [this] { end(); });
    onLanguageChange(this, [this] { retranslate(); });
    ring_->show();
    bubble_->show();
    retranslate();
    restack();
    refresh();
    frames_.setInterval(16);
    connect(&frames_, &QTimer::timeout, this, [this] { refresh(); });
    frames_.start();
}

TourOverlay::~TourOverlay() {
    qApp->removeEventFilter(this);
    delete ring_.data();
    delete bubble_.data();
}

QWidget* TourOverlay::ring() const { return ring_; }

const Tour* TourOverlay::tour() const { return tourFor(tour_.section); }

const TourStep* TourOverlay::step() const {
    const Tour* t = tour();
    if (t == nullptr || tour_.step < 0 || tour_.step >= int(t->steps.size())) return nullptr;
    return &t->steps[std::size_t(tour_.step)];
}

QString TourOverlay::hint() const { return hintKey_.isEmpty() ? QString() : tx(hintKey_.toStdString()); }

void TourOverlay::restack() {
    // The last filter installed hears the events first: the tour's Escape
    // comes before the screen's own handlers, even those of a screen opened
    // after the tour began.
    qApp->removeEventFilter(this);
    qApp->installEventFilter(this);
    ring_->raise();
    bubble_->raise();
}

void TourOverlay::retranslate() {
    const Tour* t = tour();
    const TourStep* s = step();
    if (t == nullptr || s == nullptr) return;
    const int total = int(t->steps.size());
    position_->setText(tx("visite.etape", {{"n", tour_.step + 1}, {"total", total}}).toUpper());
    const std::string text = genogram::i18n::translate(stepTextKey(*t, *s));
    setEmphasisText(text_, text);
    const bool last = tour_.step == total - 1;
    next_->setText(last ? tx("guide.commencer") : tx("visite.suivant"));
    next_->setVisible(s->kind == StepKind::repere);
    quit_->setText(tx("visite.quitter"));
    hint_->setText(hint());
    hint_->setVisible(!hintKey_.isEmpty());
    keys_->setText(tx("visite.touches"));
    // Read by screen readers: the bubble is named as the guide and describes
    // the step; its buttons carry the same description, so that the step is
    // read out when F6 brings the focus to them.
    bubble_->setAccessibleName(tx("guide.titre"));
    QString description = position_->text() + QStringLiteral(". ") + text_->text().remove(QRegularExpression(QStringLiteral("<[^>]*>")));
    if (!hintKey_.isEmpty()) description += QStringLiteral(" ") + hint();
    description += QStringLiteral(" ") + keys_->text();
    for (QWidget* w : std::initializer_list<QWidget*>{bubble_, next_, quit_}) {
        if (w->accessibleDescription() == description) continue;
        w->setAccessibleDescription(description);
        QAccessibleEvent event(w, QAccessible::DescriptionChanged);
        QAccessible::updateAccessibility(&event);
    }
    place();
}

void TourOverlay::refresh() {
    if (ended_ || !root_ || !ring_ || !bubble_) return;
    const TourStep* s = step();
    if (s == nullptr) return;
    const QString marker = QString::fromLatin1(s->marker);
    // An element scrolled out of its panel (the card's timeline below its
    // fields) is brought into view once, when the step first finds it; after
    // that the user scrolls as they like and the ring follows.
    if (shownInStep_ != tour_.step && markedWidget(root_, marker) != nullptr) {
        // Tried on the next frames too, as a panel just opened is still
        // being laid out; given up after half a second.
        if (!bringIntoView(root_, marker) || ++scrollTries_ > 30) {
            shownInStep_ = tour_.step;
            scrollTries_ = 0;
        }
    }
    if (s->kind == StepKind::action) watchAction(marker);
    std::optional<QRect> found = markerRect(root_, marker);
    if (found) found->moveTopLeft(root_->mapTo(ring_->parentWidget(), found->topLeft()));
    if (found) seenInStep_ = tour_.step;
    else if (s->doneWhenGone && seenInStep_ == tour_.step) {
        // Done as the step asked (the name typed and validated): on to the
        // next step, or the end.
        seenInStep_ = -1;
        advanceSoon(tour_.step);
        return;
    }
    QString key;
    if (!found) {
        const bool inRecord = markedWidget(root_, QStringLiteral("canevas")) != nullptr;
        const TourScreen screen = tour()->screen;
        if (screen == TourScreen::dossier && !inRecord) key = QStringLiteral("visite.attente.dossier");
        else if (screen == TourScreen::accueil && inRecord) key = QStringLiteral("visite.attente.accueil");
        // On the right screen, yet the element is not shown (a panel closed,
        // a branch folded): say so rather than ring nothing.
        else key = QStringLiteral("visite.introuvable");
    }
    const QSize windowSize = ring_->parentWidget()->size();
    const bool changed = found != target_ || key != hintKey_ || windowSize != windowSize_;
    windowSize_ = windowSize;
    target_ = found;
    if (key != hintKey_) {
        hintKey_ = key;
        retranslate();
    }
    ring_->setGeometry(ring_->parentWidget()->rect());
    ring_->setTarget(target_);
    if (changed || placeLater_) place();
    QWidget* window = ring_->parentWidget();
    if (!window->children().isEmpty() && window->children().constLast() != bubble_) restack();
}

void TourOverlay::place() {
    // Never moved from under a pressed button: the press's release must
    // land on the button it began on. It moves once the button is let go.
    placeLater_ = QApplication::mouseButtons() != Qt::NoButton && bubble_->isVisible() &&
                  bubble_->rect().contains(bubble_->mapFromGlobal(QCursor::pos()));
    if (placeLater_) return;
    QWidget* window = bubble_->parentWidget();
    const int width = std::min(340, window->width() - 24);
    bubble_->setFixedWidth(width);
    const int height = bubble_->hasHeightForWidth() ? bubble_->heightForWidth(width) : bubble_->sizeHint().height();
    std::optional<QRect> menu;
    if (const TourStep* s = step(); s != nullptr && target_ && root_) {
        menu = markerMenuRect(root_, QString::fromLatin1(s->marker));
        if (menu) menu->moveTopLeft(root_->mapTo(window, menu->topLeft()));
    }
    bubble_->setGeometry(
        bubbleGeometry(window->size(), target_, std::max(height, bubble_->minimumSizeHint().height()), menu));
}

void TourOverlay::advance() {
    if (ended_) return;
    const Tour* t = tour();
    if (t == nullptr || tour_.step + 1 >= int(t->steps.size())) {
        end();
        return;
    }
    ++tour_.step;
    hintKey_.clear();
    target_.reset();
    retranslate();
    refresh();
    if (onStep_) onStep_(tour_.step);
}

void TourOverlay::watchAction(const QString& marker) {
    QWidget* w = markedWidget(root_, marker);
    const int at = tour_.step;
    // A press through the accessibility interface sends no mouse or key
    // event: the button's click and the index person's selection say it.
    if (marker == QLatin1String("canevas-patient")) {
        auto* canvas = qobject_cast<editor::GenogramCanvas*>(w);
        const bool chosen = canvas != nullptr && canvas->document().selectedPerson() == std::optional<std::string>("patient");
        if (patientStep_ == at && chosen && !patientChosen_) advanceSoon(at);
        patientStep_ = at;
        patientChosen_ = chosen;
        return;
    }
    auto* button = qobject_cast<QAbstractButton*>(w);
    if (button == watched_) return;
    disconnect(clickWatch_);
    disconnect(toggleWatch_);
    watched_ = button;
    if (button == nullptr) return;
    clickWatch_ = connect(button, &QAbstractButton::clicked, this, [this, at] { advanceSoon(at); });
    // A toggle pressed through the accessibility interface toggles without
    // a click.
    toggleWatch_ = connect(button, &QAbstractButton::toggled, this, [this, at] { advanceSoon(at); });
}

void TourOverlay::advanceSoon(int from) {
    // One press reaches several widgets as it propagates, and a click is
    // heard at its press and again when it is released: one step only.
    if (advancing_ || from != tour_.step) return;
    advancing_ = true;
    QTimer::singleShot(0, this, [this] {
        advancing_ = false;
        advance();
    });
}

void TourOverlay::end() {
    if (ended_) return;
    ended_ = true;
    frames_.stop();
    qApp->removeEventFilter(this);
    ring_->hide();
    bubble_->hide();
    if (focusBeforeBubble_ && bubble_->isAncestorOf(QApplication::focusWidget())) focusBeforeBubble_->setFocus();
    auto callback = onStep_;
    if (callback) callback(std::nullopt);  // the root deletes the overlay
}

bool TourOverlay::eventFilter(QObject* watched, QEvent* event) {
    if (ended_ || !root_) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget == nullptr || !widget->isWidgetType()) return false;
    QWidget* window = root_->window();
    const bool ours = widget->window() == window ||
                      (widget->window()->parentWidget() != nullptr && widget->window()->parentWidget()->window() == window);
    if (!ours) return false;
    // A native dialog (an alert, a file chooser) keeps its own keys.
    if (QWidget* modal = QApplication::activeModalWidget(); modal != nullptr && modal != window) return false;
    const auto type = event->type();
    if (type == QEvent::KeyPress || type == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
            if (type == QEvent::KeyPress) end();
            event->accept();
            return true;  // nobody else hears this Escape
        }
        if (type != QEvent::KeyPress) return false;
        if (key->key() == Qt::Key_F6) {
            if (bubble_->isAncestorOf(QApplication::focusWidget())) {
                if (focusBeforeBubble_) focusBeforeBubble_->setFocus(Qt::TabFocusReason);
            } else {
                focusBeforeBubble_ = QApplication::focusWidget();
                (next_->isVisible() ? next_ : quit_)->setFocus(Qt::TabFocusReason);
            }
            return true;
        }
        const TourStep* s = step();
        if (s != nullptr && s->kind == StepKind::action && !key->isAutoRepeat() &&
            (key->key() == Qt::Key_Space || key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            !bubble_->isAncestorOf(QApplication::focusWidget()) &&
            focusInMarker(QApplication::focusWidget(), QString::fromLatin1(s->marker))) {
            // Moves on once the key has done its work.
            advanceSoon(tour_.step);
        }
        return false;
    }
    if (type == QEvent::MouseButtonPress) {
        const TourStep* s = step();
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (s != nullptr && s->kind == StepKind::action && mouse->button() == Qt::LeftButton &&
            !bubble_->isAncestorOf(widget) && widget != bubble_ &&
            pressHitsMarker(widget, mouse->globalPosition().toPoint(), QString::fromLatin1(s->marker))) {
            advanceSoon(tour_.step);
        }
        return false;
    }
    return false;
}

}  // namespace duradozedi::tours
