// The editor on the largest record an import allows: what the window does
// on the GUI thread for one drag step, one pan step and one zoom step with
// the whole drawing on screen, what opening the record costs before its
// first picture, what a hundred undo steps weigh, and what the backup
// folder's copy of a change costs the window, and what the analysis panel
// costs it when an item is made active, and one step of the year slider
// (the family at that year drawn and painted).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>

#include <malloc.h>

#include <memory>

#include <QElapsedTimer>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>

#include "editor/canvas/canvas.h"
#include "editor/files/backup_mirror.h"
#include "editor/panels/analysis_panel.h"
#include "editor/panels/year_control.h"
#include "services/storage_service.h"
#include "services/update_service.h"
#include "shell/settings_view.h"
#include "storage/backup.h"
#include "storage/backup_folder.h"
#include "storage/crypto.h"
#include "editor/editor_document.h"
#include "editor/cards/person_card.h"
#include "generated_family.h"
#include "i18n/language.h"
#include "notation/layout_search.h"

using namespace duradozedi::editor;

namespace {

// A generated family, laid out once as the editor would have stored it.
const genogram::document::GenogramDocument& laidOutFamily(std::size_t persons) {
    static std::map<std::size_t, genogram::document::GenogramDocument> cache;
    auto it = cache.find(persons);
    if (it != cache.end()) return it->second;
    auto doc = genogram::generated::family(persons, 3);
    auto laid = genogram::notation::layoutDiagram(doc.nodes, doc.edges, std::nullopt);
    doc.nodes = std::move(laid.places);
    doc.ordreDisposition = std::move(laid.ordre);
    return cache.emplace(persons, std::move(doc)).first->second;
}

genogram::storage::PatientRecord recordOf(std::size_t persons) {
    genogram::storage::PatientRecord r;
    r.id = "patient-bench";
    r.document = laidOutFamily(persons);
    return r;
}

// A canvas of the program's window size with the whole drawing fitted in.
struct Screen {
    EditorDocument doc;
    std::unique_ptr<GenogramCanvas> canvas;
    QImage target{1280, 740, QImage::Format_ARGB32_Premultiplied};

    explicit Screen(std::size_t persons) {
        doc.load(recordOf(persons));
        canvas = std::make_unique<GenogramCanvas>(doc);
        canvas->resize(1280, 740);
        canvas->show();
        QCoreApplication::processEvents();
        canvas->fitAll();
    }
    // Paints the visible drawing as the window would.
    void paint() {
        QPainter p(&target);
        canvas->render(&p);
    }
};

void BM_DragStep(benchmark::State& state) {
    Screen s(static_cast<std::size_t>(state.range(0)));
    const std::string id = s.doc.nodes()[s.doc.nodes().size() / 2]->id();
    s.doc.clickPerson(id);
    s.doc.beginDrag();
    double dx = 0;
    const auto start = genogram::document::nodePosition(*s.doc.nodes()[s.doc.nodes().size() / 2]);
    for (auto _ : state) {
        dx += 3;
        s.doc.moveNode(id, start.x + dx, start.y);
        s.paint();
    }
    state.counters["links"] = static_cast<double>(s.doc.edges().size());
}

void BM_PanStep(benchmark::State& state) {
    Screen s(static_cast<std::size_t>(state.range(0)));
    int step = 0;
    for (auto _ : state) {
        auto* bar = s.canvas->horizontalScrollBar();
        bar->setValue(bar->value() + ((step++ % 2) ? 20 : -20));
        s.paint();
    }
}

void BM_ZoomStep(benchmark::State& state) {
    Screen s(static_cast<std::size_t>(state.range(0)));
    const double base = s.canvas->zoom();
    int step = 0;
    for (auto _ : state) {
        s.canvas->setZoom((step++ % 2) ? base : base * 1.2);
        s.paint();
    }
}

// One keystroke in the person card's first-name field: the edit written
// through, the card read again, the record copied for its save, and the
// drawing painted.
void BM_CardKeystroke(benchmark::State& state) {
    Screen s(static_cast<std::size_t>(state.range(0)));
    PersonCard card(s.doc);
    card.resize(360, 740);
    card.show();
    QObject::connect(&s.doc, &EditorDocument::documentChanged, &card, [&] {
        card.sync();
        benchmark::DoNotOptimize(s.doc.recordToSave());
    });
    // The person with the most links: the busiest card.
    std::map<std::string, int> degree;
    for (const auto& l : s.doc.edges()) {
        ++degree[l->source];
        ++degree[l->target];
    }
    std::string busiest;
    for (const auto& n : s.doc.nodes()) {
        if (n->person() && (busiest.empty() || degree[n->id()] > degree[busiest])) busiest = n->id();
    }
    s.doc.clickPerson(busiest);
    s.doc.openCard();
    card.sync();
    // The card's forms open, as when a clinician works in them.
    card.crossMenu()->openForm();
    QCoreApplication::processEvents();
    int step = 0;
    for (auto _ : state) {
        const QString letter = (step++ % 2) ? QStringLiteral("a") : QStringLiteral("b");
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, letter);
        QCoreApplication::sendEvent(card.firstName(), &press);
        s.paint();
    }
    state.counters["undo_steps"] = static_cast<double>(s.doc.history().undoCount());
}

