/*
 * Draws the screen that asks for acceptance of the terms, the about section of the settings and
 * the window with the licence texts. TermsGate holds a summary and the full text as two pages of
 * one stack, and calls `onAccept` once the box is ticked and the button pressed; it neither
 * records the acceptance nor closes itself. AboutSection lists the components from
 * shippedCredits() and opens the licences through showLicences(). Both widgets build their layout
 * once and refill their texts in retranslate() when the language changes.
 */
#include "shell/terms_gate.h"

#include <QDialog>

#include <QDesktopServices>
#include <QFile>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

#include "ui/ui.h"
#include "screens/credits.h"
#include "screens/error_journal.h"

// The licence texts live in the program's library: registered on first use.
static void initLicenceTextsOnce() { Q_INIT_RESOURCE(resources); }

namespace duradozedi {

namespace {
// Qt needs this explicit call for resources held in a static library; without it their ":/" paths
// may not be found. The macro must be used outside a namespace, hence the separate global
// function. The static local makes the registration run once.
void initLicenceTexts() {
    static const bool done = (initLicenceTextsOnce(), true);
    (void)done;
}
}  // namespace


namespace {

// Middle parts of the translation keys, in the order in which the articles are numbered. The loops
// in the constructor and in retranslate() count to 10, so a new article means changing them too.
constexpr const char* kArticles[] = {"objet",          "pratique",  "medical",    "donnees",    "coffre",
                                     "responsabilite", "propriete", "assistance", "evolution", "droit"};
// Full keys this time, matched by index with points_; both loops over them count to 3.
constexpr const char* kPoints[] = {"cgv.point.pratique", "cgv.point.medical", "cgv.point.donnees"};

}  // namespace

// The labels are created without text; retranslate() fills them and needs them all to exist, so it
// is called near the end.
TermsGate::TermsGate(std::function<void()> onAccept, QWidget* parent)
    : QWidget(parent), onAccept_(std::move(onAccept)) {
    setObjectName(QStringLiteral("cgv"));
    card_ = new QFrame(this);
    card_->setObjectName(QStringLiteral("cgvCard"));
    card_->setStyleSheet(QStringLiteral("#cgvCard { background: white; border-radius: 14px; }"));
    auto* outer = new QVBoxLayout(this);
    outer->addWidget(card_, 0, Qt::AlignCenter);

    auto* layout = new QVBoxLayout(card_);
    layout->setContentsMargins(26, 22, 26, 20);
    layout->setSpacing(8);
    brand_ = plainLabel(card_, QStringLiteral("font-size: 12px; font-weight: 700; color: #64748b;"));
    QFont smallCaps = brand_->font();
    smallCaps.setCapitalization(QFont::SmallCaps);
    // Absolute spacing is in pixels: 0.14 of the 12 px text size gives 1.68 px between letters. A
    // change of the size in the style above calls for the same change here.
    smallCaps.setLetterSpacing(QFont::AbsoluteSpacing, 0.14 * 12);
    brand_->setFont(smallCaps);
    title_ = plainLabel(card_, QStringLiteral("font-size: 21px; font-weight: 700; color: #1f2937;"));
    subtitle_ = plainLabel(card_, QStringLiteral("font-size: 13px; color: #64748b;"));
    layout->addWidget(brand_);
    layout->addWidget(title_);
    layout->addWidget(subtitle_);

    body_ = new QStackedWidget(card_);
    // Summary view.
    auto* summaryScroll = new QScrollArea(body_);
    // Lets the page follow the width of the scroll area, so long texts can wrap to it.
    summaryScroll->setWidgetResizable(true);
    auto* summary = new QWidget(summaryScroll);
    auto* sl = new QVBoxLayout(summary);
    sl->setContentsMargins(0, 8, 8, 8);
    intro_ = emphasisLabel(summary, QStringLiteral("font-size: 14px;"));
    sl->addWidget(intro_);
    for (int i = 0; i < 3; ++i) {
        auto* row = new QHBoxLayout();
        auto* rule = new QFrame(summary);
        rule->setFixedWidth(3);
        rule->setStyleSheet(QStringLiteral("background: #5b8db8;"));
        auto* point = emphasisLabel(summary, QStringLiteral("font-size: 14px; padding: 4px 0 4px 8px;"));
        points_ << point;
        row->addWidget(rule);
        row->addWidget(point, 1);
        sl->addLayout(row);
    }
    auto* links = new QHBoxLayout();
    read_ = makeButton(summary, ButtonKind::link);
    read_->setObjectName(QStringLiteral("lire"));
    online_ = makeButton(summary, ButtonKind::link);
    links->addWidget(read_);
    links->addWidget(online_);
    links->addStretch();
    sl->addLayout(links);
    sl->addStretch();
    summaryScroll->setWidget(summary);
    seeThrough(summaryScroll);
    summaryScroll_ = summaryScroll;
    // Full view.
    auto* fullScroll = new QScrollArea(body_);
    fullScroll->setWidgetResizable(true);
    auto* full = new QWidget(fullScroll);
    auto* fl = new QVBoxLayout(full);
    fl->setContentsMargins(0, 8, 8, 8);
    for (int i = 0; i < 10; ++i) {
        auto* t = plainLabel(full, QStringLiteral("font-size: 13.5px; font-weight: 700; color: #1f2937; margin-top: 6px;"));
        auto* x = emphasisLabel(full, QStringLiteral("font-size: 13px;"));
        articleTitles_ << t;
        articleTexts_ << x;
        fl->addWidget(t);
        fl->addWidget(x);
    }
    // Placed inside the scrolled page, after the last article, so the reader meets it at the end
    // of the text.
    back_ = makeButton(full, ButtonKind::secondary);
    back_->setObjectName(QStringLiteral("retour"));
    fl->addWidget(back_, 0, Qt::AlignLeft);
    fullScroll->setWidget(full);
    seeThrough(fullScroll);
    fullScroll_ = fullScroll;
    // The texts take the keyboard (to scroll them): named, with a visible focus.
    for (QScrollArea* text : {summaryScroll, fullScroll}) {
        text->setObjectName(QStringLiteral("texteConditions"));
        // Appended to the present style, because setStyleSheet() replaces what was there before.
        text->setStyleSheet(text->styleSheet() + QStringLiteral(
            "QScrollArea#texteConditions:focus { border: 2px solid #5b8db8; border-radius: 6px; }"));
    }
    // The order fixes the page numbers: 0 is the summary, 1 the full text. The read and back
    // buttons and fullView() rely on them.
    body_->addWidget(summaryScroll);
    body_->addWidget(fullScroll);
    // The stretch gives the spare height to the text, while the box and the button stay in view
    // beneath it.
    layout->addWidget(body_, 1);

    box_ = new QCheckBox(card_);
    box_->setObjectName(QStringLiteral("case"));
    accept_ = makeButton(card_, ButtonKind::primary);
    accept_->setObjectName(QStringLiteral("accepter"));
    accept_->setMinimumHeight(40);
    // Starts disabled to match the unticked box; the `toggled` connection below keeps the two in
    // step, so unticking disables the button again.
    accept_->setEnabled(false);
    accept_->setStyleSheet(QStringLiteral("QPushButton:disabled { background: #f3f4f6; color: #9AA6B2; border-color: #f3f4f6; }"));
    refusal_ = plainLabel(card_, QStringLiteral("font-size: 12px; color: #64748b;"));
    layout->addWidget(box_);
    layout->addWidget(accept_);
    layout->addWidget(refusal_);

    connect(read_, &QPushButton::clicked, this, [this] {
        body_->setCurrentIndex(1);
        // The button just pressed is now on the hidden page, so the keyboard focus is moved to one
        // on the page shown. The way back does the same in reverse.
        back_->setFocus();
    });
    connect(back_, &QPushButton::clicked, this, [this] {
        body_->setCurrentIndex(0);
        read_->setFocus();
    });
    // The address is itself a translated text, looked up at the click so that it suits the
    // language of the moment.
    connect(online_, &QPushButton::clicked, this, [] { QDesktopServices::openUrl(QUrl(tx("marque.cgu"))); });
    connect(box_, &QCheckBox::toggled, accept_, &QPushButton::setEnabled);
    connect(accept_, &QPushButton::clicked, this, [this] {
        // The box is tested again here, so acceptance does not rest on the button's enabled state
        // alone.
        if (box_->isChecked() && onAccept_) onAccept_();
    });
    onLanguageChange(this, [this] { retranslate(); });
    retranslate();
    // Giving the gate the focus lands on the box, the first thing the user has to act on.
    setFocusProxy(box_);
}

bool TermsGate::fullView() const { return body_->currentIndex() == 1; }

void TermsGate::retranslate() {
    brand_->setText(tx("marque.nom"));
    title_->setText(tx("cgv.titre"));
    // The date is a translation of its own, put into the subtitle's sentence.
    subtitle_->setText(tx("cgv.sousTitre", {{"date", tx("cgv.date").toStdString()}}));
    // Both scroll areas borrow the subtitle as their accessible name, so it has to be set before
    // these lines.
    summaryScroll_->setAccessibleName(subtitle_->text());
    fullScroll_->setAccessibleName(subtitle_->text());
    setEmphasisText(intro_, genogram::i18n::translate("cgv.intro"));
    for (int i = 0; i < 3; ++i) setEmphasisText(points_[i], genogram::i18n::translate(kPoints[i]));
    read_->setText(tx("cgv.lire"));
    online_->setText(tx("cgv.enLigne"));
    // Without an address in the translations, the online link is hidden rather than left to open
    // nothing.
    online_->setVisible(!tx("marque.cgu").isEmpty());
    for (int i = 0; i < 10; ++i) {
        // For i = 4 the base is "cgv.art.coffre": the title comes from "cgv.art.coffre.titre" with
        // "5. " before it, the text from "cgv.art.coffre.texte".
        const std::string base = std::string("cgv.art.") + kArticles[i];
        articleTitles_[i]->setText(QString::number(i + 1) + QStringLiteral(". ") + tx(base + ".titre"));
        setEmphasisText(articleTexts_[i], genogram::i18n::translate(base + ".texte"));
    }
    back_->setText(tx("cgv.retour"));
    box_->setText(tx("cgv.case"));
    accept_->setText(tx("cgv.bouton"));
    refusal_->setText(tx("cgv.refus"));
}

void TermsGate::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // A dark veil, 184 of 255 opaque or about 72 %, so what lies behind shows through faintly. The
    // white card is a child widget and is painted over it.
    painter.fillRect(rect(), QColor(17, 24, 39, 184));
}

