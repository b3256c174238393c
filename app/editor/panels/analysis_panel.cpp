/*
 * Shows the findings of a record's analysis as a scrolling list in which one finding at a time can
 * be highlighted. A new document or a language change goes through setDocument, which runs the
 * analysis again and rebuilds the list from it. highlighted_ holds the key of the chosen finding,
 * or nothing, and the checked state of the rows is set from it rather than the other way round. A
 * toggled row hands its key to toggleHighlight, which updates the rows and emits highlightChanged;
 * marks() then computes what the canvas should show for that key.
 */
#include "editor/panels/analysis_panel.h"

#include <QAccessible>
#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QStyleOptionButton>
#include <QVBoxLayout>

#include "ui/ui.h"

namespace duradozedi {

namespace {

// Dot colours for the findings that bring none of their own; counters carry theirs in the
// analysis.
constexpr const char* kDangerColour = "#c46b6b";
constexpr const char* kMissingColour = "#b45309";
constexpr const char* kCoincidenceColour = "#446e96";

// The capitals and the spacing, 6% wider than normal, are set on the font, so the text and the
// accessible name keep their original case.
QLabel* sectionHeading(QWidget* parent, const QString& text) {
    auto* label = plainLabel(parent, QStringLiteral("font-size: 11px; font-weight: 700; color: #64748b;"
                                                    " margin-top: 18px; margin-bottom: 8px;"),
                             false);
    QFont f = label->font();
    f.setCapitalization(QFont::AllUppercase);
    f.setLetterSpacing(QFont::PercentageSpacing, 106);
    label->setFont(f);
    label->setText(text);
    label->setAccessibleName(text);
    return label;
}

}  // namespace

// --- Row ----------------------------------------------------------------------------

AnalysisRow::AnalysisRow(QString cle, QColor colour, QString label, int count, QString help, QWidget* parent)
    : QPushButton(parent), cle_(std::move(cle)), colour_(std::move(colour)), label_(std::move(label)),
      count_(count), help_(std::move(help)) {
    // Reads the member, not the parameter: the initialiser list has already moved the parameters
    // away.
    setObjectName(QStringLiteral("ligne-") + cle_);
    setCheckable(true);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Without this flag the layout would not ask heightForWidth, and a label that wraps would be
    // cut at the hinted height.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // Read out with its count, as it is seen (a coincidence has none).
    setAccessibleName(count_ < 0 ? label_ : tx("analyse.panneau.ligne", {{"libelle", label_.toStdString()}, {"n", count_}}));
    connect(this, &QAbstractButton::toggled, this, [this] { refreshTip(); });
    refreshTip();
}

// The row's own help wins whatever its state. Without help, the text depends on whether the row is
// checked at the time of the call.
void AnalysisRow::refreshTip() {
    const QString tip = !help_.isEmpty() ? help_
                        : isChecked()    ? tx("analyse.panneau.montrer")
                                         : tx("analyse.panneau.isoler");
    setToolTip(plainToolTip(tip));
    setAccessibleDescription(tip);
}

// Measuring and painting both take their font from here, so the computed height matches the drawn
// text.
QFont AnalysisRow::rowFont(bool bold) const {
    QFont f = font();
    f.setPixelSize(13);
    f.setBold(bold);
    return f;
}

// The label starts at 26, right of the dot, and leaves 18 pixels beside the count: 9 between them
// and 9 to the edge. With a width of 240 and a count 15 pixels wide, the label gets 240 - 26 - 15
// - 18 = 181 and ends at 207, while the count runs from 216 to 231. A negative count takes no
// width. The label never gets less than 40, however narrow the row.
QRect AnalysisRow::labelBox(int width, int height) const {
    const int countWidth = count_ < 0 ? 0 : QFontMetrics(rowFont(true)).horizontalAdvance(QString::number(count_));
    return {26, 7, qMax(40, width - 26 - countWidth - 18), height - 14};
}

// Wraps the label in the same box as paintEvent uses, then adds 7 pixels above and below. Text 32
// pixels high gives 46; a short line of 14 would give 28 and is raised to the minimum of 30. The
// 1000 is only a height large enough to measure in.
int AnalysisRow::heightForWidth(int width) const {
    const QRect box = labelBox(width, 1000);
    const QRect text = QFontMetrics(rowFont(false)).boundingRect(QRect(0, 0, box.width(), 1000), Qt::TextWordWrap, label_);
    return qMax(30, text.height() + 14);
}

QSize AnalysisRow::sizeHint() const { return {240, heightForWidth(240)}; }

QSize AnalysisRow::minimumSizeHint() const { return {120, 30}; }

// Paints the whole row without calling the base class, so the checked, hovered and focused looks
// exist only as drawn here. The checked look takes precedence over hover, and the focus ring is
// added over either.
void AnalysisRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Half the 1.5 pixel pen, so that the outline is not clipped at the widget's edge.
    const QRectF box = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
    if (isChecked()) {
        p.setPen(QPen(QColor(0x5b, 0x8d, 0xb8), 1.5));
        p.setBrush(QColor(0xea, 0xf1, 0xf7));
        p.drawRoundedRect(box, 6, 6);
    } else if (underMouse()) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xf1, 0xf5, 0xf9));
        p.drawRoundedRect(box, 6, 6);
    }
    if (hasFocus()) {
        p.setPen(QPen(QColor(0x44, 0x6e, 0x96), 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 6, 6);
    }
    const QFontMetrics metrics(rowFont(false));
    // Middle of the first text line, so that the dot stays beside it when the label wraps. With a
    // line height of 16 this is 15, and the dot spans 10.5 to 19.5.
    const double firstLine = 7 + metrics.height() / 2.0;
    p.setPen(Qt::NoPen);
    p.setBrush(colour_);
    p.drawEllipse(QRectF(9, firstLine - 4.5, 9, 9));
    p.setFont(rowFont(false));
    p.setPen(QColor(0x33, 0x41, 0x4f));
    p.drawText(labelBox(width(), height()), Qt::AlignTop | Qt::AlignLeft | Qt::TextWordWrap, label_);
    if (count_ < 0) return;
    p.setFont(rowFont(true));
    const QString count = QString::number(count_);
    const int countWidth = QFontMetrics(rowFont(true)).horizontalAdvance(count);
    p.drawText(QRect(width() - 9 - countWidth, 7, countWidth, metrics.height()), Qt::AlignVCenter | Qt::AlignRight,
               count);
}

