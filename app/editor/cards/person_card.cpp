/*
 * Shows one person's record in a side card and sends edits to the document as they are made.
 * build() creates the lasting controls once; sync() then follows the selection, renews or
 * refreshes the two relation forms and has readPerson() copy the record into the controls. In the
 * other direction, identity, household and notes edits pass through write(), while the index
 * person box and the timeline boxes call the document themselves. Two members link both
 * directions: refreshing_ is true while the record is being shown, so that the signals this causes
 * store nothing, and person_ names the person shown, empty once the card is closed.
 */
#include "editor/cards/person_card.h"

#include <QAccessible>
#include <QEvent>
#include <QHBoxLayout>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>

#include "editor/editor_document.h"
#include "editor/cards/card_parts.h"
#include "ui/icons.h"
#include "editor/cards/relation_menus.h"
#include "i18n/collation.h"
#include "notation/dates.h"
#include "notation/life_notation.h"
#include "support/text.h"
#include "ui/forms.h"
#include "ui/ui.h"

namespace duradozedi::editor {

namespace doc = genogram::document;
namespace notation = genogram::notation;

namespace {

// An empty symbol and "grossesse" both give false, so a pregnancy in progress is not counted here.
bool isLoss(const std::string& symbol) {
    return symbol == "fausse-couche" || symbol == "ivg" || symbol == "mort-ne";
}

// Builds a style sheet colour: "#ff8000" with 0.55 becomes "rgba(255,128,0,0.55)". The length is
// passed along because a string_view need not end in a null character.
QString colourWithOpacity(std::string_view colour, double opacity) {
    QColor c(QString::fromLatin1(colour.data(), static_cast<int>(colour.size())));
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(opacity);
}

}  // namespace

// build() comes first because retranslate() sets texts on the widgets it creates. In this first
// retranslate() person_ is still empty, so no record is read and write() would refuse any value.
PersonCard::PersonCard(EditorDocument& document, QWidget* parent) : QFrame(parent), document_(document) {
    setObjectName(QStringLiteral("ficheMembre"));
    setProperty("accessibleRole", int(QAccessible::ComplementaryContent));
    setProperty("visite", QStringLiteral("fiche-membre"));
    build();
    onLanguageChange(this, [this] { retranslate(); });
    retranslate();
    // Opened (by the halo's button or a double click): the focus goes to the
    // first field once the panel shows the card.
    // The card also closes with a change of selection or of the record (its
    // person deleted, a bond created), so all three are watched.
    auto watchOpening = [this] {
        // Reacts to the step from closed to open, not to each signal: wasOpen_ holds the state
        // seen last time. Without it, a change to the record while the card is open would pull the
        // focus back to the first name.
        const bool open = document_.cardOpen();
        if (open && !wasOpen_) {
            // Queued, so it runs from the event loop, after the slots of the current signal. The
            // state is tested again inside because the card may have closed or been hidden by
            // then.
            QMetaObject::invokeMethod(this, [this] {
                if (document_.cardOpen() && isVisible()) focusFirstField();
            }, Qt::QueuedConnection);
        }
        wasOpen_ = open;
    };
    connect(&document_, &EditorDocument::panelsChanged, this, watchOpening);
    connect(&document_, &EditorDocument::selectionChanged, this, watchOpening);
    connect(&document_, &EditorDocument::documentChanged, this, watchOpening);
}

QListView* PersonCard::householdSuggestionList() const { return householdField_->list(); }

CollapsibleSection* PersonCard::section(Section s) const {
    switch (s) {
        case Section::ajouter: return addSection_;
        case Section::conditions: return conditionsSection_;
        case Section::foyer: return householdSection_;
        case Section::notes: return notesSection_;
        case Section::chronologie: return timelineSection_;
    }
    return nullptr;
}

// Adds the controls from top to bottom; as Qt's Tab order follows creation, it matches what is
// seen. Texts and values are left to retranslate() and readPerson(). It must run only once, since
// a second call would create a second set of widgets.
void PersonCard::build() {
    const CardFrame frame = buildCardFrame(this);
    title_ = frame.title;
    delete_ = frame.remove;
    scroll_ = frame.scroll;
    delete_->setObjectName(QStringLiteral("supprimerMembre"));
    close_ = new QPushButton(this);
    close_->setObjectName(QStringLiteral("fermerFiche"));
    close_->setIcon(lineIcon({{icon::kCross}}, QColor(theme::kText), 2.2, 16));
    close_->setIconSize(QSize(16, 16));
    close_->setFixedSize(32, 32);
    close_->setCursor(Qt::PointingHandCursor);
    close_->setStyleSheet(QStringLiteral(
        "QPushButton { border: none; border-radius: 6px; background: transparent; }"
        "QPushButton:hover { background: #eaf1f7; }"
        "QPushButton:focus { border: 2px solid #446e96; }"));
    frame.header->addWidget(close_);
    QWidget* body = frame.body;
    QVBoxLayout* layout = frame.layout;

    // Index person.
    patientBox_ = new QFrame(body);
    patientBox_->setObjectName(QStringLiteral("casIndex"));
    auto* patientLayout = new QHBoxLayout(patientBox_);
    patientLayout->setContentsMargins(10, 8, 10, 8);
    patient_ = new QCheckBox(patientBox_);
    patient_->setObjectName(QStringLiteral("patient"));
    patientLayout->addWidget(patient_);
    layout->addWidget(patientBox_);

    // Relatives: the forms are made for each person shown.
    addSection_ = new CollapsibleSection(body);
    addSection_->setObjectName(QStringLiteral("sectionAjouter"));
    layout->addWidget(addSection_);

    // Identity.
    auto addField = [&](QLabel*& label, QWidget* field, QWidget* buddy = nullptr) {
        label = fieldLabel(body);
        label->setBuddy(buddy != nullptr ? buddy : field);
        layout->addWidget(label);
        layout->addWidget(field);
    };
    firstName_ = new QLineEdit(body);
    firstName_->setObjectName(QStringLiteral("fichePrenom"));
    addField(firstNameLabel_, firstName_);
    lastName_ = new QLineEdit(body);
    lastName_->setObjectName(QStringLiteral("ficheNom"));
    addField(lastNameLabel_, lastName_);
    gender_ = new QComboBox(body);
    fitComboWidth(gender_);
    gender_->setObjectName(QStringLiteral("ficheGenre"));
    addField(genderLabel_, gender_);
    genderHistory_ = new QComboBox(body);
    fitComboWidth(genderHistory_);
    genderHistory_->setObjectName(QStringLiteral("ficheGenreHistorique"));
    addField(genderHistoryLabel_, genderHistory_);
    genderHistoryHelp_ = plainLabel(body, kHelpStyle);
    layout->addWidget(genderHistoryHelp_);
    symbol_ = new QComboBox(body);
    fitComboWidth(symbol_);
    symbol_->setObjectName(QStringLiteral("ficheSymbole"));
    addField(symbolLabel_, symbol_);
    pregnancyHelp_ = plainLabel(body, kHelpStyle);
    layout->addWidget(pregnancyHelp_);
    birth_ = new DateField(body);
    birth_->edit()->setObjectName(QStringLiteral("ficheNaissance"));
    addField(birthLabel_, birth_, birth_->edit());
    deceased_ = new QCheckBox(body);
    deceased_->setObjectName(QStringLiteral("ficheDecede"));
    layout->addWidget(deceased_);
    death_ = new DateField(body);
    death_->edit()->setObjectName(QStringLiteral("ficheDeces"));
    addField(deathLabel_, death_, death_->edit());
    manualAge_ = new QLineEdit(body);
    manualAge_->setObjectName(QStringLiteral("ficheAgeManuel"));
    addField(manualAgeLabel_, manualAge_);
    computedAge_ = new QLineEdit(body);
    computedAge_->setObjectName(QStringLiteral("ficheAgeCalcule"));
    computedAge_->setReadOnly(true);
    computedAge_->setFocusPolicy(Qt::NoFocus);
    computedAge_->setStyleSheet(QStringLiteral("background: #f3f4f6; color: #9ca3af;"));
    addField(computedAgeLabel_, computedAge_);

    // Clinical conditions.
    conditionsSection_ = new CollapsibleSection(body);
    conditionsSection_->setObjectName(QStringLiteral("sectionConditions"));
    conditionsGroup_ = new QWidget(conditionsSection_->content());
    conditionsGroup_->setProperty("accessibleRole", int(QAccessible::Grouping));
    auto* group = new QVBoxLayout(conditionsGroup_);
    group->setContentsMargins(0, 0, 0, 0);
    group->setSpacing(6);
    // The index i ties together the marker, its check box in conditions_ and the argument of
    // toggleCondition(). conditions_ must therefore not be longer than kClinicalMarkers and must
    // keep its order.
    for (std::size_t i = 0; i < conditions_.size(); ++i) {
        const auto& marker = notation::kClinicalMarkers[i];
        auto* row = new QHBoxLayout();
        row->setSpacing(6);
        auto* box = new QCheckBox(conditionsGroup_);
        box->setObjectName(QStringLiteral("condition-") + QString::fromLatin1(marker.key.data(), int(marker.key.size())));
        auto* chip = new QLabel(conditionsGroup_);
        chip->setFixedSize(12, 12);
        chip->setStyleSheet(QStringLiteral("background: %1; border-radius: 2px;")
                                .arg(colourWithOpacity(marker.color, marker.key == "recovery" ? 1.0 : 0.55)));
        row->addWidget(box, 0);
        row->addWidget(chip, 0);
        auto* label = plainLabel(conditionsGroup_, QStringLiteral("font-size: 14px; color: #1f2937;"));
        label->setBuddy(box);
        // Marks the text label so that retranslate() can tell it from the colour chip, which is a
        // QLabel in the same group.
        label->setProperty("conditionLabel", true);
        row->addWidget(label, 1);
        group->addLayout(row);
        conditions_[i] = box;
        const int index = static_cast<int>(i);
        connect(box, &QCheckBox::toggled, this, [this, index](bool on) {
            if (!refreshing_) toggleCondition(index, on);
        });
    }
    conditionsSection_->body()->addWidget(conditionsGroup_);
    layout->addWidget(conditionsSection_);

    // Household.
    householdSection_ = new CollapsibleSection(body);
    householdSection_->setObjectName(QStringLiteral("sectionFoyer"));
    householdField_ = new SuggestionField(householdSection_->content());
    household_ = householdField_->edit();
    household_->setObjectName(QStringLiteral("ficheFoyer"));
    householdField_->list()->setObjectName(QStringLiteral("ficheFoyerSuggestions"));
    suggestions_ = householdField_->suggestions();
    // The labels are gathered afresh each time the field is entered.
    connect(householdField_, &SuggestionField::aboutToSuggest, this, &PersonCard::updateSuggestions);
    householdSection_->body()->addWidget(householdField_);
    householdHelp_ = plainLabel(householdSection_->content(), kHelpStyle);
    householdSection_->body()->addWidget(householdHelp_);
    layout->addWidget(householdSection_);

    // Notes.
    notesSection_ = new CollapsibleSection(body);
    notesSection_->setObjectName(QStringLiteral("sectionNotes"));
    notes_ = new ResizableTextEdit(100, notesSection_->content());
    notes_->edit()->setObjectName(QStringLiteral("ficheNotes"));
    notesSection_->body()->addWidget(notes_);
    layout->addWidget(notesSection_);

    // Timeline.
    timelineSection_ = new CollapsibleSection(body);
    timelineSection_->setObjectName(QStringLiteral("sectionChronologie"));
    timelineSection_->setProperty("visite", QStringLiteral("fiche-chronologie"));
    eventsHost_ = new QWidget(timelineSection_->content());
    auto* eventsLayout = new QVBoxLayout(eventsHost_);
    eventsLayout->setContentsMargins(0, 0, 0, 0);
    eventsLayout->setSpacing(8);
    timelineSection_->body()->addWidget(eventsHost_);
    addEvent_ = makeButton(timelineSection_->content(), ButtonKind::secondary);
    addEvent_->setObjectName(QStringLiteral("ajouterEvenement"));
    timelineSection_->body()->addWidget(addEvent_, 0, Qt::AlignLeft);
    layout->addWidget(timelineSection_);
    layout->addStretch(1);

    // Sections remember what the user did while the card stays open.
    const std::pair<Section, CollapsibleSection*> sections[] = {
        {Section::ajouter, addSection_}, {Section::conditions, conditionsSection_},
        {Section::foyer, householdSection_}, {Section::notes, notesSection_},
        {Section::chronologie, timelineSection_}};
    for (const auto& [s, widget] : sections) {
        // A plain copy, because C++17 does not let a lambda capture a structured binding.
        const Section which = s;
        connect(widget, &CollapsibleSection::toggledByUser, this, [this, which](bool open) {
            userSections_[which] = open;
            if (which == Section::foyer && open) updateSuggestions();
        });
    }

    // Every control writes through at once.
    connect(close_, &QPushButton::clicked, &document_, &EditorDocument::closeCard);
    connect(delete_, &QPushButton::clicked, &document_, &EditorDocument::onDeletePerson);
    // Each control reacts to its change, not to a click: a key, a click and
    // an accessibility action (voice control, switch access) act the same;
    // the card's own refresh writes nothing back.
    connect(patient_, &QCheckBox::toggled, this, [this](bool on) {
        if (!refreshing_ && !person_.empty() && document_.selectedPerson() == person_) document_.onSetAsPatient(on);
    });
    connect(firstName_, &QLineEdit::textChanged, this,
            [this](const QString& t) { write("identity", "firstName", t); });
    connect(lastName_, &QLineEdit::textChanged, this, [this](const QString& t) { write("identity", "lastName", t); });
    // What is stored is the entry's data, an untranslated key such as "femme", not the visible
    // text. The entry for an unknown gender carries an empty string.
    connect(gender_, &QComboBox::currentIndexChanged, this,
            [this] { write("identity", "gender", gender_->currentData().toString()); });
    connect(genderHistory_, &QComboBox::currentIndexChanged, this,
            [this] { write("identity", "genderHistory", genderHistory_->currentData().toString()); });
    connect(symbol_, &QComboBox::currentIndexChanged, this,
            [this] { write("identity", "lifeSymbol", symbol_->currentData().toString()); });
    connect(birth_, &DateField::edited, this, [this](const QString& t) { write("identity", "birthDate", t); });
    connect(deceased_, &QCheckBox::toggled, this, [this](bool on) { write("identity", "isDeceased", on); });
    connect(death_, &DateField::edited, this, [this](const QString& t) { write("identity", "deathDate", t); });
    connect(manualAge_, &QLineEdit::textChanged, this,
            [this](const QString& t) { write("identity", "manualAge", t); });
    // Household and notes sit directly in the metadata, outside the identity, hence the empty
    // field name.
    connect(household_, &QLineEdit::textChanged, this, [this](const QString& t) { write("household", "", t); });
    connect(notes_, &ResizableTextEdit::edited, this, [this](const QString& t) { write("clinicalNotes", "", t); });
    connect(addEvent_, &QPushButton::clicked, &document_, &EditorDocument::onAddTimelineEvent);
}

// Drops the value while the controls are being filled, when no person is shown, or when the
// selection has moved on. The last test matters because onUpdateMetadata() receives no person id:
// the person shown must still be the selected one at the moment of the call.
void PersonCard::write(const char* section, const char* field, const QVariant& value) {
    if (refreshing_ || person_.empty() || document_.selectedPerson() != person_) return;
    document_.onUpdateMetadata(section, field, value);
}

// Writes the whole list of clinical keys, not just the change. The key is first removed and then
// added back only if the box is on, so ticking one that is already there leaves a single copy.
// From {a, b}, unticking a leaves {b}; ticking it again gives {b, a}, which passes through
// orderedClinicalKeys() before it is written.
void PersonCard::toggleCondition(int index, bool on) {
    const auto* p = document_.person(person_);
    if (p == nullptr) return;
    const std::string key(notation::kClinicalMarkers[static_cast<std::size_t>(index)].key);
    std::vector<std::string> keys = notation::orderedClinicalKeys(p->metadata.identity.clinical);
    keys.erase(std::remove(keys.begin(), keys.end(), key), keys.end());
    if (on) keys.push_back(key);
    QStringList list;
    for (const auto& k : notation::orderedClinicalKeys(keys)) list << QString::fromStdString(k);
    write("identity", "clinical", list);
}

// With no selected person, or one the document does not have, this returns early and leaves the
// old content in place; closed() is what lets go of the person.
void PersonCard::sync() {
    const auto& selected = document_.selectedPerson();
    const auto* p = selected ? document_.person(*selected) : nullptr;
    if (p == nullptr) return;
    // After closed(), person_ is empty and the forms are gone, so reopening the card on the same
    // person also starts with new forms. Otherwise the same person keeps the existing ones,
    // refreshed in place.
    if (person_ != *selected || relationMenu_ == nullptr) {
        person_ = *selected;
        // Another person is read from the top, not where the last one was left.
        scroll_->verticalScrollBar()->setValue(0);
        // Fresh forms for each person: a half-filled form is dropped.
        dropForms();
        relationMenu_ = new RelationMenu(document_, person_, addSection_->content());
        crossMenu_ = new CrossMenu(document_, person_, addSection_->content());
        addSection_->body()->addWidget(relationMenu_);
        addSection_->body()->addWidget(crossMenu_);
    } else {
        relationMenu_->refresh();
        crossMenu_->refresh();
    }
    readPerson();
}

void PersonCard::focusFirstField() {
    scroll_->verticalScrollBar()->setValue(0);
    firstName_->setFocus(Qt::OtherFocusReason);
}

// Ends one opening of the card. Clearing userSections_ brings back the default folding next time,
// and clearing person_ makes write() refuse whatever signal still arrives. sync() does not clear
// userSections_, so the folding carries over when another person is selected in an open card.
void PersonCard::closed() {
    scroll_->verticalScrollBar()->setValue(0);
    userSections_.clear();
    person_.clear();
    dropForms();
}

// Takes both forms out of the card at once but leaves their destruction to the event loop. Losing
// its parent removes a form from the section's layout, so sync() can add the new ones straight
// away.
void PersonCard::dropForms() {
    // Later: a form may be the one whose button is being handled.
    for (QWidget* form : {static_cast<QWidget*>(relationMenu_.data()), static_cast<QWidget*>(crossMenu_.data())}) {
        if (form == nullptr) continue;
        form->hide();
        form->setParent(nullptr);
        form->deleteLater();
    }
    // Cleared now and not when the deletion happens, so that sync() and retranslate() do not reach
    // a form that is on its way out.
    relationMenu_ = nullptr;
    crossMenu_ = nullptr;
}

void PersonCard::readPerson() {
    const auto* p = document_.person(person_);
    if (p == nullptr) return;
    // Puts the previous value back on leaving, and not simply false, because calls nest:
    // rebuildEvents() below returns here through retranslate(). The inner call must leave true
    // behind, or the rest of the outer one would write values back.
    const QScopedValueRollback refreshing(refreshing_, true);
    const auto& m = p->metadata;
    const auto& i = m.identity;
    // perinatal changes the birth label and hides the deceased box, the computed age and the
    // conditions. Hiding a field leaves its stored value alone.
    const bool perinatal = notation::hasLifeSymbol(i);
    const bool shownDeceased = notation::shownAsDeceased(i);

    patient_->setChecked(m.isPatient);
    patientBox_->setStyleSheet(
        QStringLiteral("QFrame#casIndex { border: 1px solid %1; border-radius: 8px; background: %2; }")
            .arg(QString::fromLatin1(m.isPatient ? theme::kAccent : theme::kLine),
                 m.isPatient ? QString::fromLatin1(theme::kAccentTint) : QStringLiteral("white")));
    showText(firstName_, qs(i.firstName));
    showText(lastName_, qs(i.lastName));
    showComboValue(gender_, qs(i.gender));
    showComboValue(genderHistory_, qs(i.genderHistory));
    genderHistoryHelp_->setVisible(!i.genderHistory.empty());
    showComboValue(symbol_, qs(i.lifeSymbol));
    pregnancyHelp_->setVisible(i.lifeSymbol == "grossesse");
    birthLabel_->setText(perinatal ? tx("fiche.membre.naissancePerinatale") : tx("fiche.membre.naissance"));
    birth_->edit()->setAccessibleName(birthLabel_->text());
    birth_->setText(qs(i.birthDate));
    deceased_->setVisible(!perinatal);
    // The box shows a derived state, which may come from more than the stored flag. The guard in
    // write() keeps a mere refresh from storing it as isDeceased.
    deceased_->setChecked(shownDeceased);
    deathLabel_->setVisible(shownDeceased);
    death_->setVisible(shownDeceased);
    death_->setText(qs(i.deathDate));
    // One field serves several cases: with no symbol it is the manual age, with "grossesse" it is
    // relabelled as the term, and with a loss such as "ivg" it is hidden. It is filled in each
    // case, even when hidden.
    const bool ageField = !isLoss(i.lifeSymbol);
    manualAgeLabel_->setVisible(ageField);
    manualAge_->setVisible(ageField);
    manualAgeLabel_->setText(i.lifeSymbol == "grossesse" ? tx("fiche.membre.terme") : tx("fiche.membre.ageManuel"));
    manualAge_->setAccessibleName(manualAgeLabel_->text());
    showText(manualAge_, qs(i.manualAge));
    computedAgeLabel_->setVisible(!perinatal);
    computedAge_->setVisible(!perinatal);
    // Worked out for today's date at each read, so a card left open keeps the age of its last
    // refresh. No result shows the ageNA text.
    const auto age = notation::personAgeLabel(i, notation::todayLocal());
    computedAge_->setText(age ? qs(*age) : tx("fiche.membre.ageNA"));

    conditionsSection_->setVisible(!perinatal);
    for (std::size_t k = 0; k < conditions_.size(); ++k) {
        const std::string_view key = notation::kClinicalMarkers[k].key;
        conditions_[k]->setChecked(std::find(i.clinical.begin(), i.clinical.end(), key) != i.clinical.end());
    }
    // Gives three answers: empty if the user has not touched the section, otherwise true or false.
    // With value_or(), a deliberate false wins over the default: the conditions open by themselves
    // when the person has some, yet stay shut once the user has folded them.
    const auto has = [&](Section s) {
        const auto it = userSections_.find(s);
        return it == userSections_.end() ? std::optional<bool>() : std::optional<bool>(it->second);
    };
    addSection_->setExpanded(has(Section::ajouter).value_or(false));
    conditionsSection_->setExpanded(has(Section::conditions).value_or(!notation::orderedClinicalKeys(i.clinical).empty()));
    householdSection_->setExpanded(has(Section::foyer).value_or(false));
    notesSection_->setExpanded(has(Section::notes).value_or(false));
    timelineSection_->setExpanded(has(Section::chronologie).value_or(false));

    showText(household_, qs(m.household));
    notes_->setText(qs(m.clinicalNotes));

    // Boxes are remade only when their number differs from the timeline's. Otherwise the existing
    // ones are refilled below, so a refresh after a keystroke in a description does not destroy
    // the field being typed in.
    if (static_cast<int>(events_.size()) != static_cast<int>(m.timeline.size())) {
        rebuildEvents(static_cast<int>(m.timeline.size()));
    }
    for (std::size_t k = 0; k < m.timeline.size(); ++k) {
        const auto& e = m.timeline[k];
        events_[k].date->setText(qs(e.date));
        showComboValue(events_[k].type, qs(notation::normaliseEventType(e.type.value_or(""))));
        showText(events_[k].description, qs(e.description));
    }
}

// The type key travels as the entry's data, so selecting and writing do not depend on the visible
// text, which joins the letter and the label.
void PersonCard::fillEventTypes(QComboBox* combo) {
    std::vector<std::pair<QString, QString>> types;
    for (const auto t : doc::kEventTypes) {
        const std::string key(t);
        types.emplace_back(qs(key), qs(notation::eventLetter(key)) + QStringLiteral(" — ") + qs(notation::eventLabel(key)));
    }
    fillCombo(combo, types);
}

// Discards the boxes and makes count new ones. A handler knows its event only by the position k,
// so positions are renewed by remaking the boxes: if event 1 of 0, 1 and 2 is deleted, two are
// left and the new boxes 0 and 1 match them.
void PersonCard::rebuildEvents(int count) {
    dropEventBoxes(events_);
    auto* layout = static_cast<QVBoxLayout*>(eventsHost_->layout());
    for (int k = 0; k < count; ++k) {
        EventBox e = makeEventBox(eventsHost_, true);
        fillEventTypes(e.type);
        layout->addWidget(e.box);
        connect(e.date, &DateField::edited, this, [this, k](const QString& t) {
            if (!refreshing_) document_.onUpdateTimelineEvent(k, "date", t);
        });
        // Copied out of e, which lasts for one turn of the loop only; the lambda keeps the pointer
        // by value.
        QComboBox* type = e.type;
        connect(e.type, &QComboBox::currentIndexChanged, this, [this, k, type] {
            if (!refreshing_) document_.onUpdateTimelineEvent(k, "type", type->currentData().toString());
        });
        connect(e.description, &QLineEdit::textChanged, this, [this, k](const QString& t) {
            if (!refreshing_) document_.onUpdateTimelineEvent(k, "description", t);
        });
        connect(e.remove, &QPushButton::clicked, this, [this, k] { document_.onDeleteTimelineEvent(k); });
        events_.push_back(e);
    }
    // These boxes are newer than the add button and would come after it in the Tab order; this
    // moves the button behind the last box.
    if (!events_.empty()) QWidget::setTabOrder(events_.back().remove, addEvent_);
    // Names and fills the new boxes. events_ is complete by now and readPerson() passed the
    // timeline's size as count, so the readPerson() that ends retranslate() finds equal sizes and
    // does not rebuild again.
    retranslate();
}

// Offers the household labels found across the document, the shown person's included. They are
// trimmed for the list only, blank ones are left out, and the records stay as they are.
void PersonCard::updateSuggestions() {
    std::vector<std::string> labels;
    for (const auto& n : document_.nodes()) {
        const auto* p = n->person();
        if (p == nullptr) continue;
        auto label = genogram::support::jsTrim(p->metadata.household);
        if (!label.empty()) labels.push_back(std::move(label));
    }
    // unique() removes only neighbours, so equal labels must first be brought together: B, A, B
    // becomes A, B, B and then A, B.
    std::sort(labels.begin(), labels.end());
    labels.erase(std::unique(labels.begin(), labels.end()), labels.end());
    // This second sort gives the reading order. Being stable, it keeps labels that compareText()
    // ranks equal in the order of the first sort, so the result does not depend on the order of
    // the nodes.
    std::stable_sort(labels.begin(), labels.end(), [](const std::string& a, const std::string& b) {
        return genogram::i18n::compareText(a, b) < 0;
    });
    QStringList list;
    for (const auto& l : labels) list << qs(l);
    householdField_->setSuggestions(list);
}

// Runs after build(), on each language change and from rebuildEvents(), so it must cope with
// having no person, no forms and no event boxes.
void PersonCard::retranslate() {
    title_->setText(tx("fiche.membre.titre"));
    setAccessibleName(tx("fiche.membre.aria"));
    delete_->setText(tx("fiche.membre.supprimer"));
    close_->setAccessibleName(tx("fiche.membre.fermerAria"));
    close_->setToolTip(tx("fiche.membre.fermerTitre"));
    patient_->setText(tx("fiche.membre.patient"));
    addSection_->setTitle(tx("fiche.membre.ajouter"));
    firstNameLabel_->setText(tx("fiche.membre.prenom"));
    firstName_->setAccessibleName(tx("fiche.membre.prenom"));
    lastNameLabel_->setText(tx("fiche.membre.nom"));
    lastName_->setAccessibleName(tx("fiche.membre.nom"));
    genderLabel_->setText(tx("fiche.membre.genre"));
    gender_->setAccessibleName(tx("fiche.membre.genre"));
    fillCombo(gender_, {{QString(), tx("fiche.membre.genre.inconnu")},
                        {QStringLiteral("homme"), tx("fiche.membre.genre.homme")},
                        {QStringLiteral("femme"), tx("fiche.membre.genre.femme")},
                        {QStringLiteral("non-binaire"), tx("fiche.membre.genre.nonBinaire")}});
    genderHistoryLabel_->setText(tx("fiche.membre.genreHistorique"));
    genderHistory_->setAccessibleName(tx("fiche.membre.genreHistorique"));
    fillCombo(genderHistory_, {{QString(), tx("fiche.membre.genreHistorique.aucun")},
                               {QStringLiteral("assignee-femme"), tx("fiche.membre.genreHistorique.femme")},
                               {QStringLiteral("assigne-homme"), tx("fiche.membre.genreHistorique.homme")}});
    genderHistoryHelp_->setText(tx("fiche.membre.genreHistorique.aide"));
    symbolLabel_->setText(tx("fiche.membre.symbole"));
    symbol_->setAccessibleName(tx("fiche.membre.symbole"));
    // The entry for no symbol is added by hand; the others follow the document's table. A symbol
    // added to kLifeSymbols therefore also needs a translation under the notation.symboleVie
    // prefix.
    std::vector<std::pair<QString, QString>> symbols{{QString(), tx("notation.symboleVie.aucun")}};
    for (const auto s : doc::kLifeSymbols) {
        symbols.emplace_back(QString::fromLatin1(s.data(), static_cast<int>(s.size())),
                             tx("notation.symboleVie." + std::string(s)));
    }
    fillCombo(symbol_, symbols);
    pregnancyHelp_->setText(tx("fiche.membre.grossesseAide"));
    setPlaceholder(birth_->edit(), tx("dates.exemple.naissance"));
    birth_->retranslate();
    deceased_->setText(tx("fiche.membre.decede"));
    deathLabel_->setText(tx("fiche.membre.deces"));
    death_->edit()->setAccessibleName(tx("fiche.membre.deces"));
    setPlaceholder(death_->edit(), tx("dates.exemple.deces"));
    death_->retranslate();
    computedAgeLabel_->setText(tx("fiche.membre.ageCalcule"));
    computedAge_->setAccessibleName(tx("fiche.membre.ageCalcule"));
    conditionsSection_->setTitle(tx("fiche.membre.conditions"));
    conditionsGroup_->setAccessibleName(tx("fiche.membre.conditions"));
    for (std::size_t k = 0; k < conditions_.size(); ++k) {
        const QString label = qs(notation::clinicalLabel(notation::kClinicalMarkers[k].key));
        conditions_[k]->setAccessibleName(label);
        // The text labels are not kept as members: each is found by its conditionLabel mark and by
        // the check box it is buddy to. A label without either would not get its text.
        for (auto* l : conditionsGroup_->findChildren<QLabel*>()) {
            if (l->property("conditionLabel").toBool() && l->buddy() == conditions_[k]) l->setText(label);
        }
    }
    householdSection_->setTitle(tx("fiche.membre.foyer"));
    setPlaceholder(household_, tx("fiche.membre.foyerExemple"));
    household_->setAccessibleName(tx("fiche.membre.foyer"));
    householdField_->list()->setAccessibleName(tx("fiche.membre.foyerSuggestions"));
    householdHelp_->setText(tx("fiche.membre.foyerAide"));
    // Copied from the help label, which must therefore be translated first.
    household_->setAccessibleDescription(householdHelp_->text());
    notesSection_->setTitle(tx("fiche.notes"));
    notes_->edit()->setAccessibleName(tx("fiche.notes"));
    timelineSection_->setTitle(tx("fiche.chronologie"));
    for (std::size_t k = 0; k < events_.size(); ++k) {
        nameEventBox(events_[k], static_cast<int>(k) + 1);
        fillEventTypes(events_[k].type);
    }
    addEvent_->setText(tx("fiche.chrono.ajouter"));
    if (relationMenu_) relationMenu_->retranslate();
    if (crossMenu_) crossMenu_->retranslate();
    // Reads the person again for what depends on both language and record: the birth and manual
    // age labels, the ageNA text and the combo selections are set there and not above.
    if (!person_.empty()) readPerson();
}

}  // namespace duradozedi::editor
