/*
 * Shows the guide as a modal card: a foldable contents column beside a welcome page and a single
 * section page that is refilled for each section. The position and the fold flags are the reading
 * state; clicks change them and call refresh(), which rewrites texts, visibility and highlights
 * from the translation catalogue, as a language change also does. Buttons, chapter cards and texts
 * are tied together by the order of guideSections(). Leaving goes through close() or startTour(),
 * which take their callback out of the guide, dismiss the overlay and only then run it.
 */
#include "shell/guide_dialog.h"

#include <QAbstractButton>
#include <QEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "shell/tours/tours.h"
#include "ui/ui.h"

namespace duradozedi {

// An entry's place in this list is its index throughout the guide. Each chapter must stay one
// unbroken run, in the order of kChapters and six entries long: the chapter cards open index 0 or
// 6, and showSection() takes an index below 6 for the first chapter.
const std::vector<GuideSection>& guideSections() {
    // Built at the first call and never changed, so the references that refresh() and startTour()
    // take to its entries stay valid.
    static const std::vector<GuideSection> sections = {
        {"base", "dossier"},        {"base", "proches"},     {"base", "fiche"},
        {"base", "liens"},          {"base", "rendre"},      {"base", "restaurer"},
        {"avance", "anonymiser"},   {"avance", "evenements"}, {"avance", "calques"},
        {"avance", "analyse"},      {"avance", "clavier"},   {"avance", "proteger"},
    };
    return sections;
}

namespace {

// The names are also parts of the catalogue keys, as in "guide.base.titre". Other loops count to 2
// over this array, so a third chapter needs those bounds changed too.
constexpr const char* kChapters[] = {"base", "avance"};

// A chapter on the welcome page: its title over its wrapped description, the
// whole card one button.
class ChapterCard final : public QAbstractButton {
public:
    explicit ChapterCard(QWidget* parent) : QAbstractButton(parent) {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        // Has the card repainted when the pointer enters or leaves, without which the lit colours
        // of paintEvent() would lag behind.
        setAttribute(Qt::WA_Hover);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        // Makes the layout ask heightForWidth(): a narrower card wraps its description onto more
        // lines and needs more height.
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
    void setTexts(const QString& title, const QString& description) {
        title_ = title;
        description_ = description;
        setAccessibleName(title);
        setAccessibleDescription(description);
        // A new text may wrap to another number of lines, so the layout must ask for the height
        // again; update() alone would only repaint at the old size.
        updateGeometry();
        update();
    }
    bool hasHeightForWidth() const override { return true; }
    // Must agree with the positions in paintEvent(). With the 15 px title, the fixed part is 20 +
    // 15 + 8 = 43: the description starts at 18 + 15 = 33, which leaves 10 px under it. The 24 px
    // taken off the width are the two side margins of 12, and the floor of 10 keeps the wrapping
    // width positive on a tiny card.
    int heightForWidth(int w) const override {
        const int inner = qMax(10, w - 24);
        return 20 + titleFont().pixelSize() + 8 +
               QFontMetrics(bodyFont()).boundingRect(QRect(0, 0, inner, 10000), Qt::TextWordWrap, description_).height();
    }
    QSize sizeHint() const override { return {300, heightForWidth(300)}; }
    // The minimum height follows the width the card has now, so that a layout can't squeeze the
    // description; 60 stands in until there is a width.
    QSize minimumSizeHint() const override { return {120, width() > 0 ? heightForWidth(width()) : 60}; }

protected:
    void keyPressEvent(QKeyEvent* event) override {
        // Return and Enter click at once; the other keys, Space among them, keep the handling of
        // the base class.
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) click();
        else QAbstractButton::keyPressEvent(event);
    }
    void resizeEvent(QResizeEvent* event) override {
        QAbstractButton::resizeEvent(event);
        // minimumSizeHint() depends on the current width, so each resize makes the earlier answer
        // out of date.
        updateGeometry();
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const bool lit = underMouse() || hasFocus();
        p.setPen(QPen(lit ? QColor(0x5b, 0x8d, 0xb8) : QColor(0xd6, 0xde, 0xe6), 1));
        p.setBrush(lit ? QColor(0xea, 0xf1, 0xf7) : QColor(Qt::white));
        // The half-pixel inset centres the 1 px outline on whole pixels, which keeps its straight
        // edges sharp and inside the widget.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
        p.setPen(QColor(0x1f, 0x29, 0x37));
        p.setFont(titleFont());
        p.drawText(QRect(12, 10, width() - 24, titleFont().pixelSize() + 6), Qt::AlignLeft | Qt::AlignVCenter, title_);
        p.setFont(bodyFont());
        p.setPen(QColor(0x33, 0x41, 0x4f));
        p.drawText(QRect(12, 18 + titleFont().pixelSize(), width() - 24, height()), Qt::TextWordWrap, description_);
    }

private:
    QFont titleFont() const {
        QFont f = font();
        f.setPixelSize(15);
        f.setBold(true);
        return f;
    }
    QFont bodyFont() const {
        QFont f = font();
        f.setPixelSize(13);
        return f;
    }
    QString title_, description_;
};

// Builds the catalogue key of one text of a section: {"base", "dossier"} with "titre" gives
// "guide.base.dossier.titre".
std::string key(const GuideSection& s, const char* leaf) {
    return std::string("guide.") + s.chapter + "." + s.section + "." + leaf;
}

// The guide's state and widgets; lives as long as the overlay.
class Guide final : public QObject {
public:
    // Creates the widgets almost without text, as refresh() supplies it. The overlay is the
    // QObject parent, so the guide is destroyed with it. An empty onExample leaves out its button
    // for good, while an empty onTour keeps the tour button hidden.
    Guide(ModalOverlay* overlay, std::function<void()> onClose, std::function<void()> onExample, TourAction onTour)
        : QObject(overlay),
          overlay_(overlay),
          onClose_(std::move(onClose)),
          onExample_(std::move(onExample)),
          onTour_(std::move(onTour)) {
        QFrame* card = overlay->card();
        auto* layout = new QVBoxLayout(card);
        layout->setContentsMargins(20, 16, 20, 16);
        auto* header = new QHBoxLayout();
        title_ = plainLabel(card, QStringLiteral("font-size: 18px; font-weight: 700; color: #1f2937;"), false);
        close_ = makeButton(card, ButtonKind::secondary);
        close_->setObjectName(QStringLiteral("fermer"));
        close_->setText(QStringLiteral("×"));
        header->addWidget(title_, 1);
        header->addWidget(close_);
        layout->addLayout(header);

        auto* body = new QHBoxLayout();
        // Contents.
        auto* contentsScroll = contentsScroll_ = new QScrollArea(card);
        contentsScroll->setWidgetResizable(true);
        contentsScroll->setFixedWidth(232);
        auto* contents = new QWidget(contentsScroll);
        auto* cl = new QVBoxLayout(contents);
        cl->setContentsMargins(0, 0, 8, 0);
        sommaire_ = plainLabel(contents, QStringLiteral("font-size: 12px; font-weight: 700; color: #64748b;"));
        cl->addWidget(sommaire_);
        // Runs on across both chapters, so the first gets 0 to 5 and the second 6 to 11, the same
        // numbers as in guideSections().
        int index = 0;
        for (const char* chapter : kChapters) {
            auto* head = makeButton(contents, ButtonKind::link);
            head->setStyleSheet(QStringLiteral("QPushButton { text-align: left; text-decoration: none; font-weight: 700; color: #1f2937; }"));
            chapterButtons_ << head;
            cl->addWidget(head);
            QList<QPushButton*> items;
            for (const auto& s : guideSections()) {
                if (std::string(s.chapter) != chapter) continue;
                auto* item = makeButton(contents, ButtonKind::link);
                // Copied into the lambda by value: a reference to the counter would dangle once
                // the constructor returns.
                const int at = index++;
                connect(item, &QPushButton::clicked, this, [this, at] { showSection(at); });
                sectionButtons_ << item;
                items << item;
                cl->addWidget(item);
            }
            // The heading was just appended, so its index is the size less one; the same number
            // selects its flag in folded_.
            const int c = int(chapterButtons_.size()) - 1;
            folded_ << false;
            connect(head, &QPushButton::clicked, this, [this, c] {
                // Folding only hides the items in the contents; the section being read stays open,
                // even when it belongs to the folded chapter.
                folded_[c] = !folded_[c];
                refresh();
            });
        }
        cl->addStretch();
        contentsScroll->setWidget(contents);
        seeThrough(contentsScroll);
        contentsScroll->setStyleSheet(QStringLiteral("QScrollArea { border-right: 1px solid #e5e7eb; }"));
        body->addWidget(contentsScroll);

        // Reading pane: the welcome page or a section.
        pages_ = new QStackedWidget(card);
        auto* welcome = new QWidget(pages_);
        auto* wl = new QVBoxLayout(welcome);
        intro_ = plainLabel(welcome, QStringLiteral("font-size: 14px;"));
        choose_ = plainLabel(welcome, QStringLiteral("font-size: 14px; font-weight: 600;"));
        wl->addWidget(intro_);
        wl->addWidget(choose_);
        for (int c = 0; c < 2; ++c) {
            auto* cardButton = new ChapterCard(welcome);
            cardButton->setObjectName(QStringLiteral("chapitre"));
            // The index of the chapter's first section in guideSections().
            const int first = c == 0 ? 0 : 6;
            connect(cardButton, &QAbstractButton::clicked, this, [this, first] { showSection(first); });
            chapterCards_ << cardButton;
            wl->addWidget(cardButton);
        }
        wl->addStretch();
        // The welcome page is added first and the section page second: refresh() selects them by
        // these indexes, 0 and 1.
        pages_->addWidget(welcome);
        auto* sectionScroll = sectionScroll_ = new QScrollArea(pages_);
        sectionScroll->setWidgetResizable(true);
        sectionScroll->setFrameShape(QFrame::NoFrame);
        auto* section = new QWidget(sectionScroll);
        auto* sl = new QVBoxLayout(section);
        position_ = plainLabel(section, QStringLiteral("font-size: 12px; color: #64748b;"));
        sectionTitle_ = plainLabel(section, QStringLiteral("font-size: 17px; font-weight: 700; color: #1f2937;"));
        sectionText_ = emphasisLabel(section, QStringLiteral("font-size: 14px;"));
        auto* tipBox = new QFrame(section);
        tipBox->setObjectName(QStringLiteral("astuce"));
        tipBox->setStyleSheet(QStringLiteral("#astuce { background: #eaf1f7; border-radius: 8px; }"));
        auto* tl = new QVBoxLayout(tipBox);
        tipTitle_ = plainLabel(tipBox, QStringLiteral("font-size: 13px; font-weight: 700; color: #446e96;"));
        tipText_ = emphasisLabel(tipBox, QStringLiteral("font-size: 13.5px;"));
        tl->addWidget(tipTitle_);
        tl->addWidget(tipText_);
        for (QWidget* w : std::initializer_list<QWidget*>{position_, sectionTitle_, sectionText_, tipBox}) sl->addWidget(w);
        tour_ = makeButton(section, ButtonKind::secondary);
        tour_->setObjectName(QStringLiteral("visiteBouton"));
        connect(tour_, &QPushButton::clicked, this, [this] { startTour(); });
        sl->addWidget(tour_, 0, Qt::AlignLeft);
        sl->addStretch();
        sectionScroll->setWidget(section);
        seeThrough(sectionScroll);
        pages_->addWidget(sectionScroll);
        body->addWidget(pages_, 1);
        layout->addLayout(body, 1);

        // Footer.
        auto* footer = new QHBoxLayout();
        previous_ = makeButton(card, ButtonKind::secondary);
        previous_->setObjectName(QStringLiteral("precedent"));
        next_ = makeButton(card, ButtonKind::primary);
        next_->setObjectName(QStringLiteral("suivant"));
        next_->setMinimumWidth(200);
        footer->addWidget(previous_);
        footer->addStretch();
        if (onExample_) {
            example_ = makeButton(card, ButtonKind::secondary);
            example_->setObjectName(QStringLiteral("voirExemple"));
            footer->addWidget(example_);
            // The guide closes as it would by its own button, then the example opens.
            connect(example_, &QPushButton::clicked, this, [this] {
                // Moved to a local first, because the guide belongs to the overlay that close()
                // dismisses and no member should be read after that. The member is then set to
                // null, as a moved-from std::function has no specified content.
                auto example = std::move(onExample_);
                onExample_ = nullptr;
                close();
                if (example) example();
            });
        }
        footer->addWidget(next_);
        layout->addLayout(footer);

        connect(close_, &QPushButton::clicked, this, [this] { close(); });
        // From the first section, index 0, this leads back to the welcome page. On the welcome
        // page itself the button is hidden.
        connect(previous_, &QPushButton::clicked, this, [this] {
            if (current_ <= 0) showWelcome();
            else showSection(current_ - 1);
        });
        // Closes on the welcome page and on the last section, the two cases in which refresh()
        // gives the button its "guide.commencer" text. The two conditions must stay alike, or the
        // label would announce something else than the click does.
        connect(next_, &QPushButton::clicked, this, [this] {
            if (current_ < 0 || current_ == int(guideSections().size()) - 1) close();
            else showSection(current_ + 1);
        });
        // Sends the overlay's own ways of closing through close(), so that onClose_ runs for them
        // as it does for the × button.
        overlay->setCloseAction([this] { close(); });
        overlay->setBackdropCloses(true);
        onLanguageChange(this, [this] { refresh(); });
        // Gives the card its first size; from here on the event filter repeats this whenever the
        // overlay is resized.
        fit();
        overlay->installEventFilter(this);
        // Has to come after all the widgets and lists are in place, since it uses them without
        // checking, apart from example_.
        refresh();
    }

