#include "editor/panels/layers_panel.h"

#include <QAccessible>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include <unordered_map>

#include "document/branches.h"
#include "editor/editor_document.h"
#include "editor/panels/shown_names.h"
#include "ui/icons.h"
#include "ui/ui.h"

namespace duradozedi::editor {

namespace doc = genogram::document;

namespace {

constexpr int kIndent = 14;

// A name cut with an ellipsis when the row is too narrow for it.
class ElidedLabel final : public QLabel {
public:
    explicit ElidedLabel(const QString& text, QWidget* parent) : QLabel(parent), full_(text) {
        setTextFormat(Qt::PlainText);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        setMinimumWidth(20);
        setAttribute(Qt::WA_TransparentForMouseEvents);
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

LayersPanel::LayersPanel(EditorDocument& document, QWidget* parent) : QFrame(parent), document_(document) {
    setObjectName(QStringLiteral("voletCalques"));
    setProperty("visite", QStringLiteral("volet-calques"));
    setProperty("accessibleRole", int(QAccessible::ComplementaryContent));
    setStyleSheet(QStringLiteral(
        "QFrame#voletCalques { background: #fafafa; border: none; border-left: 1px solid #e5e7eb; }"
        "QPushButton[rangee=\"true\"] { text-align: left; padding: 7px 9px; font-size: 13px; border-radius: 7px;"
        " border: 1.5px solid transparent; background: white; color: #33414f; }"
        "QPushButton[rangee=\"true\"]:hover { background: #eaf1f7; }"
        "QPushButton[rangee=\"true\"]:checked { background: #eaf1f7; border: 1.5px solid #5b8db8; }"
        "QPushButton[rangee=\"true\"]:focus { border: 2px solid #446e96; }"
        "QPushButton[rangee=\"true\"]:disabled { background: transparent; }"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    // The header stays while the tree scrolls.
    auto* header = new QWidget(this);
    auto* headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(16, 12, 10, 6);
    title_ = plainLabel(header, QStringLiteral("font-size: 16px; font-weight: 700; color: #1f2937;"), false);
    headerLayout->addWidget(title_, 1);
    close_ = new QPushButton(header);
    close_->setObjectName(QStringLiteral("fermerCalques"));
    close_->setIcon(lineIcon({{icon::kCross}}, QColor(theme::kText), 2.2, 16));
    close_->setIconSize(QSize(16, 16));
    close_->setFixedSize(32, 32);
    close_->setCursor(Qt::PointingHandCursor);
    close_->setStyleSheet(QStringLiteral("QPushButton { border: none; border-radius: 6px; background: transparent; }"
                                         "QPushButton:hover { background: #eaf1f7; }"
                                         "QPushButton:focus { border: 2px solid #446e96; }"));
    headerLayout->addWidget(close_);
    outer->addWidget(header);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFocusPolicy(Qt::NoFocus);
    auto* body = new QWidget(scroll);
    body->setObjectName(QStringLiteral("corpsCalques"));
    body->setStyleSheet(QStringLiteral("QWidget#corpsCalques { background: #fafafa; }"));
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(16, 0, 16, 16);
    layout->setSpacing(8);
    description_ = plainLabel(body, QStringLiteral("font-size: 12px; color: #64748b;"));
    layout->addWidget(description_);
    heading_ = plainLabel(body, QStringLiteral("font-size: 11px; font-weight: 700; color: #64748b;"), false);
    {
        QFont f = heading_->font();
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
    scroll->setWidget(body);
    outer->addWidget(scroll, 1);

    connect(close_, &QPushButton::clicked, &document_, &EditorDocument::closeLayersPanel);
    connect(expandAll_, &QPushButton::clicked, this, [this] {
        const bool hadFocus = expandAll_->hasFocus();
        document_.expandAll();
        // The button goes away: the focus stays in the panel, on the first row.
        if (hadFocus && !rows_.empty()) rows_.front()->setFocus(Qt::OtherFocusReason);
    });
    connect(&document_, &EditorDocument::layersChanged, this, &LayersPanel::rebuild);
    connect(&document_, &EditorDocument::documentChanged, this, &LayersPanel::rebuild);
    connect(&document_, &EditorDocument::viewChanged, this, &LayersPanel::rebuild);
    onLanguageChange(this, [this] { retranslate(); });
    retranslate();
}

QPushButton* LayersPanel::row(const std::string& attacheId) const {
    for (auto* r : rows_) {
        if (r->property("attacheId").toString().toStdString() == attacheId) return r;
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
    rebuild();
}

void LayersPanel::showEvent(QShowEvent* event) {
    QFrame::showEvent(event);
    if (dirty_) rebuild();
}

void LayersPanel::rebuild() {
    // A hidden panel waits to be shown: a drag then costs it nothing.
    if (!isVisible()) {
        dirty_ = true;
        return;
    }
    dirty_ = false;
    const auto& branches = document_.branches();
    // The row that had the focus keeps it across the rebuild.
    std::string focused;
    for (auto* r : rows_) {
        if (r->hasFocus()) focused = r->property("attacheId").toString().toStdString();
    }
    for (auto* r : rows_) r->deleteLater();
    rows_.clear();
    const ShownNames names(document_);
    bool anyCollapsed = false;
    auto add = [&](auto&& self, const std::vector<doc::Branch>& level, int depth, bool insideCollapsed) -> void {
        for (const auto& b : level) {
            const bool collapsed = document_.isCollapsed(b.attacheId);
            anyCollapsed = anyCollapsed || collapsed;
            const QString name = names.of(b.attacheId);
            const genogram::i18n::Params nom{{"nom", name.toStdString()}};
            const QString count = tx("calques.personnes", {{"n", static_cast<double>(b.nbPersonnes)}});
            auto* r = new QPushButton(tree_);
            r->setObjectName(QStringLiteral("calque-") + qs(b.attacheId));
            r->setProperty("rangee", true);
            r->setProperty("attacheId", qs(b.attacheId));
            r->setCheckable(true);
            r->setChecked(collapsed);
            r->setCursor(Qt::PointingHandCursor);
            r->setMinimumHeight(32);
            auto* inside = new QHBoxLayout(r);
            inside->setContentsMargins(9 + depth * kIndent, 0, 9, 0);
            inside->setSpacing(6);
            auto* marker = new QLabel(collapsed ? QStringLiteral("▸") : QStringLiteral("▾"), r);
            marker->setAttribute(Qt::WA_TransparentForMouseEvents);
            auto* label = new ElidedLabel(name, r);
            auto* persons = new QLabel(count, r);
            persons->setTextFormat(Qt::PlainText);
            persons->setAttribute(Qt::WA_TransparentForMouseEvents);
            inside->addWidget(marker);
            inside->addWidget(label, 1);
            inside->addWidget(persons);
            const bool disabled = insideCollapsed && !collapsed;
            const QString ink = disabled ? QStringLiteral("color: rgba(100,116,139,0.55);") : QStringLiteral("color: #33414f;");
            marker->setStyleSheet(ink + QStringLiteral(" font-size: 13px; background: transparent;"));
            label->setStyleSheet(ink + QStringLiteral(" font-size: 13px; background: transparent;"));
            persons->setStyleSheet(
                (disabled ? QStringLiteral("color: rgba(100,116,139,0.55);") : QStringLiteral("color: #64748b;")) +
                QStringLiteral(" font-size: 13px; background: transparent;"));
            const QString tip = disabled    ? tx("calques.dejaRepliee")
                                : collapsed ? tx("calques.deplier", nom)
                                            : tx("calques.replier", nom);
            r->setToolTip(plainToolTip(tip));
            r->setAccessibleName(name + QStringLiteral(", ") + count);
            r->setAccessibleDescription(tip);
            r->setEnabled(!disabled);
            const std::string id = b.attacheId;
            connect(r, &QPushButton::clicked, this, [this, id] { document_.toggleBranch(id); });
            treeLayout_->addWidget(r);
            rows_.push_back(r);
            self(self, b.enfants, depth + 1, insideCollapsed || collapsed);
        }
    };
    add(add, branches, 0, false);
    empty_->setVisible(branches.empty());
    tree_->setVisible(!branches.empty());
    expandAll_->setVisible(anyCollapsed);
    if (!focused.empty()) {
        if (auto* r = row(focused); r != nullptr && r->isEnabled()) r->setFocus(Qt::OtherFocusReason);
    }
}

}  // namespace duradozedi::editor
