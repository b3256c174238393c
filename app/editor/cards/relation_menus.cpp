/*
 * Ties the person being edited to others in two ways: by creating a new relative, or by linking
 * two people already recorded. RelationMenu goes through the kinds of relation, sometimes a
 * question, and a short form; its methods set the stage and the fields behind it first, then call
 * showStage() to put that on screen. CrossMenu is a single form whose update() works out refusals,
 * warnings and visible fields again when one of its combos changes. Both ask the document's guards
 * what is allowed, hand the finished request to EditorDocument, and check that they still exist
 * before resetting themselves.
 */
#include "editor/cards/relation_menus.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPointer>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QVBoxLayout>

#include <algorithm>

#include "editor/cards/card_parts.h"
#include "editor/editor_document.h"
#include "i18n/collation.h"
#include "i18n/language.h"
#include "notation/life_notation.h"
#include "notation/link_style.h"
#include "ui/forms.h"
#include "ui/ui.h"

namespace duradozedi::editor {

namespace doc = genogram::document;

namespace {

const QString kKindStyle = QStringLiteral(
    "QPushButton { padding: 6px 10px; font-size: 13px; border: 1px solid #d1d5db; border-radius: 6px;"
    " background: white; color: #33414f; }"
    "QPushButton:hover { background: #eaf1f7; border-color: #5b8db8; }"
    "QPushButton:focus { border: 2px solid #446e96; }"
    "QPushButton:disabled { background: #f3f4f6; color: #9ca3af; }");
const QString kBoxStyle = QStringLiteral(
    "QFrame#boiteMenu { background: white; border: 1px solid #d6dee6; border-radius: 8px; }");
const QString kOptionStyle = QStringLiteral(
    "QPushButton { text-align: left; padding: 7px 10px; font-size: 13px; border: 1px solid transparent;"
    " border-radius: 6px; background: #f3f4f6; color: #33414f; }"
    "QPushButton:hover { background: #eaf1f7; }"
    "QPushButton:focus { border: 2px solid #446e96; }");
const QString kAmber = QStringLiteral(
    "font-size: 12.5px; color: #92400e; background: #fffbeb; border: 1px solid #fde68a;"
    " border-radius: 6px; padding: 6px 8px;");
const QString kSubmitStyle = QStringLiteral(
    "QPushButton { padding: 7px 14px; font-size: 13px; font-weight: 700; border-radius: 6px; border: none;"
    " background: #446e96; color: white; }"
    "QPushButton:focus { border: 2px solid #1f2937; }"
    "QPushButton:disabled { background: #e5e7eb; color: #9ca3af; }");
const QString kFieldLabel = QStringLiteral("font-size: 12.5px; color: #64748b;");

// Stands for "no limit" in pixels, as a width at which no real label wraps and as a height that
// leaves room for all its lines.
constexpr int kUnbounded = 100000;

// How much taller than one line a text grows when wrapped to `width`.
int extraLines(const QFontMetrics& fm, int width, const QString& text) {
    const auto high = [&](int w) {
        // A widget narrower than its own padding gives a negative width here; the floor of 1 keeps
        // the rectangle valid.
        return fm.boundingRect(QRect(0, 0, std::max(1, w), kUnbounded), Qt::TextWordWrap, text).height();
    };
    return std::max(0, high(width) - high(kUnbounded));
}

// The menus live in a narrow card: their long texts (an option "with another
// partner (outside the genogram)", a life symbol with its explanation, a
// long name) wrap onto more lines instead of being cut.
class WrappingButton final : public QPushButton {
public:
    WrappingButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {
        // The vertical policy makes the hinted height a floor: a layout may stretch the button but
        // not squeeze it until wrapped lines are cut.
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Minimum);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override {
        // The base hint is the height for one line with its padding, so only the growth from
        // wrapping is added. The text has less room than the button: what surrounds it is taken
        // off the width first.
        return QPushButton::sizeHint().height() + extraLines(fontMetrics(), width - chromeWidth(), text());
    }
    // Lets a layout narrow the button down to its widest single word, since a word wrap cannot
    // break inside one. The height returned is the one needed at that narrowest width, where the
    // text takes the most lines.
    QSize minimumSizeHint() const override {
        int word = 0;
        for (const auto& part : text().split(QLatin1Char(' '))) word = std::max(word, fontMetrics().horizontalAdvance(part));
        const int width = word + chromeWidth();
        return {width, heightForWidth(width)};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QStylePainter painter(this);
        QStyleOptionButton option;
        initStyleOption(&option);
        // The style is left to draw only the frame and background, because its own label would
        // stay on one line. The text is then drawn from text(), which clearing the option does not
        // touch.
        option.text.clear();
        painter.drawControl(QStyle::CE_PushButton, option);
        const QRect contents = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
        // The alignment is given here because the text is no longer drawn by the style as part of
        // the button.
        painter.drawItemText(contents, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, palette(), isEnabled(),
                             text(), QPalette::ButtonText);
    }

private:
    // What the button adds around its text, across.
    int chromeWidth() const { return QPushButton::sizeHint().width() - fontMetrics().horizontalAdvance(text()); }
};

// Does for the current text of a combo what WrappingButton does for a button. Only the closed
// field wraps; the list that drops down is not changed here.
class WrappingCombo final : public QComboBox {
public:
    explicit WrappingCombo(QWidget* parent) : QComboBox(parent) {
        fitComboWidth(this);
        // Taller than one line when its text wraps.
        QSizePolicy policy = sizePolicy();
        policy.setVerticalPolicy(QSizePolicy::Minimum);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
        // The height depends on the text now chosen, so a new choice must make the layout ask for
        // it again; otherwise a longer text would be drawn in the space of the former one.
        connect(this, &QComboBox::currentIndexChanged, this, [this] { updateGeometry(); });
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override {
        const int one = QComboBox::sizeHint().height();
        // The text wraps within the edit field, which is narrower than the combo by its frame and
        // arrow, so the field's width is what counts. The one-line height passed along only
        // completes the rectangle.
        return one + extraLines(fontMetrics(), field(width, one).width(), currentText());
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QStylePainter painter(this);
        QStyleOptionComboBox option;
        initStyleOption(&option);
        // Kept before the option is emptied, as it is drawn afterwards with word wrap in the edit
        // field. The usual label step of a combo is not run, so an item's icon would not appear.
        const QString text = option.currentText;
        option.currentText.clear();
        painter.drawComplexControl(QStyle::CC_ComboBox, option);
        painter.drawItemText(field(width(), height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, palette(),
                             isEnabled(), text, QPalette::Text);
    }

private:
    // Takes the size as arguments because heightForWidth() asks about widths the combo does not
    // have yet; the option's rectangle is therefore replaced after initStyleOption() has set the
    // current one.
    QRect field(int width, int height) const {
        QStyleOptionComboBox option;
        initStyleOption(&option);
        option.rect = QRect(0, 0, width, height);
        return style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    }
};

QComboBox* narrowCombo(QWidget* parent) { return new WrappingCombo(parent); }

QFrame* makeBox(QWidget* parent) {
    auto* box = new QFrame(parent);
    // The style sheet selects by this name. Labels are QFrames too, so a plain QFrame rule would
    // put the border around every label inside the box.
    box->setObjectName(QStringLiteral("boiteMenu"));
    box->setStyleSheet(kBoxStyle);
    return box;
}

// Each pair holds the value kept as the combo's item data and the key of its label. CrossMenu
// compares these values as strings: "enfant-de" and "parent-de" become a filiation, "union" a
// couple, and the others go on as the type of a transversal relation. The order is that of the
// list, so "normal" is what index 0 selects when the form is reset.
constexpr const char* kNatures[][2] = {
    {"normal", "menuTransversal.nature.affectif"}, {"union", "menuTransversal.nature.union"},
    {"enfant-de", "menuTransversal.nature.enfantDe"}, {"parent-de", "menuTransversal.nature.parentDe"},
    {"jumeaux", "lien.structurel.jumeaux"},          {"jumeaux-mono", "lien.structurel.jumeaux-mono"}};

}  // namespace

// --- Relation menu ------------------------------------------------------------------------------

RelationMenu::RelationMenu(EditorDocument& document, std::string personId, QWidget* parent)
    : QWidget(parent), document_(document), person_(std::move(personId)) {
    setObjectName(QStringLiteral("menuRelation"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    heading_ = plainLabel(this, QStringLiteral("font-size: 13px; font-weight: 700; color: #1f2937;"));
    layout->addWidget(heading_);

    kinds_ = new QWidget(this);
    auto* flow = new FlowLayout(kinds_, 6);
    for (const auto k : doc::kRelationKinds) {
        const std::string kind(k);
        auto* b = new QPushButton(kinds_);
        b->setObjectName(QStringLiteral("relation-") + QString::fromStdString(kind));
        b->setStyleSheet(kKindStyle);
        b->setCursor(Qt::PointingHandCursor);
        connect(b, &QPushButton::clicked, this, [this, kind] { chooseKind(kind); });
        flow->addWidget(b);
        kindButtons_[kind] = b;
    }
    layout->addWidget(kinds_);

    choiceBox_ = makeBox(this);
    auto* choiceLayout = new QVBoxLayout(choiceBox_);
    choiceLayout->setContentsMargins(10, 10, 10, 10);
    choiceLayout->setSpacing(6);
    prompt_ = plainLabel(choiceBox_, QStringLiteral("font-size: 13px; font-weight: 700; color: #1f2937;"));
    choiceLayout->addWidget(prompt_);
    options_ = new QWidget(choiceBox_);
    auto* optionsLayout = new QVBoxLayout(options_);
    optionsLayout->setContentsMargins(0, 0, 0, 0);
    optionsLayout->setSpacing(4);
    choiceLayout->addWidget(options_);
    choiceCancel_ = makeButton(choiceBox_, ButtonKind::link);
    connect(choiceCancel_, &QPushButton::clicked, this, &RelationMenu::backToKinds);
    choiceLayout->addWidget(choiceCancel_, 0, Qt::AlignLeft);
    layout->addWidget(choiceBox_);

    formBox_ = makeBox(this);
    auto* form = new QVBoxLayout(formBox_);
    form->setContentsMargins(10, 10, 10, 10);
    form->setSpacing(4);
    formTitle_ = plainLabel(formBox_, QStringLiteral("font-size: 13px; font-weight: 700; color: #1f2937;"));
    form->addWidget(formTitle_);
    auto addField = [&](QLabel*& label, QWidget* field) {
        label = plainLabel(formBox_, kFieldLabel);
        // The label becomes a member through the reference, so that retranslate() and showStage()
        // can reach it later.
        label->setBuddy(field);
        form->addWidget(label);
        form->addWidget(field);
    };
    firstName_ = new QLineEdit(formBox_);
    firstName_->setObjectName(QStringLiteral("nouveauPrenom"));
    addField(firstNameLabel_, firstName_);
    lastName_ = new QLineEdit(formBox_);
    lastName_->setObjectName(QStringLiteral("nouveauNom"));
    addField(lastNameLabel_, lastName_);
    gender_ = narrowCombo(formBox_);
    addField(genderLabel_, gender_);
    symbol_ = narrowCombo(formBox_);
    addField(symbolLabel_, symbol_);
    birth_ = new DateField(formBox_);
    addField(birthLabel_, birth_);
    // addField() tied the label to the whole date field; the buddy is moved to the line edit
    // inside it, where the typing happens.
    birthLabel_->setBuddy(birth_->edit());
    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(8);
    create_ = new QPushButton(formBox_);
    create_->setObjectName(QStringLiteral("creerMembre"));
    create_->setStyleSheet(kSubmitStyle);
    formCancel_ = makeButton(formBox_, ButtonKind::secondary);
    buttons->addWidget(create_);
    buttons->addWidget(formCancel_);
    buttons->addStretch(1);
    form->addSpacing(6);
    form->addLayout(buttons);
    layout->addWidget(formBox_);

    connect(firstName_, &QLineEdit::textChanged, this, &RelationMenu::updateCreate);
    connect(symbol_, &QComboBox::currentIndexChanged, this, &RelationMenu::updateCreate);
    // A perinatal loss carries no family name unless one is typed: the
    // prefilled name goes while such a symbol is chosen.
    connect(lastName_, &QLineEdit::textEdited, this, [this] { lastNameTyped_ = true; });
    connect(symbol_, &QComboBox::currentIndexChanged, this, [this] {
        // The stage test keeps this quiet while chooseKind() resets the symbol from the list of
        // kinds, since the stage changes only after that. In the form, going from a loss back to
        // another symbol brings the prefilled name back.
        if (lastNameTyped_ || stage_ != Stage::form) return;
        const bool loss = asksSymbol() && genogram::notation::isNonPerson(symbol_->currentData().toString().toStdString());
        lastName_->setText(loss ? QString() : prefilledLastName_);
    });
    for (auto* field : {firstName_, lastName_, birth_->edit()}) {
        connect(field, &QLineEdit::returnPressed, this, &RelationMenu::submit);
    }
    connect(create_, &QPushButton::clicked, this, &RelationMenu::submit);
    connect(formCancel_, &QPushButton::clicked, this, &RelationMenu::backToKinds);

    // Comes after all widgets exist, because it writes to every one of them and fills both combos;
    // showStage() follows so that the stage appears with its texts in place.
    retranslate();
    showStage();
}

// Gives null for an unknown kind, which includes the empty kind_ held while no relation is being
// added; callers must test for it.
QPushButton* RelationMenu::kindButton(const std::string& kind) const {
    const auto it = kindButtons_.find(kind);
    return it == kindButtons_.end() ? nullptr : it->second;
}

// For the other kinds the gender follows from the kind itself, and submit() takes it from
// genderOfKind() instead of the combo.
bool RelationMenu::asksGender() const { return kind_ == "conjoint" || kind_ == "enfant"; }

// Written as a list of exceptions: a kind newly added to kRelationKinds shows the symbol field
// without further work, whereas asksGender() would have to name it.
bool RelationMenu::asksSymbol() const {
    return kind_ != "pere" && kind_ != "mere" && kind_ != "conjoint";
}

void RelationMenu::chooseKind(const std::string& kind) {
    // Asked again here instead of relying on the button being enabled, since the call may come
    // from elsewhere than a click. A refused kind leaves the menu as it was.
    const auto guard = doc::relationGuard(kind, person_, document_.nodes(), document_.edges());
    if (guard.blocked) return;
    kind_ = kind;
    choice_.reset();
    pending_.reset();
    const auto* p = document_.person(person_);
    firstName_->clear();
    // A partner starts without a family name, while for the other kinds the edited person's name
    // is offered. It stays empty too when that person is no longer in the document.
    prefilledLastName_ = kind == "conjoint" || p == nullptr ? QString() : qs(p->metadata.identity.lastName);
    lastNameTyped_ = false;
    lastName_->setText(prefilledLastName_);
    const int g = gender_->findData(QString::fromStdString(doc::genderOfKind(kind)));
    // findData() returns -1 when the kind implies no listed gender; that becomes index 0, the
    // undetermined entry.
    gender_->setCurrentIndex(std::max(g, 0));
    symbol_->setCurrentIndex(0);
    birth_->setText({});
    if (guard.choices) {
        // The guard has a question to settle first, such as which union a child belongs to. It is
        // kept in pending_ because showStage() and chooseOption() both need it.
        pending_ = guard.choices;
        stage_ = Stage::choice;
    } else {
        stage_ = Stage::form;
    }
    showStage();
}

void RelationMenu::chooseOption(const std::string& optionId) {
    if (stage_ != Stage::choice || !pending_) return;
    // The question's key is stored with the answer, so that submit() knows which field of the
    // request the id is for.
    choice_ = std::make_pair(pending_->key, optionId);
    stage_ = Stage::form;
    showStage();
}

void RelationMenu::submit() {
    // Enter in a text field arrives here as well as a click, so the rule carried by the button's
    // enabled state must be checked for both.
    if (stage_ != Stage::form || !create_->isEnabled()) return;
    doc::RelationRequest request;
    request.firstName = firstName_->text().toStdString();
    request.lastName = lastName_->text().toStdString();
    // Repeats the rule of the symbol handler on the request itself: for a loss, a family name that
    // nobody typed is not sent.
    if (!lastNameTyped_ && genogram::notation::isNonPerson(asksSymbol() ? symbol_->currentData().toString().toStdString() : "")) {
        request.lastName.clear();
    }
    // A field the kind does not ask for is hidden, and its content is not read: the gender comes
    // from the kind, and the symbol below is sent empty.
    request.gender = asksGender() ? gender_->currentData().toString().toStdString() : doc::genderOfKind(kind_);
    request.birthDate = birth_->text().toStdString();
    request.lifeSymbol = asksSymbol() ? symbol_->currentData().toString().toStdString() : std::string();
    // choice_ holds one answer at most, so no more than one of these two ids is set; a kind that
    // raised no question sets neither.
    if (choice_ && choice_->first == "sharedParentId") request.sharedParentId = choice_->second;
    if (choice_ && choice_->first == "unionId") request.unionId = choice_->second;
    const std::string kind = kind_;
    // Adding the relation can change what the card shows and delete this menu during the call. The
    // pointer then turns null and no member is touched afterwards; the kind was copied above for
    // the same reason.
    QPointer<RelationMenu> self(this);
    document_.onAddRelation(kind, request);
    if (self) backToKinds();
}

void RelationMenu::backToKinds() {
    // The focus goes back to the kind the form was for, not down the card.
    const bool focusInside = isAncestorOf(QApplication::focusWidget());
    // The button and the place of the focus are both read before anything changes: kind_ is
    // emptied just below, and hiding the form moves the focus away.
    QPushButton* back = kindButton(kind_);
    stage_ = Stage::kinds;
    kind_.clear();
    choice_.reset();
    pending_.reset();
    showStage();
    if (focusInside && back != nullptr) {
        // showStage() has just run refresh(), so the button reflects the document as it is now. If
        // the kind has become refused, its button cannot take the focus, and "frere" takes it in
        // its place.
        if (back->isEnabled()) {
            back->setFocus();
        } else if (auto* first = kindButton("frere")) {
            first->setFocus();
        }
    }
}

void RelationMenu::refresh() {
    // The guards read the links and the persons that exist, never their details.
    if (guardedLinks_ == document_.edges() && guardedNodes_ == document_.nodes().size() &&
        guardedLanguage_ == genogram::i18n::currentLanguage()) {
        return;
    }
    // The language is remembered with the rest because the reasons shown on the buttons are
    // translated text. retranslate() counts on that difference to have them written again even
    // when no link has changed.
    guardedLinks_ = document_.edges();
    guardedNodes_ = document_.nodes().size();
    guardedLanguage_ = genogram::i18n::currentLanguage();
    for (const auto& [kind, button] : kindButtons_) {
        const auto guard = doc::relationGuard(kind, person_, document_.nodes(), document_.edges());
        const QString reason = guard.blocked ? failureText(*guard.blocked) : QString();
        button->setEnabled(!guard.blocked);
        button->setToolTip(reason.isEmpty() ? QString() : plainToolTip(reason));
        // The same reason goes to assistive tools, for which a greyed button with a tooltip would
        // not explain itself.
        button->setAccessibleDescription(reason);
    }
}

// A new member needs a first name or a life symbol. A name of spaces alone with no symbol leaves
// the button disabled; an empty name with a symbol enables it. A kind that does not ask for a
// symbol requires the name.
void RelationMenu::updateCreate() {
    const bool named = !firstName_->text().trimmed().isEmpty();
    const bool symbol = asksSymbol() && !symbol_->currentData().toString().isEmpty();
    create_->setEnabled(named || symbol);
}

void RelationMenu::showStage() {
    // Each box is visible for exactly one stage, so setting stage_ before the call is enough to
    // swap them.
    kinds_->setVisible(stage_ == Stage::kinds);
    choiceBox_->setVisible(stage_ == Stage::choice);
    formBox_->setVisible(stage_ == Stage::form);
    qDeleteAll(choiceButtons_);
    choiceButtons_.clear();
    if (stage_ == Stage::choice && pending_) {
        prompt_->setText(tx(pending_->prompt));
        for (const auto& o : pending_->options) {
            auto* b = new WrappingButton(qs(o.label), options_);
            b->setStyleSheet(kOptionStyle);
            b->setCursor(Qt::PointingHandCursor);
            const std::string id = o.id;
            connect(b, &QPushButton::clicked, this, [this, id] { chooseOption(id); });
            options_->layout()->addWidget(b);
            choiceButtons_.push_back(b);
        }
        // The button that was used is now hidden, so the focus is put on the first option to let
        // the keyboard carry on from there.
        if (!choiceButtons_.empty()) choiceButtons_.front()->setFocus();
    }
    if (stage_ == Stage::form) {
        formTitle_->setText(tx("menuRelation.nouveauMembre", {{"type", genogram::i18n::translate("lien.type." + kind_)}}));
        genderLabel_->setVisible(asksGender());
        gender_->setVisible(asksGender());
        symbolLabel_->setVisible(asksSymbol());
        symbol_->setVisible(asksSymbol());
        // Called outright because clearing fields that were already empty sends no change signal,
        // and the button could keep the state of an earlier form.
        updateCreate();
        firstName_->setFocus();
    }
    // Brings the kind buttons up to date at every change of stage; it returns at once when nothing
    // the guards read has changed.
    refresh();
}

void RelationMenu::retranslate() {
    heading_->setText(tx("menuRelation.titre"));
    for (const auto& [kind, button] : kindButtons_) button->setText(tx("lien.type." + kind));
    choiceCancel_->setText(tx("menuRelation.annuler"));
    firstNameLabel_->setText(tx("menuRelation.prenom"));
    firstName_->setAccessibleName(tx("menuRelation.prenomAria"));
    lastNameLabel_->setText(tx("menuRelation.nom"));
    lastName_->setAccessibleName(tx("menuRelation.nomAria"));
    genderLabel_->setText(tx("menuRelation.genre"));
    gender_->setAccessibleName(tx("menuRelation.genreAria"));
    fillCombo(gender_, {{QString(), tx("menuRelation.genre.indetermine")},
                        {QStringLiteral("homme"), tx("menuRelation.genre.homme")},
                        {QStringLiteral("femme"), tx("menuRelation.genre.femme")}});
    symbolLabel_->setText(tx("menuRelation.symbole"));
    symbol_->setAccessibleName(tx("menuRelation.symboleAria"));
    // The first entry carries an empty value, meaning no symbol. chooseKind() resets to index 0
    // and updateCreate() tests for the empty value, so this entry must stay first.
    std::vector<std::pair<QString, QString>> symbols{{QString(), tx("notation.symboleVie.aucun")}};
    for (const auto s : doc::kLifeSymbols) {
        // The length is passed along so that the conversion does not depend on a terminating null
        // character.
        symbols.emplace_back(QString::fromLatin1(s.data(), static_cast<int>(s.size())),
                             tx("notation.symboleVie." + std::string(s)));
    }
    fillCombo(symbol_, symbols);
    birthLabel_->setText(tx("menuRelation.naissance"));
    birth_->edit()->setAccessibleName(tx("menuRelation.naissanceAria"));
    birth_->edit()->setPlaceholderText(tx("dates.exemple.naissance"));
    birth_->retranslate();
    create_->setText(tx("menuRelation.creer"));
    formCancel_->setText(tx("menuRelation.annuler"));
    if (stage_ == Stage::form) {
        formTitle_->setText(tx("menuRelation.nouveauMembre", {{"type", genogram::i18n::translate("lien.type." + kind_)}}));
    }
    if (stage_ == Stage::choice && pending_) prompt_->setText(tx(pending_->prompt));
    refresh();
}

// --- Cross menu ------------------------------------------------------------------------------------

CrossMenu::CrossMenu(EditorDocument& document, std::string personId, QWidget* parent)
    : QWidget(parent), document_(document), person_id_(std::move(personId)) {
    setObjectName(QStringLiteral("menuTransversal"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    heading_ = plainLabel(this, QStringLiteral("font-size: 13px; font-weight: 700; color: #1f2937;"));
    layout->addWidget(heading_);
    open_ = new QPushButton(this);
    open_->setObjectName(QStringLiteral("ouvrirRelier"));
    open_->setStyleSheet(kKindStyle);
    open_->setCursor(Qt::PointingHandCursor);
    connect(open_, &QPushButton::clicked, this, &CrossMenu::openForm);
    layout->addWidget(open_, 0, Qt::AlignLeft);

    form_ = makeBox(this);
    auto* f = new QVBoxLayout(form_);
    f->setContentsMargins(10, 10, 10, 10);
    f->setSpacing(4);
    auto addField = [&](QLabel*& label, QWidget* field) {
        label = plainLabel(form_, kFieldLabel);
        label->setBuddy(field);
        f->addWidget(label);
        f->addWidget(field);
    };
    person_ = narrowCombo(form_);
    person_->setObjectName(QStringLiteral("personneARelier"));
    addField(personLabel_, person_);
    nature_ = narrowCombo(form_);
    nature_->setObjectName(QStringLiteral("natureLien"));
    addField(natureLabel_, nature_);
    guard_ = plainLabel(form_, kAmber);
    guard_->setObjectName(QStringLiteral("gardeLien"));
    f->addWidget(guard_);
    union_ = narrowCombo(form_);
    addField(unionLabel_, union_);
    detach_ = plainLabel(form_, kAmber);
    f->addWidget(detach_);
    unionHelp_ = plainLabel(form_, QStringLiteral("font-size: 12.5px; color: #64748b;"));
    f->addWidget(unionHelp_);
    quality_ = narrowCombo(form_);
    addField(qualityLabel_, quality_);
    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(8);
    submit_ = new QPushButton(form_);
    submit_->setObjectName(QStringLiteral("creerLienExistant"));
    submit_->setStyleSheet(kSubmitStyle);
    cancel_ = makeButton(form_, ButtonKind::secondary);
    buttons->addWidget(submit_);
    buttons->addWidget(cancel_);
    buttons->addStretch(1);
    f->addSpacing(6);
    f->addLayout(buttons);
    layout->addWidget(form_);
    form_->hide();

    for (auto* combo : {person_, nature_, quality_, union_}) {
        connect(combo, &QComboBox::currentIndexChanged, this, &CrossMenu::update);
    }
    connect(submit_, &QPushButton::clicked, this, &CrossMenu::submit);
    connect(cancel_, &QPushButton::clicked, this, &CrossMenu::cancel);
    // Left to the end because it fills the nature and quality lists and then calls update(), which
    // reads or sets nearly all the widgets built above.
    retranslate();
}

// Empty when the "choose" entry is current or the list has not been filled yet; update() and
// submit() both take that as nobody chosen.
std::string CrossMenu::chosen() const { return person_->currentData().toString().toStdString(); }
std::string CrossMenu::nature() const { return nature_->currentData().toString().toStdString(); }

void CrossMenu::openForm() {
    formOpen_ = true;
    // The form is shown before the focus is set below, since a hidden combo cannot take it, and
    // the list is filled before update() reads the choice.
    form_->show();
    fillPersons();
    update();
    person_->setFocus();
}

void CrossMenu::cancel() {
    formOpen_ = false;
    form_->hide();
    // Without the blockers each reset below would run update() on a half-reset form; the one call
    // at the end does the work for all four.
    const QSignalBlocker a(person_), b(nature_), c(quality_), d(union_);
    person_->setCurrentIndex(0);
    nature_->setCurrentIndex(0);
    quality_->setCurrentIndex(std::max(0, quality_->findData(QStringLiteral("proche"))));
    union_->clear();
    update();
}

void CrossMenu::choose(const std::string& otherId, const std::string& nature) {
    if (!formOpen_) openForm();
    // An unknown nature or person gives -1 from findData(), which becomes index 0: the first
    // nature, or nobody. The update() at the end also covers the case where neither index changes
    // and no signal is sent.
    nature_->setCurrentIndex(std::max(0, nature_->findData(QString::fromStdString(nature))));
    person_->setCurrentIndex(std::max(0, person_->findData(QString::fromStdString(otherId))));
    update();
}

void CrossMenu::submit() {
    if (!formOpen_ || !submit_->isEnabled()) return;
    const std::string x = chosen();
    const std::string n = nature();
    if (x.empty()) return;
    QPointer<CrossMenu> self(this);
    if (n == "enfant-de" || n == "parent-de") {
        // The nature is said from the edited person's side. If "a" is being edited and "b" is
        // chosen, "enfant-de" makes b the parent and a the child; "parent-de" makes a the parent
        // and b the child.
        const std::string parent = n == "enfant-de" ? x : person_id_;
        const std::string child = n == "enfant-de" ? person_id_ : x;
        std::optional<std::string> unionId;
        // isHidden() tells whether update() itself hid the combo, while isVisible() would also be
        // false when the card is not on screen. The test matters because a hidden combo may still
        // hold the unions of a parent chosen earlier; the id then stays unset.
        if (!union_->isHidden() && union_->count() > 0) unionId = union_->currentData().toString().toStdString();
        document_.onAddFiliation(parent, child, unionId);
    } else if (n == "union") {
        document_.onLinkAsCouple(x);
    } else {
        // Only an affective link has a quality to choose; the twin links are sent with the fixed
        // "normale".
        const std::string quality = n == "normal" ? quality_->currentData().toString().toStdString() : "normale";
        document_.onAddTransversalRelation(x, quality, n);
    }
    if (self) cancel();
}

void CrossMenu::fillPersons() {
    std::vector<std::pair<std::string, std::string>> persons;
    for (const auto& n : document_.nodes()) {
        const auto* p = n->person();
        if (p != nullptr && p->id != person_id_) persons.emplace_back(p->id, doc::personLabel(*p));
    }
    // The extra 1 is the "choose" entry. It also makes the first call fill the list when there is
    // nobody else: 0 persons ask for 1 entry, and the new combo has 0.
    if (persons == shownPersons_ && person_->count() == static_cast<int>(persons.size()) + 1) return;
    // Kept in document order, before sorting, because the test above compares it with a list that
    // is not sorted yet. Storing the sorted list would make the two differ and rebuild the combo
    // needlessly.
    shownPersons_ = persons;
    // Sorted by the language's own rules for text; persons with equal labels stay in document
    // order.
    std::stable_sort(persons.begin(), persons.end(), [](const auto& a, const auto& b) {
        return genogram::i18n::compareText(a.second, b.second) < 0;
    });
    const QString keep = person_->currentData().toString();
    // The person chosen before is selected again without a signal, or the "choose" entry if that
    // person has gone. Callers must therefore run update() afterwards.
    const QSignalBlocker block(person_);
    person_->clear();
    person_->addItem(tx("menuTransversal.choisir"), QString());
    for (const auto& [id, label] : persons) person_->addItem(qs(label), QString::fromStdString(id));
    person_->setCurrentIndex(std::max(0, person_->findData(keep)));
}

// Works everything out again from the current choices and the document, so it can be called at any
// time. The refusal comes first: the union, the warning about parents and the submit button all
// depend on it.
void CrossMenu::update() {
    const std::string x = chosen();
    const std::string n = nature();
    const auto& nodes = document_.nodes();
    const auto& links = document_.edges();
    std::optional<genogram::Failure> refusal;
    const bool filiation = n == "enfant-de" || n == "parent-de";
    const std::string parent = n == "enfant-de" ? x : person_id_;
    const std::string child = n == "enfant-de" ? person_id_ : x;
    if (!x.empty()) {
        if (n == "union") {
            refusal = doc::coupleGuard(person_id_, x, nodes, links);
        } else if (filiation) {
            refusal = doc::filiationGuard(parent, child, nodes, links);
        } else if (n == "normal") {
            refusal = doc::transversalGuard(person_id_, x, links, n, quality_->currentData().toString().toStdString());
        } else {
            refusal = doc::transversalGuard(person_id_, x, links, n);
        }
    }
    guard_->setVisible(refusal.has_value());
    guard_->setText(refusal ? failureText(*refusal) : QString());

    // The parent's union, when the parent has one.
    bool unionShown = false;
    if (!x.empty() && filiation && !refusal) {
        // Linking an existing child raises the same question as creating one from the relation
        // menu: which of the parent's unions it belongs to. The same guard is asked, and only an
        // answer under the key "unionId" concerns this form.
        const auto g = doc::relationGuard("enfant", parent, nodes, links);
        if (g.choices && g.choices->key == "unionId") {
            unionShown = true;
            std::vector<std::pair<QString, QString>> entries;
            for (const auto& o : g.choices->options) entries.emplace_back(QString::fromStdString(o.id), qs(o.label));
            fillCombo(union_, entries);
            unionLabel_->setText(tx(g.choices->prompt));
        }
    }
    unionLabel_->setVisible(unionShown);
    union_->setVisible(unionShown);

    // The child's current parents are left.
    QString detachNames;
    if (!x.empty() && filiation && !refusal) {
        const auto parents = doc::parentsOf(child, nodes, links);
        QStringList names;
        for (const auto& id : parents) {
            // A parent whose record cannot be found is left out of the sentence. If no name
            // remains, the warning stays hidden.
            if (const auto* p = document_.person(id)) names << qs(doc::personLabel(*p));
        }
        detachNames = names.join(tx("commun.et"));
    }
    detach_->setVisible(!detachNames.isEmpty());
    if (!detachNames.isEmpty()) detach_->setText(tx("menuTransversal.detache", {{"noms", detachNames.toStdString()}}));

    unionHelp_->setVisible(!x.empty() && n == "union" && !refusal);
    qualityLabel_->setVisible(n == "normal");
    quality_->setVisible(n == "normal");
    submit_->setText(n == "union" ? tx("menuTransversal.creerCouple")
                     : filiation  ? tx("menuTransversal.rattacher")
                                  : tx("menuTransversal.creerLien"));
    // submit() checks this state before acting, so it is what holds back a refused link.
    submit_->setEnabled(!x.empty() && !refusal);
}

void CrossMenu::refresh() {
    bool others = false;
    for (const auto& n : document_.nodes()) {
        const auto* p = n->person();
        if (p != nullptr && p->id != person_id_) {
            others = true;
            break;
        }
    }
    setVisible(others);
    // With nobody left to link to, an open form is also reset, so that it does not come back half
    // filled when another person is added.
    if (!others && formOpen_) cancel();
    if (formOpen_) {
        fillPersons();
        update();
    }
}

void CrossMenu::retranslate() {
    heading_->setText(tx("menuTransversal.titre"));
    open_->setText(tx("menuTransversal.ouvrir"));
    personLabel_->setText(tx("menuTransversal.avecQui"));
    person_->setAccessibleName(tx("menuTransversal.personneAria"));
    // Only this entry is renamed on the spot, because fillPersons() returns early while the
    // persons are unchanged and would leave it in the former language.
    if (person_->count() > 0) person_->setItemText(0, tx("menuTransversal.choisir"));
    natureLabel_->setText(tx("menuTransversal.nature"));
    nature_->setAccessibleName(tx("menuTransversal.nature"));
    std::vector<std::pair<QString, QString>> natures;
    for (const auto& [value, key] : kNatures) natures.emplace_back(QString::fromLatin1(value), tx(key));
    fillCombo(nature_, natures);
    union_->setAccessibleName(tx("menuTransversal.unionAria"));
    unionHelp_->setText(tx("menuTransversal.unionAide"));
    qualityLabel_->setText(tx("menuTransversal.qualite"));
    quality_->setAccessibleName(tx("menuTransversal.qualite"));
    {
        const QSignalBlocker block(quality_);
        // Must be read before the list is filled. "proche" is preselected only the first time, so
        // a later change of language does not force the user's choice back to it.
        const bool fresh = quality_->count() == 0;
        std::vector<std::pair<QString, QString>> qualities;
        for (const auto q : genogram::notation::kQualities) {
            qualities.emplace_back(QString::fromLatin1(q.data(), static_cast<int>(q.size())), qualityLabel(q));
        }
        fillCombo(quality_, qualities);
        if (fresh) quality_->setCurrentIndex(std::max(0, quality_->findData(QStringLiteral("proche"))));
    }
    cancel_->setText(tx("menuTransversal.annuler"));
    refresh();
    // refresh() runs update() only while the form is open; this call also renews the submit
    // button's text, which is set there, when the form is closed.
    update();
}

}  // namespace duradozedi::editor