void TermsGate::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // At most 640 px wide, with 24 px kept free in a narrow window: a width of 500 gives 476, a
    // width of 1000 gives 640. The height is 92 % of the gate's, so 800 gives 736.
    card_->setFixedWidth(qMin(640, width() - 24));
    card_->setFixedHeight(int(height() * 0.92));
}

// ---------------------------------------------------------------------------

QList<CreditLine> shippedCredits() {
    QList<CreditLine> list;
    // qVersion() tells the version of the Qt library in use at run time, which may differ from the
    // one compiled against. Qt is added here because the list of the core does not go through this
    // line.
    list << CreditLine{QStringLiteral("Qt"), QString::fromLatin1(qVersion()), QStringLiteral("LGPL-3.0-only")};
    for (const auto& c : genogram::screens::coreCredits()) list << CreditLine{qs(c.nom), qs(c.version), qs(c.licence)};
    return list;
}

// Reuses the window that is already open for the same main window, and builds one otherwise.
// Without a parent there is no owner to search, so a new window is made at each call.
void showLicences(QWidget* parent) {
    initLicenceTexts();
    QWidget* owner = parent != nullptr ? parent->window() : nullptr;
    // One window per main window, owned by it: it goes when the program goes.
    auto* dialog = owner != nullptr ? owner->findChild<QDialog*>(QStringLiteral("licences")) : nullptr;
    if (dialog == nullptr) {
        dialog = new QDialog(owner);
        dialog->setObjectName(QStringLiteral("licences"));
        // Closing destroys the dialog, so the search above finds none and the next call builds it
        // again.
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        // Keeps a licence window left open from holding the program alive after its last main
        // window has closed.
        dialog->setAttribute(Qt::WA_QuitOnClose, false);
        dialog->resize(760, 640);
        auto* layout = new QVBoxLayout(dialog);
        auto* text = new QTextBrowser(dialog);
        text->setObjectName(QStringLiteral("textesLicences"));
        text->setOpenLinks(false);
        QFile file(QStringLiteral(":/licences/LICENCES.txt"));
        // If the resource cannot be opened, the window still appears, with no text in it.
        if (file.open(QIODevice::ReadOnly)) text->setPlainText(QString::fromUtf8(file.readAll()));
        layout->addWidget(text, 1);
        auto* close = makeButton(dialog, ButtonKind::secondary);
        close->setObjectName(QStringLiteral("fermerLicences"));
        QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::close);
        layout->addWidget(close, 0, Qt::AlignRight);
        // Escape closes it (a dialog's own rule); its texts follow the language.
        const auto retranslate = [dialog, close, text] {
            dialog->setWindowTitle(tx("apropos.voirTextes"));
            text->setAccessibleName(tx("apropos.voirTextes"));
            close->setText(tx("aide.fermer"));
        };
        // Tied to the dialog, whose pointers the function captured, and not to the widget that
        // asked for the window.
        onLanguageChange(dialog, retranslate);
        retranslate();
    }
    dialog->show();
    // A window found again may lie behind the others, so it is brought to the front and given the
    // focus.
    dialog->raise();
    dialog->activateWindow();
}

