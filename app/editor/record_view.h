#pragma once
// The open record, drawn read-only: the laid-out diagram with its legend,
// under a bar with the way back to the records list. The editing tools grow
// on top of this view.
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "notation/display_list.h"

namespace duradozedi {

class StorageService;

class RecordView final : public QWidget {
    Q_OBJECT
public:
    RecordView(StorageService& storage, QString recordId, std::function<void()> onBack,
               std::function<void(const QString& message)> onDisplayError, QWidget* parent = nullptr);
    // The record as laid out (nodes placed, links as stored).
    struct LaidOut;

    const QString& recordId() const { return id_; }
    bool loaded() const { return drawing_ != nullptr; }
    const genogram::notation::Drawing* drawing() const { return drawing_.get(); }

private:
    void retranslate();

    StorageService& storage_;
    QString id_;
    std::function<void()> onBack_;
    std::function<void(const QString&)> onDisplayError_;
    void showDrawing();

    std::shared_ptr<const LaidOut> laidOut_;
    std::shared_ptr<const genogram::notation::Drawing> drawing_;
    QString name_;
    QPushButton* back_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* loading_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QWidget* canvas_ = nullptr;
};

}  // namespace duradozedi