// --- Panel --------------------------------------------------------------------------

AnalysisPanel::AnalysisPanel(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("volet-analyse"));
    setProperty("visite", QStringLiteral("volet-analyse"));
    // A plain QWidget subclass needs this attribute for its style sheet background to be painted.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#volet-analyse { background: #ffffff; }"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // The header stays in place while the lists scroll.
    auto* header = new QWidget(this);
    auto* hl = new QVBoxLayout(header);
    hl->setContentsMargins(16, 12, 12, 4);
    auto* titleRow = new QHBoxLayout();
    title_ = plainLabel(header, QStringLiteral("font-size: 16px; font-weight: 700; color: #1f2937;"), false);
    close_ = makePanelCloseButton(header);
    close_->setObjectName(QStringLiteral("fermer-analyse"));
    titleRow->addWidget(title_, 1);
    titleRow->addWidget(close_);
    hl->addLayout(titleRow);
    description_ = plainLabel(header, QStringLiteral("font-size: 12px; color: #64748b;"));
    hl->addWidget(description_);
    outer->addWidget(header);

    auto* scroll = new QScrollArea(this);
    // The body follows the width of the viewport, so texts wrap instead of running off to the
    // side, where no scroll bar would reach them.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    body_ = new QWidget(scroll);
    bodyLayout_ = new QVBoxLayout(body_);
    bodyLayout_->setContentsMargins(16, 0, 16, 16);
    bodyLayout_->setSpacing(2);
    scroll->setWidget(body_);
    seeThrough(scroll);
    outer->addWidget(scroll, 1);

    // The highlight goes first, so listeners receive highlightChanged before closeRequested.
    connect(close_, &QPushButton::clicked, this, [this] {
        clearHighlight();
        emit closeRequested();
    });
    onLanguageChange(this, [this] {
        retranslate();
        // Passes the members as their own replacement; assigning a vector to itself leaves it
        // unchanged.
        setDocument(nodes_, links_);  // every text of the analysis follows the language
    });
    // Fills the panel from an empty analysis, so the sections that have an empty message show it
    // until setDocument is called.
    retranslate();
    rebuild();
}

void AnalysisPanel::retranslate() {
    setAccessibleName(tx("analyse.panneau.aria"));
    title_->setText(tx("analyse.panneau.titre"));
    close_->setAccessibleName(tx("analyse.panneau.fermer"));
    close_->setToolTip(plainToolTip(tx("analyse.panneau.fermer")));
    description_->setText(tx("analyse.panneau.description"));
}

// Keeps the highlight when its key still exists in the new analysis. Otherwise it is cleared
// before the rebuild, so that no row comes up checked, and listeners are told after it, once the
// rows match. When the key survives, highlightChanged is not emitted, although marks() may now
// give a different result.
void AnalysisPanel::setDocument(const std::vector<genogram::document::NodePtr>& nodes,
                                const std::vector<genogram::document::LinkPtr>& links) {
    nodes_ = nodes;
    links_ = links;
    analysis_ = genogram::analysis::analyseDocument(nodes_, links_);
    if (!highlighted_.isEmpty() && genogram::analysis::highlightedNodes(analysis_, highlighted_.toStdString()) == nullptr) {
        highlighted_.clear();
        rebuild();
        emit highlightChanged(highlighted_);
        return;
    }
    rebuild();
}