    QPushButton* firstFocus() const { return next_; }
    int current() const { return current_; }

    void showWelcome() {
        current_ = -1;
        refresh();
    }
    // The index must lie within guideSections(), as refresh() reads the entry unchecked. The
    // callers see to it: the buttons and cards carry fixed indexes, and the footer turns back or
    // closes at either end.
    void showSection(int index) {
        current_ = index;
        // Choosing a section unfolds its chapter.
        folded_[index < 6 ? 0 : 1] = false;
        refresh();
    }

protected:
    // Only watches: the event is passed on, so the overlay still handles its own resize.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == overlay_ && event->type() == QEvent::Resize) fit();
        return QObject::eventFilter(watched, event);
    }

private:
    // Sizes the card from the overlay's parent: at most 760 wide with 24 px kept free, and 88 % of
    // its height. A parent of 500 by 1000 gives a card of 476 by 880. The fixed height keeps the
    // card from jumping between long and short sections; the panes scroll instead.
    void fit() {
        QWidget* host = overlay_->parentWidget();
        if (!host) return;
        overlay_->card()->setFixedWidth(qMin(760, host->width() - 24));
        overlay_->card()->setFixedHeight(int(host->height() * 0.88));
    }

    // Does nothing on the welcome page or without an action. The section name, such as
    // "base.dossier", and the action are copied or moved into locals before the dismissal, so the
    // last call needs nothing from the guide.
    void startTour() {
        if (current_ < 0 || !onTour_) return;
        const auto& s = guideSections()[std::size_t(current_)];
        const std::string full = std::string(s.chapter) + "." + s.section;
        auto tour = std::move(onTour_);
        onClose_ = nullptr;  // a tour is not a reading: the welcome guide comes back
        overlay_->dismiss();
        tour(full);
    }

