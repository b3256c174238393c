#pragma once
// What the tests of the open editor hold: the vault's folder and its storage
// thread, the window, and the record view laid in that window.
#include <QCoreApplication>
#include <QLayout>
#include <QObject>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>

#include "editor/editor_document.h"
#include "editor/editor_session.h"
#include "editor/record_view.h"
#include "services/storage_service.h"
#include "vault_fixture.h"

class RecordViewTest : public QObject {
protected:
    QTemporaryDir dir_;
    std::unique_ptr<duradozedi::StorageService> storage_;
    std::unique_ptr<QWidget> window_;
    QPointer<duradozedi::RecordView> view_;
    std::string recordId_;

    duradozedi::editor::EditorDocument& doc() { return view_->document(); }

    // Opens the record `id` in window_, as the vault screen does, without waiting
    // for it. `onOpenRecord` receives the copies it opens.
    void layRecordView(const std::string& id,
                       std::function<void(const QString&)> onOpenRecord = {}) {
        view_ = new duradozedi::RecordView(
            *storage_, QString::fromStdString(id), [] {}, [](const QString&) {}, window_.get(),
            std::move(onOpenRecord));
        window_->layout()->addWidget(view_);
        view_->show();
    }

    // Lays the record in window_ and waits until it is loaded and settled; false
    // when it did not load within 20 s.
    [[nodiscard]] bool openRecordView(const std::string& id,
                                      std::function<void(const QString&)> onOpenRecord = {}) {
        layRecordView(id, std::move(onOpenRecord));
        if (!QTest::qWaitFor([this] { return view_->loaded(); }, 20000))
            return false;
        settle();
        return true;
    }

    // Waits until nothing is left to save or to lay out.
    void settle() {
        QTRY_VERIFY_WITH_TIMEOUT(!view_->saver()->pending() && !view_->layoutPass()->running(),
                                 20000);
        QCoreApplication::processEvents();
    }
};