// Highlights the finding with this key. The key already highlighted, or one the analysis does not
// know, clears the highlight instead. Nothing is emitted when the result equals the current state,
// such as an unknown key with no highlight.
void AnalysisPanel::toggleHighlight(const QString& cle) {
    const bool known = genogram::analysis::highlightedNodes(analysis_, cle.toStdString()) != nullptr;
    const QString next = (cle == highlighted_ || !known) ? QString() : cle;
    if (next == highlighted_) return;
    highlighted_ = next;
    for (auto* row : rows()) {
        const QSignalBlocker block(row);
        row->setChecked(row->cle() == highlighted_);
        QAccessibleEvent changed(row, QAccessible::StateChanged);
        QAccessible::updateAccessibility(&changed);
    }
    emit highlightChanged(highlighted_);
}

// Toggling the current key clears it. The argument refers to highlighted_ itself, so
// toggleHighlight must be done with its parameter before it assigns that member.
void AnalysisPanel::clearHighlight() {
    if (!highlighted_.isEmpty()) toggleHighlight(highlighted_);
}

// Computed anew at each call from the current document and highlight; the key is empty when
// nothing is highlighted.
genogram::analysis::CanvasMarks AnalysisPanel::marks() const {
    return genogram::analysis::canvasMarks(analysis_, nodes_, links_, highlighted_.toStdString());
}

QList<AnalysisRow*> AnalysisPanel::rows() const { return rows_; }

// Escape works in two steps: the first press drops the highlight, the next asks to close. With no
// highlight, the first press asks to close.
void AnalysisPanel::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        if (!highlighted_.isEmpty()) clearHighlight();
        else emit closeRequested();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Discards every widget of the body and builds the sections again from analysis_. It sets the rows