    // The callback is moved out before the overlay is dismissed, so it runs at most once however
    // often closing is asked for, and no longer depends on the guide. It runs last, when it may
    // open something else in the overlay's place.
    void close() {
        auto callback = std::move(onClose_);
        onClose_ = nullptr;
        overlay_->dismiss();
        if (callback) callback();
    }

    // Derives what is shown from current_, folded_ and the language, and may be called at any time
    // after construction. A new state only has to be stored before calling it.
    void refresh() {
        title_->setText(tx("guide.titre"));
        close_->setAccessibleName(tx("guide.fermer"));
        close_->setToolTip(tx("guide.fermer").toHtmlEscaped());
        sommaire_->setText(tx("guide.sommaire"));
        // The scrolling panes take the keyboard focus (their arrows scroll):
        // named, as what they hold.
        contentsScroll_->setAccessibleName(tx("guide.sommaire"));
        int index = 0;
        for (int c = 0; c < 2; ++c) {
            // A std::string, so that the comparison with s.chapter below is between contents and
            // not between pointers.
            const std::string chapter = kChapters[c];
            chapterButtons_[c]->setText((folded_[c] ? QStringLiteral("▸ ") : QStringLiteral("▾ ")) +
                                        tx("guide." + chapter + ".titre"));
            chapterCards_[c]->setTexts(tx("guide." + chapter + ".titre"), tx("guide." + chapter + ".description"));
            for (const auto& s : guideSections()) {
                if (chapter != s.chapter) continue;
                QPushButton* item = sectionButtons_[index];
                item->setText(tx(key(s, "titre")));
                item->setVisible(!folded_[c]);
                // On the welcome page current_ is -1, which matches no item, so nothing is
                // highlighted.
                const bool active = index == current_;
                item->setStyleSheet(active ? QStringLiteral("QPushButton { text-align: left; text-decoration: none;"
                                                           " color: #446e96; font-weight: 700; background: #eaf1f7; }")
                                           : QStringLiteral("QPushButton { text-align: left; text-decoration: none; color: #33414f; }"));
                // Counts folded items too: they are hidden but keep their place in
                // sectionButtons_.
                ++index;
            }
        }
        intro_->setText(tx("guide.intro"));
        choose_->setText(tx("guide.choisir"));
        const int total = int(guideSections().size());
        pages_->setCurrentIndex(current_ < 0 ? 0 : 1);
        // The section page is left as it was while the welcome page shows; showSection() refreshes
        // it when it is next needed, in the language then in use.
        if (current_ >= 0) {
            const auto& s = guideSections()[std::size_t(current_)];
            // Counted from 1 for the reader: index 0 of twelve reads as n = 1, total = 12.
            position_->setText(tx("guide.position", {{"n", current_ + 1}, {"total", total}}));
            sectionTitle_->setText(tx(key(s, "titre")));
            sectionScroll_->setAccessibleName(sectionTitle_->text());
            setEmphasisText(sectionText_, genogram::i18n::translate(key(s, "texte")));
            tipTitle_->setText(tx("guide.astuce"));
            setEmphasisText(tipText_, genogram::i18n::translate(key(s, "astuce")));
            const std::string full = std::string(s.chapter) + "." + s.section;
            // Needs both an action to run and a tour that exists for this section; either one
            // missing hides the button.
            tour_->setVisible(onTour_ && tours::tourFor(full) != nullptr);
            tour_->setText(QStringLiteral("▶ ") + tx("visite.bouton"));
            tour_->setAccessibleName(tx("visite.bouton"));
            tour_->setAccessibleDescription(tx("visite.bouton.aide"));
            tour_->setToolTip(tx("visite.bouton.aide").toHtmlEscaped());
        }
        previous_->setVisible(current_ >= 0);
        previous_->setText(tx("guide.precedent"));
        const bool last = current_ < 0 || current_ == total - 1;
        next_->setText(last ? tx("guide.commencer") : tx("guide.suivant"));
        if (example_) example_->setText(tx("guide.voirExemple"));
    }

