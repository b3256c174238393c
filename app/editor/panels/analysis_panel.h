#pragma once
// The analysis panel: what the analysis counts in the open record, as rows a
// clinician presses to isolate the persons concerned. A standalone widget
// for the docked column beside the canvas; the editor gives it the document
// after every change and passes the marks it reports to the canvas.
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <vector>

#include "analysis/analysis.h"
#include "document/document.h"

class QLabel;
class QVBoxLayout;

namespace duradozedi {

// One pressable row: a dot of the item's colour, its label, its count (none
// when the count is negative).
class AnalysisRow final : public QPushButton {
    Q_OBJECT
public:
    AnalysisRow(QString cle, QColor colour, QString label, int count, QString help, QWidget* parent);
    const QString& cle() const { return cle_; }
    int count() const { return count_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refreshTip();
    QFont rowFont(bool bold) const;
    // Where the label wraps inside a row of that width.
    QRect labelBox(int width, int height) const;
    QString cle_;
    QColor colour_;
    QString label_;
    int count_;
    QString help_;
};

class AnalysisPanel final : public QWidget {
    Q_OBJECT
public:
    explicit AnalysisPanel(QWidget* parent = nullptr);

    // Recomputes the analysis. Names are read as entered whatever the
    // anonymisation mode: the panel is for the clinician, and nothing of it
    // is printed or exported. A highlighted item that no longer exists is
    // let go (highlightChanged is emitted).
    void setDocument(const std::vector<genogram::document::NodePtr>& nodes,
                     const std::vector<genogram::document::LinkPtr>& links);

    const genogram::analysis::Analysis& analysis() const { return analysis_; }
    // The key of the highlighted item; empty for none.
    const QString& highlighted() const { return highlighted_; }
    // Highlights the item (a counter, missing-data, inconsistency or
    // coincidence key), or
    // clears the highlight when it is that item already or unknown.
    void toggleHighlight(const QString& cle);
    void clearHighlight();
    // What the canvas draws while the panel is open.
    genogram::analysis::CanvasMarks marks() const;
    QList<AnalysisRow*> rows() const;

signals:
    void highlightChanged(const QString& cle);
    // The × button, or Escape with nothing highlighted.
    void closeRequested();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void rebuild();
    void retranslate();

    std::vector<genogram::document::NodePtr> nodes_;
    std::vector<genogram::document::LinkPtr> links_;
    genogram::analysis::Analysis analysis_;
    QString highlighted_;
    QLabel* title_ = nullptr;
    QPushButton* close_ = nullptr;
    QLabel* description_ = nullptr;
    QWidget* body_ = nullptr;
    QVBoxLayout* bodyLayout_ = nullptr;
    QList<AnalysisRow*> rows_;
};

}  // namespace duradozedi
