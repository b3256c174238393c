#pragma once
// The diagram canvas: one scene item per person, union point, household
// frame and link, each painted from the notation's display list. Input goes
// to the editor's operations; the canvas never changes the document itself.
#include <QGraphicsView>
#include <QPixmap>
#include <QPointer>
#include <QToolButton>
#include <QVariantAnimation>

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "analysis/analysis.h"
#include "document/document.h"
#include "notation/link_decoration.h"
#include "notation/link_drawing.h"

namespace duradozedi::editor {

class EditorDocument;
class PersonItem;
class UnionItem;
class LinkItem;
class LinkTextItem;
class FrameItem;

// A focusable element of the canvas as a screen reader lists it: its spoken
// name, and what its symbol or line shows.
struct CanvasEntry {
    std::string id;
    bool person = false;
    QString name;
    QString description;
    bool operator==(const CanvasEntry&) const = default;
};

// A household frame as a screen reader lists it (not in the keyboard order).
struct CanvasHousehold {
    std::string id;     // the frame's id, "foyer:" and the label drawn
    std::string label;  // the real label, which selects the household
    QString name;
    QString description;
    QRectF rect;  // in scene units
    bool operator==(const CanvasHousehold&) const = default;
};

// What changed since the last session, marked under a person or a link.
enum class ChangeMark { added, changed };
using ChangeMarks = std::unordered_map<std::string, ChangeMark>;

class GenogramCanvas final : public QGraphicsView {
    Q_OBJECT
public:
    static constexpr double kMinZoom = 0.1;
    static constexpr double kMaxZoom = 2.5;
    static constexpr double kFocusZoom = 1.1;
    static constexpr int kFocusMs = 400;

    explicit GenogramCanvas(EditorDocument& document, QWidget* parent = nullptr);
    ~GenogramCanvas() override;

    double zoom() const;
    void setZoom(double zoom, std::optional<QPointF> keepAt = std::nullopt);
    void zoomIn();
    void zoomOut();
    void fitAll();
    // Moves the view by so many screen pixels (the drawing goes the other way).
    void panBy(int dx, int dy);
    // Locked: no dragging; selection and keyboard still work.
    void setLocked(bool locked);
    bool locked() const { return locked_; }
    // While a person is dragged, a line is redrawn when one of its own ends
    // moves; the drop redraws every line, for the few that also follow
    // persons around them (a lone parent's child, twins, a route over a row).
    void setDragging(bool dragging);
    // What the open analysis panel marks on the drawing: a dot per counter
    // under each person and, with an item isolated, everything outside it
    // dimmed and out of the pointer's reach. Nothing of it reaches a picture,
    // a sheet or a backup, which are drawn from the record.
    void setAnalysisMarks(std::optional<genogram::analysis::CanvasMarks> marks);
    // Persons and links added or changed since the last session, by id:
    // marked on screen only (a picture or a sheet is drawn from the record).
    void setChangeMarks(ChangeMarks marks);
    const ChangeMarks& changeMarks() const { return changeMarks_; }
    // Selects the person and centres the view on it in an animation.
    void focusPerson(const std::string& id);
    // Keyboard focus on a person or link item.
    void focusNode(const std::string& id);
    std::optional<std::string> focusedId() const;
    // Where a node stands in viewport coordinates (none when absent).
    std::optional<QRectF> nodeViewRect(const std::string& id) const;
    // The focusable persons and links in keyboard order, with spoken names.
    const std::vector<CanvasEntry>& entries() const { return entries_; }
    // The household frames, beneath everything, in drawing order.
    const std::vector<CanvasHousehold>& households() const { return households_; }
    // The item of an entry, for accessibility.
    QGraphicsItem* itemOf(const std::string& id) const;
    // Acts on an entry as a click does (accessibility "press").
    void activate(const std::string& id);
    // The person's lifeDateLabels raise its birth label (the halo moves up).
    bool personStacked(const std::string& id) const;
    // Redraws from the document now (normally done on its signals).
    void rebuild();
    int rebuildCount() const { return rebuilds_; }
    // The texts drawn in a person's symbol (its names, dates, event letters).
    QStringList drawnTexts(const std::string& id) const;

    // Called by the items.
    EditorDocument& document() { return document_; }
    void itemFocused(const std::string& id);
    void keyOnNode(const std::string& id, QKeyEvent* event);

signals:
    // The transform, the scroll position or a node's place changed.
    void viewChanged();
    // Enter or Space selected a person: the halo takes the focus.
    void personActivatedByKey(const QString& id);
    void zoomChanged(double zoom);
    // A right click on a person, or the menu key on the focused or selected
    // one: the person is selected and its actions are asked for at `at`
    // (global coordinates).
    void personMenuRequested(const QString& id, const QPoint& at);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void drawBackground(QPainter* painter, const QRectF& rect) override;
    void wheelEvent(QWheelEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void showEvent(QShowEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    void placeZoomButtons();
    void retranslate();
    void updateRenaming();
    QRectF contentRect() const;

    EditorDocument& document_;
    QGraphicsScene* scene_ = nullptr;
    std::unordered_map<std::string, PersonItem*> persons_;
    std::unordered_map<std::string, UnionItem*> unions_;
    std::unordered_map<std::string, LinkItem*> links_;
    std::unordered_map<std::string, LinkTextItem*> linkTexts_;
    std::vector<FrameItem*> frames_;
    std::vector<CanvasEntry> entries_;
    std::vector<CanvasHousehold> households_;
    std::unordered_map<std::string, bool> stacked_;
    // Kinship marks depend on the links only: kept while they do not change.
    std::vector<genogram::document::LinkPtr> markedFor_;
    std::vector<genogram::document::LinkPtr> marked_;
    std::vector<genogram::document::LinkPtr> edgesSeen_;
    // The links of a year shown with their undated couples marked, kept while the links stay.
    std::vector<genogram::document::LinkPtr> couplesFor_;
    std::vector<genogram::document::LinkPtr> couplesMarked_;
    std::vector<std::string> couplesUndated_;
    std::unique_ptr<genogram::notation::DecorationPlan> plan_;
    std::unique_ptr<genogram::notation::PartnerLinks> partnerLinks_;
    std::vector<genogram::document::LinkPtr> planLinks_;
    std::vector<std::string> planIds_;
    std::vector<std::pair<int, int>> linkEnds_;
    std::vector<std::vector<int>> linkPartnerEnds_;
    std::vector<genogram::notation::LinkDecoration> decorations_;
    std::vector<genogram::document::Position> decoratedPlaces_;
    QPixmap dotTile_;
    bool namesDirty_ = true;
    QToolButton* zoomInButton_ = nullptr;
    QToolButton* zoomOutButton_ = nullptr;
    QToolButton* fitButton_ = nullptr;
    QToolButton* lockButton_ = nullptr;
    QVariantAnimation* focusAnimation_ = nullptr;
    QPointer<QWidget> nameField_;
    std::string nameFieldFor_;
    bool locked_ = false;
    bool dragging_ = false;
    std::optional<genogram::analysis::CanvasMarks> analysisMarks_;
    ChangeMarks changeMarks_;
    bool linksStale_ = false;  // every line drawn again at the next rebuild
    bool fitted_ = false;
    bool emptyPress_ = false;
    QPoint pressPoint_;
    int rebuilds_ = 0;
    unsigned generation_ = 0;
};

}  // namespace duradozedi::editor
