#include "editor/record_view.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "notation/export_drawing.h"
#include "notation/layout_search.h"
#include "render/painter.h"
#include "services/journal.h"
#include "services/storage_service.h"
#include "ui/ui.h"
#include "screens/home_list.h"
#include "support/text.h"

namespace duradozedi {

namespace {

// Paints the drawing at a fixed scale; its size follows the drawing.
class DrawingCanvas final : public QWidget {
public:
    DrawingCanvas(std::shared_ptr<const genogram::notation::Drawing> drawing, QWidget* parent)
        : QWidget(parent), drawing_(std::move(drawing)) {
        setObjectName(QStringLiteral("canevas"));
        setProperty("visite", QStringLiteral("canevas"));
        setFixedSize(int(drawing_->width) + 40, int(drawing_->height) + 40);
        setAutoFillBackground(true);
        QPalette p = palette();
        p.setColor(QPalette::Window, Qt::white);
        setPalette(p);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.translate(20 - drawing_->left, 20 - drawing_->top);
        paintPrimitives(painter, drawing_->content);
    }

private:
    std::shared_ptr<const genogram::notation::Drawing> drawing_;
};

std::shared_ptr<const genogram::notation::Drawing> drawingOf(const std::vector<genogram::document::NodePtr>& nodes,
                                                             const std::vector<genogram::document::LinkPtr>& links) {
    genogram::notation::ExportOptions options;
    options.legende = true;
    auto drawing = genogram::notation::exportDrawing(nodes, links, options);
    if (!drawing) return nullptr;
    return std::make_shared<genogram::notation::Drawing>(std::move(drawing->drawing));
}

}  // namespace

// The record as laid out, kept to draw it again in another language.
struct RecordView::LaidOut {
    std::vector<genogram::document::NodePtr> nodes;
    std::vector<genogram::document::LinkPtr> links;
};

namespace {

struct Loaded {
    bool found = false;
    std::optional<std::string> failure;
    std::optional<std::string> renderError;
    std::string name;
    std::shared_ptr<const RecordView::LaidOut> laidOut;
    std::shared_ptr<const genogram::notation::Drawing> drawing;
};

}  // namespace

RecordView::RecordView(StorageService& storage, QString recordId, std::function<void()> onBack,
                       std::function<void(const QString&)> onDisplayError, QWidget* parent)
    : QWidget(parent), storage_(storage), id_(std::move(recordId)), onBack_(std::move(onBack)),
      onDisplayError_(std::move(onDisplayError)) {
    setObjectName(QStringLiteral("dossier"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* bar = new QFrame(this);
    bar->setObjectName(QStringLiteral("barre"));
    bar->setStyleSheet(QStringLiteral("#barre { background: white; border-bottom: 1px solid #e5e7eb; }"));
    auto* barLayout = new QHBoxLayout(bar);
    back_ = makeButton(bar, ButtonKind::secondary);
    back_->setObjectName(QStringLiteral("retour"));
    title_ = plainLabel(bar, QStringLiteral("font-size: 16px; font-weight: 700; color: #1f2937;"), false);
    barLayout->addWidget(back_);
    barLayout->addWidget(title_, 1);
    layout->addWidget(bar);
    loading_ = plainLabel(this, QStringLiteral("font-size: 16px; color: #6b7280;"));
    loading_->setAlignment(Qt::AlignCenter);
    layout->addWidget(loading_, 1);
    scroll_ = new QScrollArea(this);
    scroll_->setAlignment(Qt::AlignCenter);
    scroll_->setStyleSheet(QStringLiteral("QScrollArea { background: #f9fafb; }"));
    scroll_->hide();
    layout->addWidget(scroll_, 1);
    connect(back_, &QPushButton::clicked, this, [this] {
        if (onBack_) onBack_();
    });
    onLanguageChange(this, [this] {
        // The legend speaks the interface language: draw it again.
        if (laidOut_) {
            try {
                drawing_ = drawingOf(laidOut_->nodes, laidOut_->links);
                showDrawing();
            } catch (const std::exception& e) {
                if (onDisplayError_) onDisplayError_(journal::describeException(e));
                return;
            }
        }
        retranslate();
    });
    retranslate();

    const std::string id = id_.toStdString();
    storage_.submit<Loaded>(
        [id](StorageContext& c) {
            Loaded out;
            if (!c.store) {
                out.failure = c.openError.toStdString();
                return out;
            }
            auto record = c.store->getRecord(id);
            if (!record.ok()) {
                out.failure = record.failure().key;
                return out;
            }
            if (!record.value()) return out;
            out.found = true;
            const auto& r = *record.value();
            genogram::storage::RecordSummary summary;
            summary.firstName = r.firstName;
            summary.lastName = r.lastName;
            out.name = genogram::screens::recordDisplayName(summary, false);
            try {
                auto laid = genogram::notation::layoutDiagram(r.document.nodes, r.document.edges,
                                                              r.document.ordreDisposition);
                out.drawing = drawingOf(laid.places, r.document.edges);
                out.laidOut = std::make_shared<RecordView::LaidOut>(
                    RecordView::LaidOut{std::move(laid.places), r.document.edges});
            } catch (const std::exception& e) {
                out.renderError = journal::describeException(e).toStdString();
            }
            return out;
        },
        this, [this](Loaded loaded) {
            if (loaded.failure) {
                qWarning().noquote() << "Ouverture du dossier impossible :" << qs(*loaded.failure);
                journal::report(QStringLiteral("erreur"), QStringLiteral("ouverture-dossier: ") + qs(*loaded.failure));
            }
            if (!loaded.found) {
                if (onBack_) onBack_();
                return;
            }
            if (loaded.renderError) {
                if (onDisplayError_) onDisplayError_(qs(*loaded.renderError));
                return;
            }
            name_ = qs(loaded.name);
            laidOut_ = loaded.laidOut;
            drawing_ = loaded.drawing;
            loading_->hide();
            showDrawing();
            scroll_->show();
            retranslate();
        });
}

void RecordView::showDrawing() {
    if (!drawing_) return;
    canvas_ = new DrawingCanvas(drawing_, scroll_);
    scroll_->setWidget(canvas_);  // the previous canvas is deleted
}

void RecordView::retranslate() {
    back_->setText(QStringLiteral("← ") + tx("app.retourDossiers"));
    title_->setText(name_);
    loading_->setText(tx("app.chargement"));
    if (canvas_) {
        canvas_->setAccessibleName(name_.isEmpty() ? tx("app.canevasAriaSansNom")
                                                   : tx("app.canevasAria", {{"nom", name_.toStdString()}}));
    }
}

}  // namespace duradozedi
