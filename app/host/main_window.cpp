#include "host/main_window.h"

#include <QHBoxLayout>
#include <QMetaObject>
#include <QVBoxLayout>

#include "i18n/translate.h"

namespace duradozedi {

namespace {
QString tr8(std::string_view key) {
    const std::string s = genogram::i18n::translate(key);
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}
}  // namespace

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
    setWindowTitle(QStringLiteral("Duradozedi"));
    setObjectName(QStringLiteral("main"));
    resize(1280, 800);
    setMinimumSize(900, 600);

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(48, 48, 48, 48);

    title_ = new QLabel(central);
    title_->setTextFormat(Qt::PlainText);
    title_->setStyleSheet(QStringLiteral("font-size: 28px; font-weight: 600; color: #1f2937;"));
    intro_ = new QLabel(central);
    intro_->setTextFormat(Qt::PlainText);
    intro_->setWordWrap(true);
    intro_->setStyleSheet(QStringLiteral("font-size: 18px; color: #33414f;"));

    auto* languageRow = new QHBoxLayout();
    languageLabel_ = new QLabel(central);
    languageLabel_->setTextFormat(Qt::PlainText);
    language_ = new QComboBox(central);
    for (const auto& l : genogram::i18n::languages()) {
        language_->addItem(QString::fromStdString(l.name), QString::fromStdString(l.code));
    }
    languageLabel_->setBuddy(language_);
    languageRow->addWidget(languageLabel_);
    languageRow->addWidget(language_);
    languageRow->addStretch();

    layout->addWidget(title_);
    layout->addSpacing(12);
    layout->addWidget(intro_);
    layout->addSpacing(24);
    layout->addLayout(languageRow);
    layout->addStretch();
    setCentralWidget(central);

    connect(language_, &QComboBox::activated, this, [this](int index) {
        genogram::i18n::setLanguage(language_->itemData(index).toString().toStdString());
    });
    // Listeners may be called from any thread: redraw on the window's own.
    unsubscribe_ = genogram::i18n::subscribeLanguage([this] {
        QMetaObject::invokeMethod(this, [this] { retranslate(); }, Qt::AutoConnection);
    });
    retranslate();
}

MainWindow::~MainWindow() {
    if (unsubscribe_) unsubscribe_();
}

void MainWindow::retranslate() {
    const QString current = QString::fromStdString(genogram::i18n::currentLanguage());
    title_->setText(tr8("marque.produit"));
    intro_->setText(tr8("apropos.intro"));
    languageLabel_->setText(tr8("reglages.langue.titre"));
    language_->setAccessibleName(tr8("reglages.langue.choixAria"));
    const int index = language_->findData(current);
    if (index >= 0) language_->setCurrentIndex(index);
}

}  // namespace duradozedi