// from highlighted_ but does not change it, so callers must update both beforehand.
void AnalysisPanel::rebuild() {
    // The row that had the focus keeps it across the rebuild.
    QString focused;
    if (auto* row = qobject_cast<AnalysisRow*>(QApplication::focusWidget()); row != nullptr && body_->isAncestorOf(row))
        focused = row->cle();
    // takeAt hands the layout item over to the caller, hence the delete below; the widget is a
    // separate object. It is hidden at once because deleteLater keeps it until the event loop
    // runs, which also lets a row outlive a rebuild triggered from its own signal.
    while (QLayoutItem* item = bodyLayout_->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    rows_.clear();
    const auto& a = analysis_;
    auto addRow = [&](const std::string& cle, const QColor& colour, const std::string& label, int n,
                      const std::string& help) {
        auto* row = new AnalysisRow(qs(cle), colour, qs(label), n, qs(help), body_);
        // Set before the handler below is connected, so restoring the state does not count as a
        // user's toggle.
        row->setChecked(row->cle() == highlighted_);
        // Toggled, not clicked: a click, Space and an accessibility toggle all
        // reach it. The checked state then follows the highlight, which
        // toggleHighlight sets on every row without signals.
        connect(row, &QAbstractButton::toggled, this, [this, row](bool checked) {
            const QString cle = row->cle();
            // Example: with no highlight, toggling row A gives checked = true while its key is not
            // highlighted. The two differ, so the row is silently put back to unchecked, and
            // toggleHighlight then checks it once the key is accepted. Toggling A again runs the
            // same way in reverse. When both sides agree there is nothing to do.
            if (checked == (cle == highlighted_)) return;
            {
                const QSignalBlocker block(row);
                row->setChecked(cle == highlighted_);
            }
            toggleHighlight(cle);
        });
        bodyLayout_->addWidget(row);
        rows_ << row;
        return row;
    };
    auto addHelp = [&](const std::string& help) {
        // The left margin of 26 lines the help up with the row's label.
        auto* label = plainLabel(body_, QStringLiteral("font-size: 11.5px; color: #64748b; margin: 0 0 6px 26px;"));
        label->setText(qs(help));
        bodyLayout_->addWidget(label);
    };

    bodyLayout_->addWidget(sectionHeading(body_, tx("analyse.panneau.repetitions")));
    if (a.compteurs.empty()) {
        auto* none = plainLabel(body_, QStringLiteral("font-size: 12.5px; color: #64748b;"));
        none->setText(tx("analyse.panneau.rien"));
        bodyLayout_->addWidget(none);
    }
    // Counters pass no help, so their tooltip is the text that depends on the checked state.
    for (const auto& c : a.compteurs) addRow(c.cle, QColor(qs(c.couleur)), c.libelle, c.n, {});

    if (!a.incoherences.empty()) {
        bodyLayout_->addWidget(sectionHeading(body_, tx("analyse.panneau.incoherences")));
        for (const auto& f : a.incoherences) {
            addRow(f.cle, QColor(kDangerColour), f.libelle, f.n, f.aide);
            addHelp(f.aide);
        }
    }
    if (!a.manques.empty()) {
        bodyLayout_->addWidget(sectionHeading(body_, tx("analyse.panneau.manques")));
        for (const auto& f : a.manques) {
            addRow(f.cle, QColor(kMissingColour), f.libelle, f.n, f.aide);
            addHelp(f.aide);
        }
    }

    bodyLayout_->addWidget(sectionHeading(body_, tx("analyse.panneau.schemas")));
    if (a.schemas.empty()) {
        auto* none = plainLabel(body_, QStringLiteral("font-size: 12.5px; color: #64748b;"));
        none->setText(tx("analyse.panneau.schemasAucun"));
        bodyLayout_->addWidget(none);
    }
    for (const auto& s : a.schemas) {
        auto* box = new QLabel(body_);
        box->setObjectName(QStringLiteral("schema"));
        box->setWordWrap(true);
        box->setTextFormat(Qt::RichText);
        box->setStyleSheet(QStringLiteral("#schema { font-size: 12.5px; padding: 8px 10px; border: 1px solid #e5e7eb;"
                                          " border-radius: 8px; background: #fafafa; margin-bottom: 6px; }"));
        // Names come from the record: escaped before they go into rich text.
        box->setText(QStringLiteral("<b>%1</b><br><b style=\"color:#446e96\">%2</b>")
                         .arg(qs(s.texte).toHtmlEscaped(), qs(s.detail).toHtmlEscaped()));
        // Takes the raw texts, so that neither markup nor escapes are read out.
        box->setAccessibleName(qs(s.texte) + QStringLiteral(" — ") + qs(s.detail));
        bodyLayout_->addWidget(box);
    }

    if (!a.liensMarquants.empty()) {
        bodyLayout_->addWidget(sectionHeading(body_, tx("analyse.panneau.liens")));
        for (const auto& l : a.liensMarquants) {
            auto* line = plainLabel(body_, QStringLiteral("font-size: 12.5px;"));
            line->setText(qs(l.texte));
            bodyLayout_->addWidget(line);
        }
    }

    // Coincidences come with the reminder that they are questions to ask, not answers.
    if (!a.coincidences.empty()) {
        bodyLayout_->addWidget(sectionHeading(body_, tx("analyse.panneau.coincidences")));
        auto* note = plainLabel(body_, QStringLiteral("font-size: 11.5px; color: #64748b; font-style: italic;"
                                                      " margin-bottom: 4px;"));
        note->setObjectName(QStringLiteral("coincidences-note"));
        note->setText(tx("analyse.panneau.coincidencesNote"));
        bodyLayout_->addWidget(note);
        // Each isolates its persons as a counter does; it has no count.
        for (const auto& c : a.coincidences) addRow(c.cle, QColor(kCoincidenceColour), c.texte, -1, {});
    }

    bodyLayout_->addWidget(sectionHeading(body_, tx("analyse.panneau.chronologie")));
    if (a.chronologie.empty()) {
        auto* none = plainLabel(body_, QStringLiteral("font-size: 12.5px; color: #64748b;"));
        none->setText(tx("analyse.panneau.chronologieAucune"));
        bodyLayout_->addWidget(none);
    }
    for (const auto& e : a.chronologie) {
        auto* line = new QLabel(body_);
        line->setWordWrap(true);
        line->setTextFormat(Qt::RichText);
        line->setStyleSheet(QStringLiteral("font-size: 12.5px;"));
        // Both texts go in through a single arg call, so a "%2" inside the first one is not taken
        // for a placeholder.
        line->setText(QStringLiteral("<b>%1</b> — %2").arg(qs(e.affiche).toHtmlEscaped(), qs(e.texte).toHtmlEscaped()));
        line->setAccessibleName(qs(e.affiche) + QStringLiteral(" — ") + qs(e.texte));
        bodyLayout_->addWidget(line);
    }
    // Takes up the spare height, so that a short list stays at the top.
    bodyLayout_->addStretch();

    // Looks the row up by key, since the focused widget itself has been replaced. If the finding
    // is gone, no row takes the focus.
    if (!focused.isEmpty()) {
        for (auto* row : rows_) {
            if (row->cle() == focused) {
                row->setFocus();
                break;
            }
        }
    }
}

}  // namespace duradozedi