AboutSection::AboutSection(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("apropos"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 32, 0, 0);
    auto* rule = new QFrame(this);
    rule->setFrameShape(QFrame::HLine);
    rule->setStyleSheet(QStringLiteral("color: #d6dee6;"));
    title_ = plainLabel(this, QStringLiteral("font-size: 16px; font-weight: 700; color: #1f2937;"));
    intro_ = plainLabel(this, QStringLiteral("font-size: 14px;"));
    network_ = plainLabel(this, QStringLiteral("font-size: 14px;"));
    credits_ = plainLabel(this, QStringLiteral("font-size: 12.5px; color: #64748b;"));
    credits_->setObjectName(QStringLiteral("credits"));
    licences_ = new QLabel(this);
    licences_->setTextFormat(Qt::RichText);
    licences_->setStyleSheet(QStringLiteral("font-size: 13px;"));
    maker_ = new QLabel(this);
    maker_->setTextFormat(Qt::RichText);
    maker_->setStyleSheet(QStringLiteral("font-size: 13px;"));
    for (QLabel* l : {licences_, maker_}) {
        l->setTextInteractionFlags(Qt::TextBrowserInteraction);
        // With this on, Qt would open the links itself and not emit linkActivated, and the two
        // handlers below would not run.
        l->setOpenExternalLinks(false);
    }
    // The label has a single link, whose "licences" target is a mere marker, so the link's text is
    // not looked at.
    connect(licences_, &QLabel::linkActivated, this, [this] { showLicences(this); });
    connect(maker_, &QLabel::linkActivated, this, [](const QString& link) {
        const QUrl url(link);
        // The address comes from the translations. A link with another scheme, such as "http" or
        // "file", does nothing.
        if (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("mailto")) {
            QDesktopServices::openUrl(url);
        }
    });
    for (QWidget* w : std::initializer_list<QWidget*>{rule, title_, intro_, network_, credits_, licences_, maker_}) {
        layout->addWidget(w);
    }
    onLanguageChange(this, [this] { retranslate(); });
    retranslate();
}

