/*
 * Shows a help memo in a modal card: a fixed header over a scrolling body made of three text lists
 * and the legend of the notation. The body is never updated in place; one function builds it from
 * the translation catalogue, first on opening and again at each language change, putting the
 * scroll position back. The legend icons are drawn from the primitives that the notation code
 * supplies. The ways of closing share one function object, so the caller's onClose runs at most
 * once.
 */
#include "shell/help_window.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "notation/export_drawing.h"
#include "render/painter.h"
#include "ui/ui.h"

namespace duradozedi {

// Calls legendIcon() only for the width it leaves in its second argument, and drops the drawing.
// The width is rounded up, so that an icon 30.4 wide gets 31 px and isn't cut. The accessible name
// is set once, in the language of the moment; a language change replaces the widget along with the
// body.
LegendIconWidget::LegendIconWidget(const std::string& entry, QWidget* parent) : QWidget(parent), entry_(entry) {
    double width = 30;
    (void)genogram::notation::legendIcon(entry_, width);
    setFixedSize(int(std::ceil(width)), 26);
    setAccessibleName(qs(genogram::notation::legendLabel(entry_)));
}

// Asks for the primitives again at each paint, so nothing but the entry name is stored. The width
// is only there because the call requires it; the widget already has its size.
void LegendIconWidget::paintEvent(QPaintEvent*) {
    double width = 30;
    const auto icon = genogram::notation::legendIcon(entry_, width);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintPrimitives(painter, icon);
}

namespace {

// Home and End on a scroll area that has the focus: its top and its end.
class ScrollKeys final : public QObject {
public:
    // The scroll area is both parent and watched object, so the filter lives exactly as long as it
    // is needed.
    explicit ScrollKeys(QScrollArea* scroll) : QObject(scroll), scroll_(scroll) { scroll->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == scroll_ && event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            QScrollBar* bar = scroll_->verticalScrollBar();
            if (key == Qt::Key_Home || key == Qt::Key_End) {
                bar->setValue(key == Qt::Key_Home ? bar->minimum() : bar->maximum());
                // Consumes the key so that the scroll area doesn't handle it as well. Other keys
                // go on to it, which keeps the arrows and Page Up / Page Down working.
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QScrollArea* scroll_;
};

constexpr int kWidth = 620;
constexpr int kColumnMin = 180;
constexpr int kColumnGap = 18;

QLabel* heading(QWidget* parent, const char* key) {
    auto* label = plainLabel(parent, QStringLiteral("font-size: 14px; font-weight: 700; color: #6b7280;"
                                                    " letter-spacing: 0.8px; margin-top: 10px;"));
    // Put in capitals after the translation, so the catalogue can keep its texts in ordinary case.
    label->setText(tx(key).toUpper());
    return label;
}

// A list built from the numbered catalogue texts `prefix`.1, .2… up to the
// first missing number, each item with its emphasis.
QWidget* list(QWidget* parent, const char* prefix, bool numbered) {
    auto* box = new QWidget(parent);
    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(4, 0, 0, 0);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(4);
    // Serves as the grid row and, plus one, as the number shown: row 0 is marked "1.".
    int row = 0;
    for (const std::string& text : genogram::i18n::numberedTexts(prefix)) {
        auto* mark = plainLabel(box, QStringLiteral("font-size: 14px; color: #446e96;"), false);
        mark->setText(numbered ? QString::number(row + 1) + QLatin1Char('.') : QStringLiteral("•"));
        mark->setAlignment(Qt::AlignRight | Qt::AlignTop);
        auto* item = emphasisLabel(box, QStringLiteral("font-size: 14px;"));
        item->setObjectName(QStringLiteral("aideItem"));
        setEmphasisText(item, text);
        // Held at the top, so the mark stays beside the first line when the item wraps onto
        // several.
        grid->addWidget(mark, row, 0, Qt::AlignTop);
        grid->addWidget(item, row, 1);
        ++row;
    }
    // Gives the spare width to the texts; the marks keep to what they need.
    grid->setColumnStretch(1, 1);
    return box;
}

// Every sign of the notation, in legend order, each its icon beside its label.
QWidget* legend(QWidget* parent, int width) {
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("aideLegende"));
    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(kColumnGap);
    grid->setVerticalSpacing(6);
    // As many columns of at least 180 px as fit with gaps of 18 between them. Adding one gap to
    // the width makes up for the last column having none: 378 gives 396 / 198 = 2, while 377 gives
    // 1. The lower bound keeps the divisions by columns below from dividing by zero.
    const int columns = std::max(1, (width + kColumnGap) / (kColumnMin + kColumnGap));
    int i = 0;
    for (const std::string& entry : genogram::notation::legendOrder()) {
        auto* cell = new QWidget(box);
        auto* row = new QHBoxLayout(cell);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        row->addWidget(new LegendIconWidget(entry, cell), 0, Qt::AlignVCenter);
        auto* label = plainLabel(cell, QStringLiteral("font-size: 13px; color: #182737;"));
        label->setText(qs(genogram::notation::legendLabel(entry)));
        row->addWidget(label, 1);
        // Fills row by row: with two columns, the sixth entry (i = 5) goes to row 2, column 1,
        // both counted from 0.
        grid->addWidget(cell, i / columns, i % columns);
        ++i;
    }
    for (int c = 0; c < columns; ++c) grid->setColumnStretch(c, 1);
    return box;
}

}  // namespace

// The card's width and height are taken from the host once, at opening: a host 500 wide gives 468,
// and one 600 high gives 552. An empty onOpenGuide leaves out the guide button.
ModalOverlay* showHelp(QWidget* host, std::function<void()> onClose, std::function<void()> onOpenGuide) {
    auto* overlay = new ModalOverlay(host, std::min(kWidth, host->width() - 32), QColor(17, 24, 39, 128));
    overlay->setObjectName(QStringLiteral("aide"));
    QFrame* card = overlay->card();
    card->setFixedHeight(std::max(200, host->height() - 48));
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(20, 16, 20, 16);
    auto* header = new QHBoxLayout();
    auto* title = plainLabel(card, QStringLiteral("font-size: 20px; font-weight: 700; color: #1f2937;"), false);
    header->addWidget(title, 1);
    // Shared because each copy of a std::function would carry its own onClose, and each could then
    // run it. It is empty until it is assigned below, before any user can call it.
    auto close = std::make_shared<std::function<void()>>();
    QPushButton* guide = nullptr;
    if (onOpenGuide) {
        guide = makeButton(card, ButtonKind::secondary);
        guide->setObjectName(QStringLiteral("aideGuide"));
        guide->setStyleSheet(QStringLiteral("QPushButton { color: #446e96; background: #eaf1f7; border-color: #5b8db8; }"));
        header->addWidget(guide);
    }
    auto* closeButton = makeButton(card, ButtonKind::secondary);
    closeButton->setObjectName(QStringLiteral("aideFermer"));
    header->addWidget(closeButton);
    layout->addLayout(header);

    auto* scroll = new QScrollArea(card);
    scroll->setObjectName(QStringLiteral("aideDefilement"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    seeThrough(scroll);
    layout->addWidget(scroll, 1);
    // The memo takes the keyboard after its buttons: the arrows, Page Up /
    // Page Down, Home and End read it down to the legend.
    scroll->setFocusPolicy(Qt::StrongFocus);
    new ScrollKeys(scroll);

    // Every text of the memo, in the language in use; the body is built
    // afresh when the language changes, its reading place kept.
    auto fill = [=] {
        title->setText(QStringLiteral("💡 ") + tx("aide.titre"));
        scroll->setAccessibleName(tx("aide.titre"));
        if (guide) guide->setText(tx("guide.titre"));
        closeButton->setText(tx("aide.fermer"));
        closeButton->setAccessibleName(tx("aide.fermerAria"));
        // Read before the body is replaced, since the new one may change the scroll range. At the
        // first filling it is simply the start.
        const int at = scroll->verticalScrollBar()->value();
        auto* body = new QWidget(scroll);
        body->setObjectName(QStringLiteral("aideCorps"));
        auto* bl = new QVBoxLayout(body);
        bl->setContentsMargins(0, 0, 8, 0);
        bl->addWidget(heading(body, "aide.prise.titre"));
        bl->addWidget(list(body, "aide.prise", true));
        bl->addWidget(heading(body, "aide.gestes.titre"));
        bl->addWidget(list(body, "aide.gestes", false));
        bl->addWidget(heading(body, "aide.savoir.titre"));
        bl->addWidget(list(body, "aide.savoir", false));
        bl->addWidget(heading(body, "aide.legende.titre"));
        // The 48 px are the card's side margins of 20 each and the body's right margin of 8. A
        // card of 620 leaves 572, which makes two columns.
        bl->addWidget(legend(body, card->width() - 48));
        bl->addStretch();
        scroll->setWidget(body);  // the previous body goes with it
        seeThrough(scroll);
        // Sizes the new body now instead of at a later layout pass: setValue() clamps to the
        // current range, and a range not yet grown would lose the reading place.
        body->adjustSize();
        scroll->verticalScrollBar()->setValue(at);
    };
    fill();
    // Tied to the overlay because the function holds bare pointers to widgets inside it.
    onLanguageChange(overlay, fill);

    // Becomes null when the overlay is destroyed, so a late call to the closing function returns
    // without touching it.
    QPointer<ModalOverlay> guarded(overlay);
    *close = [guarded, onClose = std::move(onClose)]() mutable {
        if (!guarded) return;
        // Taken out and emptied before the dismissal, so that a second call finds nothing to run.
        // The callback comes last, once the overlay has been dismissed.
        auto callback = std::move(onClose);
        onClose = nullptr;
        guarded->dismiss();
        if (callback) callback();
    };
    QObject::connect(closeButton, &QPushButton::clicked, overlay, [close] { (*close)(); });
    if (guide) {
        // The memo closes first, which runs onClose, and the guide opens after it, so the two
        // aren't stacked.
        QObject::connect(guide, &QPushButton::clicked, overlay, [close, onOpenGuide] {
            (*close)();
            onOpenGuide();
        });
    }
    // The overlay's own ways of closing take the same path as the button, so they run onClose too.
    overlay->setCloseAction([close] { (*close)(); });
    overlay->setBackdropCloses(true);
    overlay->open(closeButton);
    return overlay;
}

}  // namespace duradozedi
