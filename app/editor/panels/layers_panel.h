#pragma once
// The layers panel of the docked column: the tree of branches that hold to
// the genogram through one person, each row folding or unfolding its branch.
#include <QFrame>
#include <QPushButton>

#include <string>
#include <vector>

class QLabel;
class QVBoxLayout;

namespace duradozedi::editor {

class EditorDocument;

class LayersPanel final : public QFrame {
    Q_OBJECT
public:
    explicit LayersPanel(EditorDocument& document, QWidget* parent = nullptr);

    // The row of a branch by its attach person, for tests and the walk.
    QPushButton* row(const std::string& attacheId) const;
    const std::vector<QPushButton*>& rows() const { return rows_; }
    QPushButton* closeButton() const { return close_; }
    QPushButton* expandAllButton() const { return expandAll_; }
    QLabel* emptyText() const { return empty_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void rebuild();
    void retranslate();

    EditorDocument& document_;
    QLabel* title_ = nullptr;
    QPushButton* close_ = nullptr;
    QLabel* description_ = nullptr;
    QLabel* heading_ = nullptr;
    QLabel* empty_ = nullptr;
    QWidget* tree_ = nullptr;
    QVBoxLayout* treeLayout_ = nullptr;
    QPushButton* expandAll_ = nullptr;
    std::vector<QPushButton*> rows_;
    bool dirty_ = true;
};

}  // namespace duradozedi::editor