void AboutSection::retranslate() {
    const auto credits = shippedCredits();
    title_->setText(tx("apropos.titre"));
    // The number includes Qt: five core components are announced as six.
    intro_->setText(tx("apropos.intro", {{"n", int(credits.size())}}));
    network_->setText(tx("apropos.reseau"));
    QStringList parts;
    // Gives name, version and licence in the form "name version (licence)", with a middle dot
    // between components.
    for (const auto& c : credits) parts << c.nom + QLatin1Char(' ') + c.version + QStringLiteral(" (") + c.licence + QLatin1Char(')');
    credits_->setText(parts.join(QStringLiteral(" · ")));
    const QString version = QString::fromUtf8(genogram::screens::kProgramVersion.data(),
                                              qsizetype(genogram::screens::kProgramVersion.size()));
    // The label reads its text as HTML, so translated text is escaped: an "&" becomes "&amp;". The
    // values go into one arg() call, which keeps a "%1" inside one of them from being replaced in
    // turn.
    licences_->setText(QStringLiteral("<a href=\"licences\">%1</a> — %2")
                           .arg(tx("apropos.voirTextes").toHtmlEscaped(),
                                tx("apropos.version", {{"version", version.toStdString()}}).toHtmlEscaped()));
    licences_->setAccessibleName(tx("apropos.voirTextes"));
    // "%5" appears twice: the contact address is both the target of the link and the text shown.
    maker_->setText(QStringLiteral("%1 — <a href=\"%2\">%3</a><br>%4 <a href=\"mailto:%5\">%5</a>")
                        .arg(tx("marque.nom").toHtmlEscaped(), tx("marque.siteUrl").toHtmlEscaped(),
                             tx("marque.site").toHtmlEscaped(), tx("marque.aide").toHtmlEscaped(),
                             tx("marque.contact").toHtmlEscaped()));
}

}  // namespace duradozedi