// From the record read to its first picture on screen.
void BM_OpenToFirstPicture(benchmark::State& state) {
    const auto record = recordOf(static_cast<std::size_t>(state.range(0)));
    QImage target(1280, 740, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        EditorDocument doc;
        doc.load(record);
        GenogramCanvas canvas(doc);
        canvas.resize(1280, 740);
        canvas.fitAll();
        QPainter p(&target);
        canvas.render(&p);
    }
}

// The backup folder's copy after one change: what the GUI thread does (the
// record handed over to the storage thread, which builds and seals the text
// there), with the vault open and the folder ready.
void BM_MirrorHandOver(benchmark::State& state) {
    QTemporaryDir data;
    QTemporaryDir folder;
    duradozedi::StorageService storage(data.path());
    const std::string folderPath = folder.path().toStdString();
    storage.submit<int>(
        [folderPath](duradozedi::StorageContext& c) {
            (void)c.vault->readVaultConfig();
            (void)c.vault->createVault("correct horse battery staple", false);
            (void)c.store->putSetting(genogram::storage::kSettingAutoBackup,
                                      genogram::storage::backupFolderSetting(folderPath));
            return 0;
        },
        nullptr, [](int) {});
    storage.waitForIdle();
    EditorDocument doc;
    doc.load(recordOf(static_cast<std::size_t>(state.range(0))));
    BackupMirror mirror(doc, storage);
    genogram::storage::AutoBackupState s;
    s.state = genogram::storage::AutoBackupKind::ready;
    s.nativePath = folderPath;
    mirror.setState(s);
    storage.waitForIdle();
    for (auto _ : state) mirror.schedule();
    state.counters["persons"] = doc.personCount();
    mirror.flush();
    storage.waitForIdle();
    QCoreApplication::processEvents();
}

// The same copy's work on the storage thread: the backup text built and sealed.
void BM_MirrorSealOnStorageThread(benchmark::State& state) {
    genogram::storage::VaultSession session;
    session.start(genogram::storage::randomSecret(genogram::storage::kKeyBytes), genogram::storage::VaultConfig{});
    const auto record = recordOf(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            genogram::storage::sealBackupText(genogram::storage::plainBackupText(record, 1798885230456), session).ok());
    }
}

// A password change from the settings on a store of 5,000 records: how long
// it takes from the press to the form closing, and the longest the window
// went without handling its events meanwhile (a 1 ms timer keeps ticking).
void BM_PasswordChangeFromSettings(benchmark::State& state) {
    QTemporaryDir data;
    duradozedi::StorageService storage(data.path());
    const int records = static_cast<int>(state.range(0));
    storage.submit<int>(
        [records](duradozedi::StorageContext& c) {
            (void)c.vault->readVaultConfig();
            (void)c.vault->createVault("correct horse battery staple", true);
            for (int i = 0; i < records; ++i) (void)c.store->createRecord({"Prénom", "Nom", "1980"});
            return 0;
        },
        nullptr, [](int) {});
    storage.waitForIdle();
    duradozedi::UpdateService updates(duradozedi::UpdateConfig{});
    duradozedi::SettingsView view(storage, updates, [](int) {});
    view.show();
    view.refresh();
    storage.waitForIdle();
    QCoreApplication::processEvents();
    bool flip = false;
    double worstGap = 0;
    for (auto _ : state) {
        const QString from = flip ? QStringLiteral("another battery staple horse") : QStringLiteral("correct horse battery staple");
        const QString to = flip ? QStringLiteral("correct horse battery staple") : QStringLiteral("another battery staple horse");
        flip = !flip;
        view.openVaultForm(duradozedi::SettingsView::VaultForm::change);
        view.currentField()->setText(from);
        view.nextField()->setText(to);
        view.confirmField()->setText(to);
        QElapsedTimer clock;
        clock.start();
        qint64 last = 0;
        QTimer tick;
        tick.setInterval(1);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            const qint64 now = clock.nsecsElapsed();
            worstGap = std::max(worstGap, (now - last) / 1e6);
            last = now;
        });
        tick.start();
        view.submitVaultForm();
        while (view.vaultBusy()) QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        tick.stop();
        if (view.vaultForm() != duradozedi::SettingsView::VaultForm::none) state.SkipWithError("the change failed");
    }
    state.counters["records"] = records;
    state.counters["worst_gui_gap_ms"] = worstGap;
}

