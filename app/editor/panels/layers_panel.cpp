/*
 * Draws the document's branch tree as one checkable row per branch, where checked means folded.
 * The document holds the folded state: pressing a row calls toggleBranch(), and the document's
 * signals lead to rebuild(), which flattens the tree and brings the rows into line with it. As
 * long as the same branches stand at the same depths, the rows are kept and refreshed in place.
 * While the panel is hidden, rebuild() only sets dirty_, and showEvent() catches up.
 */
#include "editor/panels/layers_panel.h"

#include <QAccessible>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <unordered_map>

#include "document/branches.h"
#include "editor/editor_document.h"
#include "editor/panels/shown_names.h"
#include "editor/panels/side_panel.h"
#include "ui/icons.h"
#include "ui/ui.h"

namespace duradozedi::editor {

namespace doc = genogram::document;

namespace {

// Pixels added to a row's left margin per level: 9 at depth 0, 9 + 2 * 14 = 37 at depth 2.
constexpr int kIndent = 14;

// A name cut with an ellipsis when the row is too narrow for it.
class ElidedLabel final : public QLabel {
public:
    explicit ElidedLabel(QWidget* parent) : QLabel(parent) {
        setTextFormat(Qt::PlainText);
        // The width hint is ignored, so changing the text in resizeEvent() cannot ask for another
        // width and start the resizing over.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        setMinimumWidth(20);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    // Keeps the whole name in full_, because text() holds only the cut version. Before the first
    // layout the width is not the final one; resizeEvent() then cuts the name again from full_.
    void setFullText(const QString& text) {
        full_ = text;
        setText(fontMetrics().elidedText(full_, Qt::ElideRight, width()));
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QLabel::resizeEvent(event);
        setText(fontMetrics().elidedText(full_, Qt::ElideRight, width()));
    }

private:
    QString full_;
};

}  // namespace

LayersPanel::LayersPanel(EditorDocument& document, QWidget* parent)
    : QFrame(parent), document_(document) {
    setObjectName(QStringLiteral("voletCalques"));
    setProperty("visite", QStringLiteral("volet-calques"));
    setProperty("accessibleRole", int(QAccessible::ComplementaryContent));
    setStyleSheet(QStringLiteral(
        "QFrame#voletCalques { background: #fafafa; border: none; border-left: 1px solid #e5e7eb; }"
        "QPushButton[rangee=\"true\"] { text-align: left; padding: 7px 9px; font-size: 13px; "
        "border-radius: 7px;"
        " border: 1.5px solid transparent; background: white; color: #33414f; }"
        "QPushButton[rangee=\"true\"]:hover { background: #eaf1f7; }"
        "QPushButton[rangee=\"true\"]:checked { background: #eaf1f7; border: 1.5px solid #5b8db8; }"
        "QPushButton[rangee=\"true\"]:focus { border: 2px solid #446e96; }"
        "QPushButton[rangee=\"true\"]:disabled { background: transparent; }"));
    // The header stays while the tree scrolls.
    const SidePanelFrame frame = layOutSidePanel(this, QStringLiteral("fermerCalques"),
                                                 QStringLiteral("corpsCalques"), false);
    title_ = frame.title;
    close_ = frame.close;
    QVBoxLayout* layout = frame.body;
    QWidget* body = layout->parentWidget();
    description_ = plainLabel(body, QStringLiteral("font-size: 12px; color: #64748b;"));
    layout->addWidget(description_);
    heading_ = plainLabel(
        body, QStringLiteral("font-size: 11px; font-weight: 700; color: #64748b;"), false);
    {
        QFont f = heading_->font();
        // The capitals are a matter of drawing only: the label's text stays as translated.
        f.setCapitalization(QFont::AllUppercase);
        heading_->setFont(f);
    }
    layout->addWidget(heading_);
    empty_ = plainLabel(body, QStringLiteral("font-size: 13px; color: #64748b;"));
    empty_->setObjectName(QStringLiteral("calquesAucune"));
    layout->addWidget(empty_);
    tree_ = new QWidget(body);
    treeLayout_ = new QVBoxLayout(tree_);
    treeLayout_->setContentsMargins(0, 0, 0, 0);
    treeLayout_->setSpacing(4);
    layout->addWidget(tree_);
    expandAll_ = makeButton(body, ButtonKind::secondary);
    expandAll_->setObjectName(QStringLiteral("toutDeplier"));
    layout->addWidget(expandAll_);
    layout->addStretch(1);

    connect(close_, &QPushButton::clicked, &document_, &EditorDocument::closeLayersPanel);
    connect(expandAll_, &QPushButton::clicked, this, [this] {
        // Read before expandAll(), since rebuild() hides the button once no branch is folded, and
        // a hidden widget no longer has the focus.
        const bool hadFocus = expandAll_->hasFocus();
        document_.expandAll();
        // The button goes away: the focus stays in the panel, on the first row.
        if (hadFocus && !rows_.empty())
            rows_.front()->setFocus(Qt::OtherFocusReason);
    });
    // All three signals can alter what a row says: the folding, the tree and its counts, or the
    // names as shown. rebuild() does not need to know which one came.
    connect(&document_, &EditorDocument::layersChanged, this, &LayersPanel::rebuild);
    connect(&document_, &EditorDocument::documentChanged, this, &LayersPanel::rebuild);
    connect(&document_, &EditorDocument::viewChanged, this, &LayersPanel::rebuild);
    onLanguageChange(this, [this] { retranslate(); });
    // The panel is not visible yet, so this sets the fixed texts and leaves the rows to the first
    // showEvent().
    retranslate();
}

// Null when no row stands for that person. The rows date from the last rebuild() made while the
// panel was visible, so a hidden panel may still answer for an older tree.
QPushButton* LayersPanel::row(const std::string& attacheId) const {
    for (auto* r : rows_) {
        if (r->property("attacheId").toString().toStdString() == attacheId)
            return r;
    }
    return nullptr;
}

void LayersPanel::retranslate() {
    title_->setText(tx("calques.titre"));
    setAccessibleName(tx("calques.titre"));
    close_->setToolTip(tx("calques.fermer"));
    close_->setAccessibleName(tx("calques.fermer"));
    description_->setText(tx("calques.description"));
    heading_->setText(tx("calques.branches"));
    empty_->setText(tx("calques.aucune"));
    expandAll_->setText(tx("calques.toutDeplier"));
    // The rows carry translated text as well, in their counts and tips, so they are refreshed too.
    rebuild();
}

void LayersPanel::showEvent(QShowEvent* event) {
    QFrame::showEvent(event);
    // Qt already counts the widget as visible when it delivers this event, so rebuild() gets past
    // its own visibility test. dirty_ starts true, which makes the first showing build the rows.
    if (dirty_)
        rebuild();
}

void LayersPanel::rebuild() {
    // A hidden panel waits to be shown: a drag then costs it nothing.
    if (!isVisible()) {
        dirty_ = true;
        return;
    }
    dirty_ = false;
    const auto& branches = document_.branches();
    // One branch of the tree, flattened for its row. disabled means that an outer branch is folded
    // while this one is not.
    struct Entry {
        std::string id;
        int depth = 0;
        QString name;
        int persons = 0;
        bool collapsed = false;
        bool disabled = false;
    };
    std::vector<Entry> entries;
    const ShownNames names(document_);
    bool anyCollapsed = false;
    // Visits each parent before its children, which gives the order of the rows from top to
    // bottom. The lambda receives itself as self in order to recurse. Example: A is folded and
    // holds B, open, which holds C, folded. A and C stay enabled, while B is disabled because
    // insideCollapsed is true for it and it is not folded itself.
    auto walk = [&](auto&& self, const std::vector<doc::Branch>& level, int depth,
                    bool insideCollapsed) -> void {
        for (const auto& b : level) {
            const bool collapsed = document_.isCollapsed(b.attacheId);
            anyCollapsed = anyCollapsed || collapsed;
            entries.push_back({b.attacheId, depth, names.of(b.attacheId), b.nbPersonnes, collapsed,
                               insideCollapsed && !collapsed});
            self(self, b.enfants, depth + 1, insideCollapsed || collapsed);
        }
    };
    walk(walk, branches, 0, false);

    // The same tree keeps its rows (and the focus on them); another one is built anew.
    bool same = entries.size() == rows_.size();
    for (std::size_t i = 0; same && i < entries.size(); ++i) {
        same = rows_[i]->property("attacheId").toString().toStdString() == entries[i].id &&
               rows_[i]->property("profondeur").toInt() == entries[i].depth;
    }
    if (!same) {
        // Deleted from the event loop, not here: toggling a row changes the document, whose
        // signals may call rebuild() while that row is still emitting.
        for (auto* r : rows_)
            r->deleteLater();
        rows_.clear();
        for (const auto& e : entries) {
            auto* r = new QPushButton(tree_);
            r->setObjectName(QStringLiteral("calque-") + qs(e.id));
            r->setProperty("rangee", true);
            r->setProperty("attacheId", qs(e.id));
            r->setProperty("profondeur", e.depth);
            r->setCheckable(true);
            r->setCursor(Qt::PointingHandCursor);
            r->setMinimumHeight(32);
            auto* inside = new QHBoxLayout(r);
            inside->setContentsMargins(9 + e.depth * kIndent, 0, 9, 0);
            inside->setSpacing(6);
            auto* marker = new QLabel(r);
            marker->setObjectName(QStringLiteral("marque"));
            marker->setAttribute(Qt::WA_TransparentForMouseEvents);
            auto* label = new ElidedLabel(r);
            label->setObjectName(QStringLiteral("nom"));
            auto* persons = new QLabel(r);
            persons->setObjectName(QStringLiteral("compte"));
            persons->setTextFormat(Qt::PlainText);
            persons->setAttribute(Qt::WA_TransparentForMouseEvents);
            inside->addWidget(marker);
            inside->addWidget(label, 1);
            inside->addWidget(persons);
            // Copied for the lambda, since entries lives only until the end of rebuild().
            const std::string id = e.id;
            // Toggled, not clicked: a screen reader's "toggle" action reaches it too.
            connect(r, &QPushButton::toggled, this, [this, id](bool on) {
                // setChecked() in rebuild() emits toggled as well. By then the document already
                // has that state, so the test fails and nothing happens; without it, drawing a
                // folded branch would unfold it. On a user's press the two differ and the document
                // follows.
                if (on != document_.isCollapsed(id))
                    document_.toggleBranch(id);
            });
            treeLayout_->addWidget(r);
            // A child made after its parent was shown starts hidden.
            r->show();
            rows_.push_back(r);
        }
    }
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const Entry& e = entries[i];
        QPushButton* r = rows_[i];
        const genogram::i18n::Params nom{{"nom", e.name.toStdString()}};
        const QString count = tx("calques.personnes", {{"n", static_cast<double>(e.persons)}});
        // From here on, new and kept rows are treated alike, so whatever can change without
        // altering the tree's shape has to be set in this loop.
        r->setChecked(e.collapsed);
        auto* marker = r->findChild<QLabel*>(QStringLiteral("marque"));
        // ElidedLabel declares no Q_OBJECT, so it is looked up as a QLabel and then cast. The cast
        // holds because, within a row, the name "nom" is given to an ElidedLabel.
        auto* label = static_cast<ElidedLabel*>(r->findChild<QLabel*>(QStringLiteral("nom")));
        auto* persons = r->findChild<QLabel*>(QStringLiteral("compte"));
        marker->setText(e.collapsed ? QStringLiteral("▸") : QStringLiteral("▾"));
        label->setFullText(e.name);
        persons->setText(count);
        // A row inside a folded branch, not folded itself, is faded and disabled.
        const QString ink = e.disabled ? QStringLiteral("color: rgba(100,116,139,0.55);")
                                       : QStringLiteral("color: #33414f;");
        const QString soft = e.disabled ? QStringLiteral("color: rgba(100,116,139,0.55);")
                                        : QStringLiteral("color: #64748b;");
        const QString rest = QStringLiteral(" font-size: 13px; background: transparent;");
        // Style sheets are costly to apply: only when the row's look changes.
        if (!r->property("estompe").isValid() || r->property("estompe").toBool() != e.disabled) {
            // A row just built does not have this property yet, so isValid() is false and it is
            // styled once whatever its state.
            r->setProperty("estompe", e.disabled);
            marker->setStyleSheet(ink + rest);
            label->setStyleSheet(ink + rest);
            persons->setStyleSheet(soft + rest);
        }
        const QString tip = e.disabled    ? tx("calques.dejaRepliee")
                            : e.collapsed ? tx("calques.deplier", nom)
                                          : tx("calques.replier", nom);
        r->setToolTip(plainToolTip(tip));
        // The texts sit in child labels and the button's own is empty, so the name and count are
        // joined here for a screen reader.
        r->setAccessibleName(e.name + QStringLiteral(", ") + count);
        r->setAccessibleDescription(tip);
        r->setEnabled(!e.disabled);
    }
    // The text for an empty tree and the tree itself replace each other; the button shows only
    // while at least one branch, at any depth, is folded.
    empty_->setVisible(branches.empty());
    tree_->setVisible(!branches.empty());
    expandAll_->setVisible(anyCollapsed);
}

}  // namespace duradozedi::editor