    ModalOverlay* overlay_;
    std::function<void()> onClose_;
    std::function<void()> onExample_;
    TourAction onTour_;
    QPushButton* tour_ = nullptr;
    // Index in guideSections(), or -1 for the welcome page.
    int current_ = -1;
    // One flag for each chapter, at the same index as chapterButtons_ and chapterCards_.
    QList<bool> folded_;
    QLabel* title_ = nullptr;
    QPushButton* close_ = nullptr;
    QLabel* sommaire_ = nullptr;
    QList<QPushButton*> chapterButtons_;
    // In the order of guideSections(), one button for each entry.
    QList<QPushButton*> sectionButtons_;
    QStackedWidget* pages_ = nullptr;
    QScrollArea* contentsScroll_ = nullptr;
    QScrollArea* sectionScroll_ = nullptr;
    QLabel* intro_ = nullptr;
    QLabel* choose_ = nullptr;
    QList<ChapterCard*> chapterCards_;
    QLabel* position_ = nullptr;
    QLabel* sectionTitle_ = nullptr;
    QLabel* sectionText_ = nullptr;
    QLabel* tipTitle_ = nullptr;
    QLabel* tipText_ = nullptr;
    QPushButton* previous_ = nullptr;
    QPushButton* next_ = nullptr;
    // Stays null when no onExample was given, so it is checked before use.
    QPushButton* example_ = nullptr;
};

}  // namespace

