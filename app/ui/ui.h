#pragma once
// Small pieces shared by every screen: catalogue texts as QStrings, labels
// that never interpret outside text as HTML, redrawing on a language change,
// and the in-window modal overlay with its focus rule.
#include <QDate>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QString>
#include <QWidget>

class QHBoxLayout;
class QVBoxLayout;

#include <functional>
#include <optional>
#include <string_view>

#include "i18n/translate.h"

namespace duradozedi {

// The theme's colours.
namespace theme {
inline constexpr const char* kAccent = "#5b8db8";
inline constexpr const char* kAccentDeep = "#446e96";
inline constexpr const char* kAccentTint = "#eaf1f7";
inline constexpr const char* kDanger = "#c46b6b";
inline constexpr const char* kDangerTint = "#fbeeee";
inline constexpr const char* kMuted = "#64748b";
inline constexpr const char* kLine = "#d6dee6";
inline constexpr const char* kText = "#33414f";
inline constexpr const char* kHeading = "#1f2937";
}  // namespace theme

// The program-wide style sheet. It gives text colours only where it also
// gives the background, so a widget it leaves alone stays readable in the
// desktop's palette, light or dark.
QString applicationStyleSheet();
// The program's own look, whatever the desktop's theme: dark text on white.
QPalette lightPalette();
// Gives the whole program its light palette and its style sheet. The
// palette is the application's, not a window's: Qt's style sheets paint
// from the application palette, and Qt's own dialogs (file chooser, message
// boxes, combo lists) then draw dark text on light ground too, readable
// under a dark desktop theme.
void applyProgramLook();

QString tx(std::string_view key);
QString tx(std::string_view key, const genogram::i18n::Params& params);
QString qs(const std::string& text);
// A day written out in the interface language: "05 mars 2027", "March 05, 2027".
QString longDate(const QDate& day);

// A label for plain text (outside text is never read as HTML), word-wrapped.
QLabel* plainLabel(QWidget* parent, const QString& css = {}, bool wrap = true);
// A label for a catalogue text with **strong** and *italic* spans; every
// span is escaped.
// A section heading in grey small capitals.
QLabel* smallCapsHeading(QWidget* parent);
QLabel* emphasisLabel(QWidget* parent, const QString& css = {});
void setEmphasisText(QLabel* label, std::string_view catalogueText);
// Password fields: hidden text, no prediction.
void makePasswordField(QLineEdit* field);
// Buttons in the theme's styles.
enum class ButtonKind { primary, secondary, danger, link, green, dangerOutline };
QPushButton* makeButton(QWidget* parent, ButtonKind kind);
// The × that closes a panel of the editor: a 32 px square with a drawn cross.
QPushButton* makePanelCloseButton(QWidget* parent);

// Calls `redraw` (on the owner's thread) whenever the interface language
// changes, for as long as `owner` lives.
void onLanguageChange(QObject* owner, std::function<void()> redraw);

// A tooltip that shows outside text as it is (tooltips otherwise read
// anything that looks like markup as HTML).
QString plainToolTip(const QString& text);

// Enter and the keypad's Enter press the focused push or tool button, as
// Space does, in every window of the program, for as long as `owner` lives.
void activateButtonsWithEnter(QObject* owner);

// A wheel over a list, a spin box or a slider that does not have the focus
// scrolls whatever holds it and never changes its value: turning the wheel
// to read down a card must not change what is recorded. The widget then
// takes the focus by a click or Tab only, never by the wheel.
void guardWheel(QWidget* valueWidget);
// The same for every list, spin box and slider of the program as each is
// shown, for as long as `owner` lives.
void guardWheelEverywhere(QObject* owner);

// An alert in a native message box, not waited for.
void showAlert(QWidget* parent, const QString& text);

// An in-window modal layer: a translucent backdrop over the whole window and
// a white card in its middle. It takes the focus, keeps Tab inside the card,
// runs its close action on Escape (and on a press on the backdrop when asked),
// and gives the focus back to whatever had it.
class ModalOverlay : public QWidget {
    Q_OBJECT
public:
    ModalOverlay(QWidget* host, int cardWidth, const QColor& backdrop);

    QFrame* card() const { return card_; }
    // What Escape does; none means Escape is ignored.
    void setCloseAction(std::function<void()> action) { closeAction_ = std::move(action); }
    void setBackdropCloses(bool closes) { backdropCloses_ = closes; }
    // Shows the overlay and puts the focus on `first`.
    void open(QWidget* first);
    // Hides and deletes the overlay, giving the focus back.
    void dismiss();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void fitHost();

    QFrame* card_ = nullptr;
    QColor backdrop_;
    std::function<void()> closeAction_;
    bool backdropCloses_ = false;
    QPointer<QWidget> previousFocus_;
};

// One question answered by "Annuler" (focused first, also Escape and a press
// outside) or "Confirmer". Asking again answers a pending question with no.
void askConfirmation(QWidget* host, const QString& question, std::function<void(bool)> answer);

// The card of a modal question: its text, then a row of buttons on the right
// that the caller fills (first the one that goes back, last the one that
// acts); the overlay is named by the question for screen readers.
struct QuestionCard {
    ModalOverlay* overlay = nullptr;
    QVBoxLayout* layout = nullptr;
    QHBoxLayout* buttons = nullptr;
};
QuestionCard makeQuestionCard(QWidget* host, int width, const QString& objectName, const QString& question);
// The "Fichier chiffré" prompt; nothing when cancelled.
void askPassword(QWidget* host, const QString& message,
                 std::function<void(std::optional<QString>)> answer);

}  // namespace duradozedi

namespace duradozedi {
// Lays `page` out as a full-window #f9fafb background scrolling when taller
// than the window, with a white card of the given width in the middle;
// returns the card.
QFrame* makeCardPage(QWidget* page, int cardWidth);
// Lets the background of what holds a scroll area show through it (the
// scrolled widget and the viewport otherwise paint the window colour).
void seeThrough(QScrollArea* scroll);
// A frame of fixed width as tall as its wrapped texts need.
QFrame* makeWrapCard(QWidget* parent, int width);
}  // namespace duradozedi
