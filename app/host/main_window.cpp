#include "host/main_window.h"

#include <QHBoxLayout>
#include <QMetaObject>
#include <QVBoxLayout>

#include "i18n/translate.h"
#include "shell/qt_language.h"

namespace duradozedi {

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
    setWindowTitle(QStringLiteral("Duradozedi"));
    setObjectName(QStringLiteral("main"));
    resize(1280, 800);
    setMinimumSize(900, 600);

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(48, 48, 48, 48);

    auto plainLabel = [central](const QString& style) {
        auto* label = new QLabel(central);
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        label->setStyleSheet(style);
        return label;
    };
    brand_ = plainLabel(QStringLiteral(
        "font-size: 12.5px; font-weight: 700; letter-spacing: 2px; color: #64748b;"));
    title_ = plainLabel(QStringLiteral("font-size: 32px; font-weight: 600; color: #1f2937;"));
    local_ = plainLabel(
        QStringLiteral("font-size: 12.5px; font-weight: 600; color: #446e96; background: #eaf1f7;"
                       "border: 1px solid #5b8db8; border-radius: 11px; padding: 3px 10px;"));
    local_->setWordWrap(false);
    languageHelp_ = plainLabel(QStringLiteral("font-size: 14px; color: #64748b;"));

    auto* languageRow = new QHBoxLayout();
    languageLabel_ = new QLabel(central);
    languageLabel_->setTextFormat(Qt::PlainText);
    languageLabel_->setStyleSheet(
        QStringLiteral("font-size: 16px; font-weight: 600; color: #1f2937;"));
    language_ = new QComboBox(central);
    for (const auto& l : genogram::i18n::languages()) {
        language_->addItem(QString::fromStdString(l.name), QString::fromStdString(l.code));
    }
    languageLabel_->setBuddy(language_);
    languageRow->addWidget(languageLabel_);
    languageRow->addWidget(language_);
    languageRow->addStretch();

    layout->addWidget(brand_);
    layout->addWidget(title_);
    layout->addSpacing(8);
    layout->addWidget(local_, 0, Qt::AlignLeft);
    layout->addSpacing(32);
    layout->addLayout(languageRow);
    layout->addWidget(languageHelp_);
    layout->addStretch();
    setCentralWidget(central);

    connect(language_, &QComboBox::activated, this, [this](int index) {
        genogram::i18n::setLanguage(language_->itemData(index).toString().toStdString());
    });
    // Listeners may be called from any thread: redraw on the window's own.
    unsubscribe_ = genogram::i18n::subscribeLanguage([this] {
        QMetaObject::invokeMethod(
            this, [this] { retranslate(); }, Qt::AutoConnection);
    });
    retranslate();
}

MainWindow::~MainWindow() {
    if (unsubscribe_)
        unsubscribe_();
}

void MainWindow::retranslate() {
    const QString current = QString::fromStdString(genogram::i18n::currentLanguage());
    brand_->setText(tr8("marque.nom").toUpper());
    title_->setText(tr8("marque.produit"));
    local_->setText(tr8("accueil.local"));
    languageHelp_->setText(tr8("reglages.langue.aide"));
    languageLabel_->setText(tr8("reglages.langue.titre"));
    language_->setAccessibleName(tr8("reglages.langue.choixAria"));
    const int index = language_->findData(current);
    if (index >= 0)
        language_->setCurrentIndex(index);
}

}  // namespace duradozedi