namespace {
// Held by the window as a child object, so that it goes with it.
class WindowTourAction final : public QObject {
public:
    WindowTourAction(QObject* owner, TourAction action) : QObject(owner), action(std::move(action)) {
        // The name by which setWindowTourAction() and showGuide() find this object among the
        // window's children.
        setObjectName(QStringLiteral("actionVisite"));
    }
    TourAction action;
};
}  // namespace

// Deletes the former holder at once, before adding the new one, so that a lookup by name can't
// meet two. With none held, the delete acts on null and does nothing.
void setWindowTourAction(QWidget* window, TourAction action) {
    delete window->findChild<WindowTourAction*>(QStringLiteral("actionVisite"), Qt::FindDirectChildrenOnly);
    if (action) new WindowTourAction(window, std::move(action));
}

ModalOverlay* showGuide(QWidget* host, std::function<void()> onClose, std::function<void()> onExample,
                        TourAction onTour) {
    if (!onTour) {
        // Looks among the direct children of the top-level window only, so the action must have
        // been set on that window and not on a widget inside it.
        if (auto* held = host->window()->findChild<WindowTourAction*>(QStringLiteral("actionVisite"),
                                                                     Qt::FindDirectChildrenOnly)) {
            // A copy: startTour() moves the guide's action away, and the window must keep its own
            // for the next guide.
            onTour = held->action;
        }
    }
    auto* overlay = new ModalOverlay(host, 760, QColor(17, 24, 39, 128));
    overlay->setObjectName(QStringLiteral("guide"));
    // Not leaked: the overlay is its parent and deletes it. It starts on the welcome page, with
    // the focus on the button that goes forward or closes.
    auto* guide = new Guide(overlay, std::move(onClose), std::move(onExample), std::move(onTour));
    overlay->open(guide->firstFocus());
    return overlay;
}

}  // namespace duradozedi
