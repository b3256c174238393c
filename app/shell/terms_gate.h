#pragma once
// The terms of use, shown above everything until the current version is
// accepted: a summary, the full articles, a checkbox and the accept button.
// It cannot be closed and ignores Escape.
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QScrollArea>
#include <QWidget>

#include <functional>

namespace duradozedi {

class TermsGate final : public QWidget {
    Q_OBJECT
public:
    TermsGate(std::function<void()> onAccept, QWidget* parent = nullptr);
    bool fullView() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void retranslate();

    std::function<void()> onAccept_;
    QFrame* card_ = nullptr;
    QLabel* brand_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* subtitle_ = nullptr;
    QStackedWidget* body_ = nullptr;
    QScrollArea* summaryScroll_ = nullptr;
    QScrollArea* fullScroll_ = nullptr;
    QLabel* intro_ = nullptr;
    QList<QLabel*> points_;
    QPushButton* read_ = nullptr;
    QPushButton* online_ = nullptr;
    QList<QLabel*> articleTitles_;
    QList<QLabel*> articleTexts_;
    QPushButton* back_ = nullptr;
    QCheckBox* box_ = nullptr;
    QPushButton* accept_ = nullptr;
    QLabel* refusal_ = nullptr;
};

// The about section: credits, licences, version and the maker's contact.
class AboutSection final : public QWidget {
    Q_OBJECT
public:
    explicit AboutSection(QWidget* parent = nullptr);

private:
    void retranslate();

    QLabel* title_ = nullptr;
    QLabel* intro_ = nullptr;
    QLabel* network_ = nullptr;
    QLabel* credits_ = nullptr;
    QLabel* licences_ = nullptr;
    QLabel* maker_ = nullptr;
};

struct CreditLine {
    QString nom;
    QString version;
    QString licence;
};
// Every library shipped: the toolkit and the core's libraries.
QList<CreditLine> shippedCredits();
// Opens the full licence texts in a window of their own.
void showLicences(QWidget* parent);

}  // namespace duradozedi
