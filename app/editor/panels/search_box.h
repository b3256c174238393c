#pragma once
// The record bar's search field: finds a person by name while typing,
// ignoring case and accents, in a list of at most eight under the field.
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QTimer>

#include <string>
#include <vector>

#include <optional>

#include "document/person_search.h"
#include "editor/panels/shown_names.h"

namespace duradozedi::editor {

class EditorDocument;

class SearchBox final : public QLineEdit {
    Q_OBJECT
public:
    static constexpr int kCloseDelayMs = 150;
    static constexpr int kWidth = 220;

    // The list is laid over `host` (the record's view), under the field.
    SearchBox(EditorDocument& document, QWidget* host, QWidget* parent = nullptr);
    ~SearchBox() override;

    // The ids listed for the current query, in node order.
    const std::vector<std::string>& results() const { return results_; }
    bool listOpen() const { return open_; }
    int activeIndex() const { return active_; }
    QListWidget* list() const { return list_; }
    // Chooses a result as Enter or a press on it does.
    void choose(int index);

signals:
    // The user chose this person: the editor brings it to the centre.
    void personChosen(const QString& id);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void updateResults();
    void setOpen(bool open);
    void setActive(int index);
    void showList();
    void announceExpanded();
    void placeList();
    void retranslate();

    EditorDocument& document_;
    QPointer<QWidget> host_;
    QListWidget* list_ = nullptr;
    QTimer closeTimer_;
    std::vector<genogram::document::SearchCandidate> candidates_;
    std::vector<genogram::document::NodePtr> candidatesFor_;
    bool candidatesValid_ = false;
    std::optional<ShownNames> names_;  // the names listed, kept until the record or the mode changes
    std::vector<std::string> results_;
    bool open_ = false;
    int active_ = 0;
};

}  // namespace duradozedi::editor
