/*
 * Edits one link of the document: build creates the controls and wires them, retranslate gives
 * them their texts, and readLink fills them from the document and decides which groups show. A
 * change in a control is written straight to the document, which stays the single source of the
 * values. sync picks the selected link and then reads it. While readLink runs, refreshing_ is true
 * and the controls' handlers write nothing, so showing a value is not taken for an edit. What
 * depends on the link as well as on the language is rebuilt in readLink, which is why retranslate
 * ends with it.
 */
#include "editor/cards/link_card.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStandardItemModel>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

#include "document/kinship.h"
#include "document/queries.h"
#include "document/relations.h"
#include "document/union_fields.h"
#include "editor/cards/card_parts.h"
#include "editor/editor_document.h"
#include "notation/life_notation.h"
#include "notation/link_style.h"
#include "ui/forms.h"
#include "ui/ui.h"

namespace duradozedi::editor {

namespace doc = genogram::document;
namespace notation = genogram::notation;

namespace {

// These strings serve twice: as the value stored with a combo entry and as the end of its
// catalogue key. Their order here is the order in the list, and a new value needs a catalogue text
// too.
constexpr const char* kStructural[] = {"mariage",   "union-libre", "fiancailles", "separation",   "divorce",
                                       "filiation", "germain",     "jumeaux",     "jumeaux-mono", "normal"};
constexpr const char* kFiliationKinds[] = {"biologique", "adoption", "placement"};
constexpr const char* kConsanguinity[] = {"auto", "force", "off"};
// The order must match unionDates_: build connects field i of that array to name i of this one.
constexpr const char* kUnionDateFields[] = {"dateUnion", "dateSeparation", "dateDivorce"};

const QString kAmber = QStringLiteral(
    "font-size: 12.5px; color: #8A5A16; background: #FEF7EC; border: 1px solid #EFD9B4; border-radius: 6px;"
    " padding: 6px 8px;");

// A list of stored values labelled by the catalogue (prefix + value).
template <std::size_t N>
void fillFromCatalogue(QComboBox* combo, const std::string& prefix, const char* const (&values)[N]) {
    // Clearing and filling move the current index, which would otherwise be reported as a choice.
    // The link's own value is no longer selected afterwards, so a card showing a link must be read
    // again.
    const QSignalBlocker block(combo);
    combo->clear();
    for (const char* v : values) combo->addItem(tx(prefix + v), QString::fromLatin1(v));
}

bool isTwins(std::string_view type) { return type == "jumeaux" || type == "jumeaux-mono"; }

// A group's column: a little space above, labels close to their fields.
QVBoxLayout* groupLayout(QWidget* group) {
    auto* layout = new QVBoxLayout(group);
    layout->setContentsMargins(0, 4, 0, 0);
    layout->setSpacing(4);
    return layout;
}

// Side-by-side year fields, each under its label.
QHBoxLayout* yearRow(QWidget* parent, std::initializer_list<std::pair<QLabel**, QLineEdit**>> fields,
                     const QString& placeholder) {
    auto* row = new QHBoxLayout();
    // Each pair holds the addresses of the card's own pointers, which are set here as the widgets
    // are created. The returned row has no parent until the caller adds it to a layout.
    for (auto [label, field] : fields) {
        auto* col = new QVBoxLayout();
        *label = fieldLabel(parent);
        *field = new FieldEdit(parent);
        (*field)->setInputMethodHints(Qt::ImhPreferNumbers);
        setPlaceholder(*field, placeholder);
        (*label)->setBuddy(*field);
        col->addWidget(*label);
        col->addWidget(*field);
        row->addLayout(col);
    }
    return row;
}

}  // namespace

LinkCard::LinkCard(EditorDocument& document, QWidget* parent) : QFrame(parent), document_(document) {
    setObjectName(QStringLiteral("ficheLien"));
    setProperty("accessibleRole", int(QAccessible::ComplementaryContent));
    // The widgets must exist before retranslate touches them. At this point link_ is still empty,
    // so the first retranslate sets texts without reading a link.
    build();
    onLanguageChange(this, [this] { retranslate(); });
    retranslate();
}

// Wraps a control made without a parent in a labelled column and appends that to the body, so the
// order of the calls is the order on screen. The new label comes back through the reference, and
// the returned widget is what the caller hides or extends. body_ must already be set.
QWidget* LinkCard::group(QLabel*& label, QWidget* field) {
    auto* g = new QWidget(body_);
    auto* layout = groupLayout(g);
    label = fieldLabel(g);
    label->setBuddy(field);
    layout->addWidget(label);
    field->setParent(g);
    layout->addWidget(field);
    body_->layout()->addWidget(g);
    return g;
}

// Runs once, from the constructor. Object names for the card and the style sheet are in place by
// then, as buildCardFrame needs them.
void LinkCard::build() {
    const CardFrame frame = buildCardFrame(this);
    title_ = frame.title;
    delete_ = frame.remove;
    delete_->setObjectName(QStringLiteral("supprimerLien"));
    // group() parents its columns to body_, so this comes before the first call to it.
    body_ = frame.body;
    scroll_ = frame.scroll;
    auto* layout = frame.layout;

    summary_ = plainLabel(body_, QStringLiteral("font-size: 14px; font-weight: 700; color: %1;").arg(theme::kAccentDeep));
    summary_->setObjectName(QStringLiteral("resumeLien"));
    layout->addWidget(summary_);

    // Structure.
    structural_ = new QComboBox();
    fitComboWidth(structural_);
    auto* structuralGroup = group(structuralLabel_, structural_);
    ruptureHelp_ = emphasisLabel(structuralGroup, kHelpStyle);
    ruptureHelp_->setWordWrap(true);
    structuralGroup->layout()->addWidget(ruptureHelp_);
    ruptureWarning_ = emphasisLabel(structuralGroup, kAmber);
    ruptureWarning_->setWordWrap(true);
    structuralGroup->layout()->addWidget(ruptureWarning_);

    filiation_ = new QComboBox();
    fitComboWidth(filiation_);
    filiationGroup_ = group(filiationLabel_, filiation_);
    filiationHelp_ = plainLabel(filiationGroup_, kHelpStyle);
    filiationGroup_->layout()->addWidget(filiationHelp_);

    consanguinity_ = new QComboBox();
    fitComboWidth(consanguinity_);
    consanguinityGroup_ = group(consanguinityLabel_, consanguinity_);
    kinshipHelp_ = plainLabel(consanguinityGroup_, kHelpStyle);
    consanguinityGroup_->layout()->addWidget(kinshipHelp_);

    // Quality, with what it cannot show, its direction and the incest note.
    quality_ = new QComboBox();
    fitComboWidth(quality_);
    qualityGroup_ = group(qualityLabel_, quality_);
    // The box, the direction and the incest note are children of the quality group, so hiding that
    // group for twins takes them along whatever their own visibility.
    confusionBox_ = new QFrame(qualityGroup_);
    confusionBox_->setObjectName(QStringLiteral("confusion"));
    confusionBox_->setStyleSheet(QStringLiteral(
        "QFrame#confusion { background: #FEF7EC; border: 1px solid #EFD9B4; border-radius: 6px; }"));
    auto* confusion = new QVBoxLayout(confusionBox_);
    confusion->setContentsMargins(8, 6, 8, 8);
    confusion->setSpacing(6);
    confusionText_ = emphasisLabel(confusionBox_, QStringLiteral("font-size: 12.5px; color: #8A5A16;"));
    confusionText_->setWordWrap(true);
    confusion->addWidget(confusionText_);
    // Its text holds a quality's label, long in some languages: it wraps.
    createBond_ = new WrappingButton("secondary", confusionBox_);
    createBond_->setObjectName(QStringLiteral("creerLienAffectif"));
    confusion->addWidget(createBond_);
    qualityGroup_->layout()->addWidget(confusionBox_);
    direction_ = new QComboBox();
    fitComboWidth(direction_);
    // Laid out by hand and not with group(), which would append it to the body instead of nesting
    // it under the quality.
    directionGroup_ = new QWidget(qualityGroup_);
    {
        auto* d = groupLayout(directionGroup_);
        directionLabel_ = fieldLabel(directionGroup_);
        directionLabel_->setBuddy(direction_);
        d->addWidget(directionLabel_);
        direction_->setParent(directionGroup_);
        d->addWidget(direction_);
        directionHelp_ = plainLabel(directionGroup_, kHelpStyle);
        d->addWidget(directionHelp_);
    }
    qualityGroup_->layout()->addWidget(directionGroup_);
    incest_ = emphasisLabel(qualityGroup_, QStringLiteral(
        "font-size: 12.5px; color: #7f1d1d; background: #fdf3f3; border: 1px solid #f0c9c9; border-radius: 6px;"
        " padding: 6px 8px;"));
    incest_->setWordWrap(true);
    qualityGroup_->layout()->addWidget(incest_);

    // Period of a bond between two persons.
    periodGroup_ = new QWidget(body_);
    {
        auto* g = groupLayout(periodGroup_);
        periodLabel_ = fieldLabel(periodGroup_);
        g->addWidget(periodLabel_);
        g->addLayout(yearRow(periodGroup_, {{&periodStartLabel_, &periodStart_}, {&periodEndLabel_, &periodEnd_}},
                             QStringLiteral("1998")));
        periodHelp_ = plainLabel(periodGroup_, kHelpStyle);
        g->addWidget(periodHelp_);
    }
    layout->addWidget(periodGroup_);

    // Dates of a union.
    unionGroup_ = new QWidget(body_);
    {
        auto* g = groupLayout(unionGroup_);
        unionLabel_ = fieldLabel(unionGroup_);
        g->addWidget(unionLabel_);
        // The slots of unionDates_ are fixed here: 0 for the union, 1 for the separation, 2 for
        // the divorce. readLink and retranslate rely on the same numbers.
        g->addLayout(yearRow(unionGroup_,
                             {{&unionDateLabel_, &unionDates_[0]}, {&separationLabel_, &unionDates_[1]},
                              {&divorceLabel_, &unionDates_[2]}},
                             QStringLiteral("1985")));
        lineLabel_ = plainLabel(unionGroup_, kHelpStyle);
        g->addWidget(lineLabel_);
        // This field and label_ further down edit the same event label; readLink shows one for a
        // couple's link and the other for the rest.
        legacyGroup_ = new QWidget(unionGroup_);
        auto* legacy = groupLayout(legacyGroup_);
        legacyLabelTitle_ = fieldLabel(legacyGroup_);
        legacyLabel_ = new QLineEdit(legacyGroup_);
        legacyLabelTitle_->setBuddy(legacyLabel_);
        legacyHelp_ = plainLabel(legacyGroup_, kHelpStyle);
        legacy->addWidget(legacyLabelTitle_);
        legacy->addWidget(legacyLabel_);
        legacy->addWidget(legacyHelp_);
        g->addWidget(legacyGroup_);
    }
    layout->addWidget(unionGroup_);

    label_ = new FieldEdit();
    labelGroup_ = group(labelTitle_, label_);

    notesLabel_ = fieldLabel(body_);
    layout->addWidget(notesLabel_);
    notes_ = new ResizableTextEdit(100, body_);
    notesLabel_->setBuddy(notes_->edit());
    layout->addWidget(notes_);

    timelineLabel_ = plainLabel(body_, QStringLiteral("font-size: 14px; font-weight: 700; color: #1f2937;"));
    layout->addWidget(timelineLabel_);
    eventsHost_ = new QWidget(body_);
    auto* eventsLayout = new QVBoxLayout(eventsHost_);
    eventsLayout->setContentsMargins(0, 0, 0, 0);
    eventsLayout->setSpacing(8);
    layout->addWidget(eventsHost_);
    addEvent_ = makeButton(body_, ButtonKind::secondary);
    addEvent_->setObjectName(QStringLiteral("ajouterEvenementLien"));
    layout->addWidget(addEvent_, 0, Qt::AlignLeft);
    // The stretch takes up spare height, so a short card keeps its groups packed at the top.
    layout->addStretch(1);

    // Every control writes through at once. Each reacts to its change, not
    // to a click: a key, a click and an accessibility action act the same;
    // the card's own refresh writes nothing back.
    connect(delete_, &QPushButton::clicked, &document_, &EditorDocument::onDeleteLink);
    // One handler serves the combos whose value goes unchanged to a document method. The method
    // pointer is captured by value, because the lambda outlives this function's locals.
    auto onChoice = [this](QComboBox* combo, void (EditorDocument::*write)(const std::string&)) {
        connect(combo, &QComboBox::currentIndexChanged, this, [this, combo, write] {
            const QString value = combo->currentData().toString();
            if (!refreshing_) (document_.*write)(value.toStdString());
        });
    };
    onChoice(structural_, &EditorDocument::onUpdateStructuralType);
    onChoice(filiation_, &EditorDocument::onUpdateFiliationKind);
    onChoice(consanguinity_, &EditorDocument::onUpdateConsanguinity);
    onChoice(direction_, &EditorDocument::onUpdateDirection);
    // Wired apart from the other combos because this list also holds a separator and a heading.
    // Both carry an empty value, which must not be written as a quality.
    connect(quality_, &QComboBox::currentIndexChanged, this, [this] {
        const QString q = quality_->currentData().toString();
        if (!refreshing_ && !q.isEmpty()) document_.onUpdateEmotionalType(q.toStdString());
    });
    connect(createBond_, &QPushButton::clicked, this, [this] {
        // readLink sets both the pair and the quality. The pair is tested because a link may have
        // no two endpoints to join.
        if (pair_) document_.onCreerLienAffectif(pair_->first, pair_->second, quality_value_);
    });
    // textChanged also reports text set by code, for example through an accessibility interface,
    // so such input is written as well. The price is that the card's own updates fire it too,
    // hence the test of refreshing_.
    auto onText = [this](QLineEdit* field, std::function<void(const QString&)> write) {
        connect(field, &QLineEdit::textChanged, this, [this, write = std::move(write)](const QString& t) {
            if (!refreshing_) write(t);
        });
    };
    onText(periodStart_, [this](const QString& t) { document_.onUpdateDateCouple("dateDebut", t); });
    onText(periodEnd_, [this](const QString& t) { document_.onUpdateDateCouple("dateFin", t); });
    for (std::size_t i = 0; i < 3; ++i) {
        // Copied into a string of its own, which the lambda captures by value and keeps after the
        // loop ends.
        const std::string field = kUnionDateFields[i];
        onText(unionDates_[i], [this, field](const QString& t) { document_.onUpdateDateCouple(field, t); });
    }
    onText(legacyLabel_, [this](const QString& t) { document_.onUpdateEventLabel(t); });
    onText(label_, [this](const QString& t) { document_.onUpdateEventLabel(t); });
    connect(notes_, &ResizableTextEdit::edited, this, [this](const QString& t) {
        if (!refreshing_) document_.onUpdateLinkNotes(t);
    });
    connect(addEvent_, &QPushButton::clicked, &document_, &EditorDocument::onAddLinkTimelineEvent);
}

void LinkCard::sync() {
    const auto& selected = document_.selectedLink();
    // With no selection, or one whose link is gone, the card keeps its last content and link_
    // stays as it was.
    if (!selected || document_.link(*selected) == nullptr) return;
    // Another relation is read from its top.
    if (link_ != *selected) scroll_->verticalScrollBar()->setValue(0);
    link_ = *selected;
    readLink();
}

void LinkCard::readLink() {
    const doc::Link* raw = document_.link(link_);
    // link_ may name a link that has since been deleted, because retranslate calls this without
    // the check made in sync.
    if (raw == nullptr) return;
    // Restores the former value on leaving the function by whatever path, so the handlers cannot
    // stay muted.
    const QScopedValueRollback refreshing(refreshing_, true);
    const auto& nodes = document_.nodes();
    const auto& links = document_.edges();
    const doc::NodeIndex index(nodes);
    const bool partner = doc::isPartnerLink(*raw);
    // True when both ends are persons. It governs the abuse qualities, the direction and the
    // period below, and it is what allows the two ends to be dereferenced there.
    const bool betweenPersons = index.person(raw->source) != nullptr && index.person(raw->target) != nullptr;

    // A couple shows its reconciled fields.
    doc::Link shown = *raw;
    std::size_t partnerCount = 0;
    if (partner) {
        std::vector<doc::LinkPtr> couple;
        for (const auto& l : links) {
            // The partner links of one couple share their target, so that is how the other
            // partner's link is found.
            if (l->target == raw->target && doc::isPartnerLink(*l)) couple.push_back(l);
        }
        partnerCount = couple.size();
        for (const auto& l : doc::applyUnionFields(couple)) {
            // The reconciled copy of this very link replaces the raw one. For a link that is not a
            // partner's, shown remains a plain copy of raw.
            if (l->id == raw->id) shown = *l;
        }
    }
    const auto& d = shown.data;
    const std::string structural(d.structural());
    const std::string quality = d.emotional();
    quality_value_ = quality;
    // With a count of 1 the union has one partner, so separation and divorce are disabled and the
    // help is shown; from 2 on they are available.
    const bool singlePartner = partner && partnerCount < 2;

    // Summary.
    const auto description = doc::describeLink(*raw, index, links);
    QString summary;
    auto names = [&](const char* sep) {
        QStringList list;
        for (const auto& n : description.people) list << qs(n);
        return list.join(QString::fromUtf8(sep));
    };
    switch (description.kind) {
        case doc::LinkDescription::Kind::couple:
            // Two names are joined by a dash, as in "Anne — Paul"; one name, or three and more,
            // use the comma form.
            summary = names(description.people.size() == 2 ? " — " : ", ");
            break;
        case doc::LinkDescription::Kind::filiation:
            if (description.child) {
                // Parents Anne and Paul with child Léa give "Anne & Paul → Léa"; without known
                // parents it is "→ Léa". With no child the summary stays empty and its label is
                // hidden below.
                summary = description.people.empty() ? QStringLiteral("→ ") + qs(*description.child)
                                                     : names(" & ") + QStringLiteral(" → ") + qs(*description.child);
            }
            break;
        case doc::LinkDescription::Kind::direct: summary = names(" — "); break;
    }
    summary_->setText(summary);
    summary_->setVisible(!summary.isEmpty());

    // Structure.
    {
        const QSignalBlocker block(structural_);
        auto* model = qobject_cast<QStandardItemModel*>(structural_->model());
        for (int i = 0; i < structural_->count(); ++i) {
            const QString v = structural_->itemData(i).toString();
            const bool breakup = v == QStringLiteral("separation") || v == QStringLiteral("divorce");
            // The entries are disabled, not removed, so a link that already holds one of these
            // values can still show it. ruptureWarning_ appears in that case.
            if (model != nullptr) model->item(i)->setEnabled(!(singlePartner && breakup));
        }
    }
    showComboValue(structural_, qs(structural));
    ruptureHelp_->setVisible(singlePartner);
    ruptureWarning_->setVisible(singlePartner && (structural == "separation" || structural == "divorce"));

    filiationGroup_->setVisible(structural == "filiation");
    // Filled even when the group is hidden, with "biologique" standing in for an absent kind.
    showComboValue(filiation_, qs(d.filiationKind.value_or("biologique")));

    consanguinityGroup_->setVisible(partner);
    std::optional<doc::Kinship> kinship;
    if (partner) {
        const std::string setting = d.consanguinity.value_or("auto");
        // A stored value other than "force" or "off" is shown as "auto"; showing it so writes
        // nothing to the document.
        showComboValue(consanguinity_, qs(setting == "force" || setting == "off" ? setting : "auto"));
        // Kept for later: the drawing check further down needs the same kinship, and it stays
        // unset for links that are not a partner's.
        kinship = doc::coupleKinship(raw->target, nodes, links);
        kinshipHelp_->setText(kinship->related && kinship->degree
                                  ? tx("fiche.lien.parenteReperee", {{"degre", *kinship->degree}})
                                  : tx("fiche.lien.parenteAucune"));
    }

    // Quality: the abuse group only between two persons.
    qualityGroup_->setVisible(!isTwins(structural));
    {
        // The list is rebuilt at each read because its entries depend on the language and on the
        // two ends of the link. Blocking the signals hides the index changes this causes.
        const QSignalBlocker block(quality_);
        quality_->clear();
        for (const auto q : notation::kQualities) {
            if (notation::isAbuseQuality(q)) continue;
            quality_->addItem(qualityLabel(q), QString::fromLatin1(q.data(), static_cast<int>(q.size())));
        }
        // An abuse already stored keeps its group in the list even if an end is not a person;
        // otherwise the current value could not be found and another would be displayed.
        if (betweenPersons || notation::isAbuseQuality(quality)) {
            quality_->insertSeparator(quality_->count());
            // A heading inside the list: disabled so that it cannot be picked, and with an empty
            // value that the change handler ignores.
            quality_->addItem(tx("lien.maltraitance.groupe"), QString());
            if (auto* model = qobject_cast<QStandardItemModel*>(quality_->model())) {
                model->item(quality_->count() - 1)->setEnabled(false);
            }
            for (const auto q : notation::kQualities) {
                if (!notation::isAbuseQuality(q)) continue;
                quality_->addItem(qualityLabel(q), QString::fromLatin1(q.data(), static_cast<int>(q.size())));
            }
        }
        // findData gives -1 for an unknown quality, and max turns that into 0, the first entry.
        quality_->setCurrentIndex(std::max(0, quality_->findData(qs(quality))));
    }

    // What the drawing cannot show of this quality.
    doc::LinkData drawn = d;
    // The comparison must be made on what is drawn. The consanguinity mark comes from the setting
    // and the computed kinship together, so it is added to a copy, leaving the shown data as they
    // are.
    if (partner && kinship && doc::consanguinityMark(d.consanguinity.value_or("auto"), *kinship).marked) {
        drawn.members.extras["consanguineous"] = true;
    }
    std::vector<std::string> candidates;
    for (const auto q : notation::kQualities) {
        // Abuse qualities are compared just between two persons, the same limit as for offering
        // them in the list.
        if (!notation::isAbuseQuality(q) || betweenPersons) candidates.emplace_back(q);
    }
    const auto alike = notation::lookAlikeQualities(drawn, candidates);
    // Cleared first, so that the button can never act on the endpoints of a link read earlier.
    pair_.reset();
    if (const auto ends = doc::linkEndpoints(*raw, index, links)) pair_ = std::make_pair(ends->aId, ends->bId);
    confusionBox_->setVisible(!alike.empty() && !isTwins(structural));
    if (!alike.empty()) {
        QStringList others;
        for (const auto& q : alike) others << qualityLabel(q);
        // The button is offered when the link has two endpoints and transversalGuard returns
        // nothing against a "normal" link of this quality between them.
        const bool offer = pair_ && !doc::transversalGuard(pair_->first, pair_->second, links, "normal", quality);
        std::string text = genogram::i18n::translate(
            "fiche.lien.qualiteConfondue",
            {{"qualite", qualityLabel(quality).toStdString()}, {"autres", others.join(tx("commun.et")).toStdString()}});
        // The closing sentence follows the offer, so the text does not point to a button that is
        // hidden.
        text += " " + genogram::i18n::translate(offer ? "fiche.lien.qualiteConfondueSortieBouton"
                                                      : "fiche.lien.qualiteConfondueSortie");
        setEmphasisText(confusionText_, text);
        createBond_->setVisible(offer);
        createBond_->setText(tx("fiche.lien.creerLienAffectif", {{"qualite", qualityLabel(quality).toStdString()}}));
    }

    // Direction of an abuse between two persons.
    const bool directional = betweenPersons && notation::isAbuseQuality(quality);
    directionGroup_->setVisible(directional);
    if (directional) {
        const QString a = qs(doc::personName(*index.person(raw->source)));
        const QString b = qs(doc::personName(*index.person(raw->target)));
        const QSignalBlocker block(direction_);
        // Rebuilt at each read, because the entries contain the names of the two persons.
        direction_->clear();
        direction_->addItem(tx("fiche.lien.sensNonPrecise"), QString());
        // a is the link's source and b its target, so "aToB" reads from source to target.
        direction_->addItem(a + QStringLiteral(" → ") + b, QStringLiteral("aToB"));
        direction_->addItem(b + QStringLiteral(" → ") + a, QStringLiteral("bToA"));
        direction_->addItem(tx("lien.sens.reciproque"), QStringLiteral("mutuelle"));
        // A missing or unknown direction ends on index 0, the entry for an unspecified one.
        direction_->setCurrentIndex(std::max(0, direction_->findData(qs(d.direction.value_or("")))));
    }
    // A partner's link gets a blank mark without any computation; its kinship is already reported
    // under consanguinity.
    const auto incest = partner ? doc::IncestMark{} : doc::incestMark(shown, nodes, links);
    incest_->setVisible(incest.incest && !isTwins(structural));
    if (incest.incest) {
        setEmphasisText(incest_, genogram::i18n::translate("fiche.lien.inceste", {{"degre", incest.degree.value_or("")}}));
    }

    // Dates, labels, notes.
    periodGroup_->setVisible(betweenPersons && !partner && structural != "germain" && !isTwins(structural));
    // Written even while the group is hidden, so no dates of the previous link are left in the
    // fields.
    showText(periodStart_, qs(d.dateDebut.value_or("")));
    showText(periodEnd_, qs(d.dateFin.value_or("")));
    unionGroup_->setVisible(partner);
    if (partner) {
        // The first date changes its meaning with the structure: a start for "union-libre", an
        // engagement for "fiancailles", a marriage for the rest. Its accessible name is therefore
        // set here and not in retranslate.
        unionDateLabel_->setText(structural == "union-libre"   ? tx("fiche.lien.date.debut")
                                 : structural == "fiancailles" ? tx("fiche.lien.date.fiancailles")
                                                               : tx("fiche.lien.date.mariage"));
        unionDates_[0]->setAccessibleName(unionDateLabel_->text());
        showText(unionDates_[0], qs(d.dateUnion.value_or("")));
        showText(unionDates_[1], qs(d.dateSeparation.value_or("")));
        showText(unionDates_[2], qs(d.dateDivorce.value_or("")));
        // Computed from the reconciled fields, so both partners' links describe the same line. An
        // empty text brings up the hint instead.
        const std::string line = notation::unionLabelText(d);
        lineLabel_->setText(line.empty() ? tx("fiche.lien.anneeSuffit")
                                         : tx("fiche.lien.surLeTrait", {{"libelle", line}}));
        for (QLineEdit* date : unionDates_) date->setAccessibleDescription(lineLabel_->text());
        // The free label shows up for a couple only while it has text; once it is emptied, the
        // next read hides the field.
        legacyGroup_->setVisible(!d.eventLabel.value_or("").empty());
        showText(legacyLabel_, qs(d.eventLabel.value_or("")));
    }
    labelGroup_->setVisible(!partner);
    showText(label_, qs(d.eventLabel.value_or("")));
    notes_->setText(qs(d.clinicalNotes.value_or("")));

    const auto timeline = document_.linkTimeline();
    // The boxes are kept while their number is unchanged, so typing in an event does not destroy
    // the field that has the focus. Going from 2 events to 3 rebuilds the whole list.
    if (events_.size() != timeline.size()) rebuildEvents(static_cast<int>(timeline.size()));
    // Boxes and events are matched by index, and the sizes are equal at this point. Rebuilt boxes
    // start out empty and get their contents here too.
    for (std::size_t k = 0; k < timeline.size(); ++k) {
        events_[k].date->setText(qs(timeline[k].date));
        showText(events_[k].description, qs(timeline[k].description));
    }
}

// Replaces the whole list of boxes with empty ones; readLink, its caller, fills them right after.
// Handlers carry an event's index, not an identity, which holds because a change in the number of
// events renews them all.
void LinkCard::rebuildEvents(int count) {
    dropEventBoxes(events_);
    auto* layout = static_cast<QVBoxLayout*>(eventsHost_->layout());
    for (int k = 0; k < count; ++k) {
        const EventBox e = makeEventBox(eventsHost_, false);
        layout->addWidget(e.box);
        connect(e.date, &DateField::edited, this, [this, k](const QString& t) {
            if (!refreshing_) document_.onUpdateLinkTimelineEvent(k, "date", t);
        });
        connect(e.description, &QLineEdit::textChanged, this, [this, k](const QString& t) {
            if (!refreshing_) document_.onUpdateLinkTimelineEvent(k, "description", t);
        });
        // The click may lead back to a rebuild that drops this very box. That is why
        // dropEventBoxes defers the deletion.
        connect(e.remove, &QPushButton::clicked, this, [this, k] { document_.onDeleteLinkTimelineEvent(k); });
        events_.push_back(e);
        // The index counts from 0 and the spoken position from 1, so the first box is named 1.
        nameEventBox(e, k + 1);
    }
    // New boxes join the end of the focus chain, behind the add button that build created earlier.
    // This puts the button back after the last event's delete button.
    if (!events_.empty()) QWidget::setTabOrder(events_.back().remove, addEvent_);
}

// Sets the texts that depend on the language alone. It also runs while a link is displayed, so it
// must leave the card as full as it found it, which the final read ensures.
void LinkCard::retranslate() {
    title_->setText(tx("fiche.lien.titre"));
    setAccessibleName(tx("fiche.lien.aria"));
    delete_->setText(tx("fiche.lien.supprimer"));
    structuralLabel_->setText(tx("fiche.lien.structurel"));
    structural_->setAccessibleName(tx("fiche.lien.structurel"));
    // Refilling drops the shown choice in this combo and in the two filled below; readLink selects
    // the link's values again at the end.
    fillFromCatalogue(structural_, "lien.structurel.", kStructural);
    setEmphasisText(ruptureHelp_, genogram::i18n::translate("fiche.lien.ruptureDeux"));
    setEmphasisText(ruptureWarning_, genogram::i18n::translate("fiche.lien.ruptureNonDessinee"));
    filiationLabel_->setText(tx("fiche.lien.filiation"));
    filiation_->setAccessibleName(tx("fiche.lien.filiation"));
    fillFromCatalogue(filiation_, "lien.filiation.", kFiliationKinds);
    filiationHelp_->setText(tx("fiche.lien.filiationAide"));
    consanguinityLabel_->setText(tx("fiche.lien.consanguinite"));
    consanguinity_->setAccessibleName(tx("fiche.lien.consanguinite"));
    fillFromCatalogue(consanguinity_, "lien.consanguinite.", kConsanguinity);
    // Only the label and the name are set here: the entries of the quality and direction lists are
    // made in readLink.
    qualityLabel_->setText(tx("fiche.lien.qualite"));
    quality_->setAccessibleName(tx("fiche.lien.qualite"));
    directionLabel_->setText(tx("fiche.lien.sens"));
    direction_->setAccessibleName(tx("fiche.lien.sens"));
    directionHelp_->setText(tx("fiche.lien.sensAide"));
    periodLabel_->setText(tx("fiche.lien.periode"));
    periodStartLabel_->setText(tx("fiche.lien.date.debut"));
    // The group's label is put in front because "start" and "end" alone would not tell a screen
    // reader what they delimit.
    periodStart_->setAccessibleName(tx("fiche.lien.periode") + QStringLiteral(" — ") + tx("fiche.lien.date.debut"));
    periodEndLabel_->setText(tx("fiche.lien.date.fin"));
    periodEnd_->setAccessibleName(tx("fiche.lien.periode") + QStringLiteral(" — ") + tx("fiche.lien.date.fin"));
    periodHelp_->setText(tx("fiche.lien.periodeAide"));
    // What the help under a field says is its description.
    periodStart_->setAccessibleDescription(periodHelp_->text());
    periodEnd_->setAccessibleDescription(periodHelp_->text());
    unionLabel_->setText(tx("fiche.lien.dates"));
    separationLabel_->setText(tx("fiche.lien.date.separation"));
    // Slots 1 and 2 have fixed names; slot 0 is named in readLink after the kind of union.
    unionDates_[1]->setAccessibleName(tx("fiche.lien.date.separation"));
    divorceLabel_->setText(tx("fiche.lien.date.divorce"));
    unionDates_[2]->setAccessibleName(tx("fiche.lien.date.divorce"));
    legacyLabelTitle_->setText(tx("fiche.lien.libelleLibre"));
    legacyLabel_->setAccessibleName(tx("fiche.lien.libelleLibre"));
    legacyHelp_->setText(tx("fiche.lien.libelleRemplace"));
    legacyLabel_->setAccessibleDescription(legacyHelp_->text());
    labelTitle_->setText(tx("fiche.lien.libelleTrait"));
    label_->setAccessibleName(tx("fiche.lien.libelleTrait"));
    setPlaceholder(label_, tx("fiche.lien.libelleExemple"));
    notesLabel_->setText(tx("fiche.notes"));
    notes_->edit()->setAccessibleName(tx("fiche.notes"));
    timelineLabel_->setText(tx("fiche.chronologie"));
    // Existing boxes are renamed in place, which keeps their contents and the focus.
    for (std::size_t k = 0; k < events_.size(); ++k) {
        nameEventBox(events_[k], static_cast<int>(k) + 1);
    }
    addEvent_->setText(tx("fiche.chrono.ajouter"));
    // link_ is empty until sync has shown a first link, so there is nothing to read before that.
    if (!link_.empty()) readLink();
}

}  // namespace duradozedi::editor
