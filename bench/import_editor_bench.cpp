// The import into an open record as the program runs it, end to end: from
// onImportFile to the genogram replaced on screen (the file read, opened with
// the vault's key and checked on the storage thread, then the one undo step
// and the canvas rebuilt on the GUI thread), for the largest sealed file the
// import takes. The GUI thread's share is measured alone beside it.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <fstream>

#include "editor/editor_document.h"
#include "editor/editor_session.h"
#include "editor/files/import_action.h"
#include "editor/record_view.h"
#include "i18n/language.h"
#include "sealed_family.h"
#include "services/storage_service.h"
#include "storage/backup_import.h"

using namespace duradozedi;

namespace {

struct Session {
    QTemporaryDir dir;
    StorageService storage{dir.path()};
    QWidget window;
    RecordView* view = nullptr;
    QString file;
    std::string recordId;

    Session() {
        std::string sealed;
        storage.submit<bool>(
            [&](StorageContext& c) {
                (void)c.vault->readVaultConfig();
                if (!c.vault->createVault("correct horse battery", false).ok())
                    return false;
                sealed = genogram::storage::sealBackupText(
                             bench::largestSealablePlainText(*c.session), *c.session)
                             .value();
                recordId = c.store->createRecord({"Camille", "Martin", "1985"}).value().id;
                return true;
            },
            &window, [](bool) {});
        storage.waitForIdle();
        QCoreApplication::processEvents();
        file = QDir(dir.path()).filePath(QStringLiteral("sauvegarde.json"));
        std::ofstream(file.toStdString(), std::ios::binary) << sealed;
        window.setLayout(new QVBoxLayout());
        window.resize(1280, 800);
        view = new RecordView(
            storage, QString::fromStdString(recordId), [] {}, [](const QString&) {}, &window);
        window.layout()->addWidget(view);
        window.show();
        while (!view->loaded())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        settle();
    }
    void settle() {
        storage.waitForIdle();
        while (view->saver()->pending() || view->layoutPass()->running()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            storage.waitForIdle();
        }
        QCoreApplication::processEvents();
    }
    // Back to the index person alone, so that no replacement question is asked.
    void reset() {
        auto record = view->document().record();
        record.document = genogram::document::newRecordDocument("Camille", "Martin", "1985");
        view->document().load(record);
        settle();
    }
};

void BM_ImportIntoTheOpenRecord(benchmark::State& state) {
    Session s;
    double guiMs = 0;
    double replaceMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        s.reset();
        state.ResumeTiming();
        QEventLoop loop;
        bool imported = false;
        QElapsedTimer gui;
        // The GUI thread's share: from the reading's answer to the replaced genogram.
        auto started =
            QObject::connect(&s.view->document(), &editor::EditorDocument::historyChanged, [&] {
                if (!gui.isValid())
                    gui.start();
            });
        auto done = QObject::connect(s.view->importAction(), &editor::ImportAction::finished, &loop,
                                     [&](bool ok) {
                                         imported = ok;
                                         if (gui.isValid())
                                             replaceMs += static_cast<double>(gui.elapsed());
                                         loop.quit();
                                     });
        s.view->importAction()->onImportFile(s.file);
        loop.exec();
        QCoreApplication::processEvents();  // the canvas rebuilt
        guiMs += gui.isValid() ? static_cast<double>(gui.elapsed()) : 0;
        QObject::disconnect(started);
        QObject::disconnect(done);
        if (!imported)
            state.SkipWithError("not imported");
        state.PauseTiming();
        s.settle();  // the layout and the save that follow run off the GUI thread
        state.ResumeTiming();
    }
    // The undo step, the new lists and what listens to them at once (the canvas among them).
    state.counters["gui_replace_ms"] = replaceMs / static_cast<double>(state.iterations());
    // The same and the events that follow it on the GUI thread.
    state.counters["gui_total_ms"] = guiMs / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ImportIntoTheOpenRecord)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    genogram::i18n::setLanguage("fr");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
