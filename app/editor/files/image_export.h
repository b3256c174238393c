#pragma once
// "Exporter en image": the drawing of the open record, with its legend (and
// the anonymity mention in an anonymised view), as a PNG file at twice its
// size. The drawing is built at once; the picture is painted and written on
// a worker thread, the editor showing a busy state meanwhile.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>

namespace duradozedi::editor {

class EditorDocument;

class ImageExport final : public QObject {
    Q_OBJECT
public:
    using Clock = std::function<std::int64_t()>;  // milliseconds since the epoch (UTC)
    using Alert = std::function<void(const QString&)>;

    // `dialogs`: the widget the save dialog and the alerts open over, and
    // whose cursor shows the busy state.
    ImageExport(EditorDocument& document, QWidget* dialogs, QObject* parent = nullptr);

    void setClock(Clock clock) { clock_ = std::move(clock); }
    void setAlert(Alert alert) { alert_ = std::move(alert); }
    bool busy() const { return busy_; }

public slots:
    void onExportImage();

signals:
    void busyChanged(bool busy);
    // After each export that reached the worker: whether the file was written.
    void finished(bool written);

private:
    struct Outcome;
    void done(const Outcome& outcome);
    void setBusy(bool busy);
    void alert(const QString& text) const;

    EditorDocument& document_;
    QPointer<QWidget> dialogs_;
    Clock clock_;
    Alert alert_;
    bool busy_ = false;
};

}  // namespace duradozedi::editor
