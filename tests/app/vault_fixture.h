#pragma once
// What most editor tests start from: a fresh vault holding the record they
// open, and the window the record view is laid in.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLayout>
#include <QVBoxLayout>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "services/storage_service.h"
#include "ui/ui.h"

// Creates the vault (the tests' password), then runs `make` on the storage
// thread and waits for the record id it returns; empty when the vault or the
// store refused, or when no answer came within 20 s.
inline std::string recordInNewVault(duradozedi::StorageService& storage, QObject* context,
                                    std::function<std::string(duradozedi::StorageContext&)> make) {
    std::optional<std::string> id;
    storage.submit<std::string>(
        [make = std::move(make)](duradozedi::StorageContext& c) {
            (void)c.vault->readVaultConfig();
            if (!c.vault->createVault("correct horse battery", false).ok()) return std::string();
            return make(c);
        },
        context, [&id](std::string made) { id = std::move(made); });
    QDeadlineTimer deadline(20000);
    while (!id && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return id.value_or(std::string());
}

// A record created for these names, with nothing in it but its index person.
inline std::function<std::string(duradozedi::StorageContext&)> newRecord(const genogram::storage::Identity& who) {
    return [who](duradozedi::StorageContext& c) { return c.store->createRecord(who).value().id; };
}

// The window a test lays the editor in: the program's style, no margins, shown.
inline std::unique_ptr<QWidget> editorWindow(QSize size = {1280, 800}) {
    auto window = std::make_unique<QWidget>();
    window->setLayout(new QVBoxLayout());
    window->layout()->setContentsMargins(0, 0, 0, 0);
    window->setStyleSheet(duradozedi::applicationStyleSheet());
    window->resize(size);
    window->show();
    return window;
}