// What a save copies on the GUI thread before the storage thread takes over.
// The analysis panel open: one item made active (then let go again), its
// marks handed to the canvas and the drawing painted.
void BM_AnalysisItemToggle(benchmark::State& state) {
    Screen s(static_cast<std::size_t>(state.range(0)));
    duradozedi::AnalysisPanel panel;
    panel.setDocument(s.doc.nodes(), s.doc.edges());
    std::string key;
    for (const auto& c : panel.analysis().compteurs) {
        if (key.empty() && c.n > 0) key = c.cle;
    }
    for (const auto& f : panel.analysis().manques) {
        if (key.empty() && f.n > 0) key = f.cle;
    }
    if (key.empty()) {
        state.SkipWithError("no item to make active");
        return;
    }
    const QString cle = QString::fromStdString(key);
    for (auto _ : state) {
        panel.toggleHighlight(cle);
        s.canvas->setAnalysisMarks(panel.marks());
        s.paint();
    }
    state.SetLabel(key);
}

// The analysis read again after a change of the record, as the panel does.
void BM_AnalysisPanelRefresh(benchmark::State& state) {
    Screen s(static_cast<std::size_t>(state.range(0)));
    duradozedi::AnalysisPanel panel;
    for (auto _ : state) panel.setDocument(s.doc.nodes(), s.doc.edges());
}

void BM_SaveSnapshot(benchmark::State& state) {
    EditorDocument doc;
    doc.load(recordOf(static_cast<std::size_t>(state.range(0))));
    for (auto _ : state) benchmark::DoNotOptimize(doc.recordToSave());
}

// A hundred undo steps, each a different person renamed: the memory they
// hold beyond the document itself.
void BM_HundredUndoSteps(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        EditorDocument doc;
        std::int64_t clock = 0;
        doc.setClock([&clock] { return clock; });
        doc.load(recordOf(static_cast<std::size_t>(state.range(0))));
        std::vector<std::string> persons;
        for (const auto& n : doc.nodes()) {
            if (n->person()) persons.push_back(n->id());
        }
        malloc_trim(0);
        const auto before = mallinfo2().uordblks;
        state.ResumeTiming();
        for (int i = 0; i < 100; ++i) {
            clock += 1000;
            doc.clickPerson(persons[static_cast<std::size_t>(i) % persons.size()]);
            doc.onUpdateMetadata("identity", "firstName", QStringLiteral("Nom %1").arg(i));
        }
        state.PauseTiming();
        const auto after = mallinfo2().uordblks;
        state.counters["undo_steps"] = static_cast<double>(doc.history().undoCount());
        state.counters["MB_held"] = static_cast<double>(after - before) / 1e6;
        state.ResumeTiming();
    }
}

}  // namespace

// One step of the record bar's year slider on a large record: the family at
// the new year computed, the canvas drawn again from it and painted. The
// steps walk the century the generated births span, one year at a time.
void BM_YearSliderStep(benchmark::State& state) {
    Screen s(static_cast<std::size_t>(state.range(0)));
    YearControl control;
    control.setRange(1900, 2027);
    QObject::connect(&control, &YearControl::yearChosen, &s.doc,
                     [&s](std::optional<int> year) { s.doc.setViewYear(year); });
    int year = 1950;
    for (auto _ : state) {
        year = year >= 2020 ? 1950 : year + 1;
        control.slider()->setValue(year);
        s.paint();
    }
    state.counters["persons"] = static_cast<double>(s.doc.personCount());
    state.counters["drawn"] = static_cast<double>(s.canvas->entries().size());
}

BENCHMARK(BM_DragStep)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PanStep)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZoomStep)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CardKeystroke)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenToFirstPicture)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_YearSliderStep)->Arg(1440)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AnalysisItemToggle)->Arg(1440)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AnalysisPanelRefresh)->Arg(1440)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveSnapshot)->Arg(2000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PasswordChangeFromSettings)->Arg(5000)->Iterations(4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MirrorHandOver)->Arg(1440)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MirrorSealOnStorageThread)->Arg(1440)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HundredUndoSteps)->Arg(2000)->Iterations(3)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    genogram::i18n::setLanguage("fr");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
