// The home screen of a whole practice, as a user waits for it: from an
// unlocked vault (the key derivation done) to the first cards painted, for
// 500 to 5,000 records; then one frame of scrolling the page, of type-ahead
// on the focused list, and of switching the initials mode, on the largest.
//
// The stores are made once under the temporary folder and kept
// (duradozedi-home-bench-N), so that a later run measures a fresh process:
//   bench_home --benchmark_filter='FirstCards/5000'   under /usr/bin/time -v
// gives the peak memory of opening the list alone.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <sys/resource.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <memory>

#include "i18n/language.h"
#include "services/storage_service.h"
#include "services/update_service.h"
#include "shell/home_list_view.h"
#include "shell/home_screen.h"
#include "ui/ui.h"

using namespace duradozedi;

namespace {

constexpr const char* kPassword = "correct horse battery staple";

class MemoryKeyValue final : public genogram::support::KeyValueStore {
public:
    std::optional<std::string> get(std::string_view key) override {
        auto it = values_.find(std::string(key));
        if (it == values_.end()) return std::nullopt;
        return it->second;
    }
    bool set(std::string_view key, std::string_view value) override {
        values_[std::string(key)] = std::string(value);
        return true;
    }
    bool remove(std::string_view key) override {
        values_.erase(std::string(key));
        return true;
    }

private:
    std::map<std::string, std::string> values_;
};

double residentMB() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / 1e6;
}

double peakMB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

// A store of `n` records made once and kept, opened and unlocked.
struct Practice {
    std::unique_ptr<StorageService> storage;
    MemoryKeyValue keyValue;
    std::unique_ptr<UpdateService> updates = std::make_unique<UpdateService>(UpdateConfig{});

    explicit Practice(int n) {
        const QString dir = QDir::temp().filePath(QStringLiteral("duradozedi-home-bench-%1").arg(n));
        const QString ready = QDir(dir).filePath(QStringLiteral("ready"));
        const bool made = QFile::exists(ready);
        if (!made) QDir(dir).removeRecursively();
        QDir().mkpath(dir);
        keyValue.set("vuvezoduzo-bienvenue-vue", "1");
        storage = std::make_unique<StorageService>(dir);
        bool ok = false;
        storage->submit<bool>(
            [made, n](StorageContext& c) {
                (void)c.vault->readVaultConfig();
                if (made) return c.vault->unlockWithPassword(kPassword).ok();
                if (!c.vault->createVault(kPassword, true).ok()) return false;
                static const char* first[] = {"Camille", "Jeanne", "Louis", "Inès", "Mathis", "Léa", "Hugo", "Zoé",
                                              "Nathan", "Chloé", "Yanis", "Manon", "Sacha", "Anaïs", "Adam"};
                static const char* last[] = {"Martin", "Bernard", "Dubois", "Thomas", "Robert", "Richard",
                                             "Petit", "Durand", "Leroy", "Moreau", "Simon", "Laurent", "Lefèvre"};
                static const char* born[] = {"12/05/1980", "vers 1975", "1990", "", "avant 1960", "03/11/2001"};
                for (int i = 0; i < n; ++i) {
                    if (!c.store->createRecord({first[i % 15], std::string(last[(i / 15) % 13]) + " " + std::to_string(i),
                                                born[i % 6]})
                             .ok())
                        return false;
                }
                return true;
            },
            qApp, [&ok](bool done) { ok = done; });
        storage->waitForIdle();
        QCoreApplication::processEvents();
        if (!ok) throw std::runtime_error("store not ready");
        if (!made) QFile(ready).open(QIODevice::WriteOnly);
    }

    static std::map<int, std::unique_ptr<Practice>>& all() {
        static std::map<int, std::unique_ptr<Practice>> practices;
        return practices;
    }
    static Practice& of(int n) {
        auto& p = all()[n];
        if (!p) p = std::make_unique<Practice>(n);
        return *p;
    }
};

// The program's window with the home screen in it, its list loaded.
struct Shown {
    QWidget window;
    HomeScreen* home = nullptr;

    explicit Shown(Practice& practice) {
        window.resize(1280, 800);
        QFont font = window.font();
        font.setPixelSize(18);  // the program window's body text
        window.setFont(font);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        home = new HomeScreen(*practice.storage, practice.keyValue, *practice.updates, HomeActions{}, &window);
        layout->addWidget(home);
        window.show();
        while (!home->loaded()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // The layout pass the listing asked for, as the window runs it before painting.
        QCoreApplication::processEvents();
    }
    ~Shown() { window.hide(); }
};

void BM_UnlockedToFirstCards(benchmark::State& state) {
    const int n = int(state.range(0));
    Practice& practice = Practice::of(n);
    const double before = residentMB();
    double after = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        {
            Shown shown(practice);
            // One whole frame of the window, cards included.
            const QPixmap frame = shown.window.grab();
            benchmark::DoNotOptimize(frame.cacheKey());
            state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
            const bool onScreen = shown.home->cardGrid()->isVisible() && int(shown.home->records().size()) == n &&
                                  shown.home->cardGrid()->rowShown(0);
            // DURADOZEDI_SHOTS=folder keeps a picture of the screen.
            if (const QString dir = qEnvironmentVariable("DURADOZEDI_SHOTS"); !dir.isEmpty()) {
                QDir().mkpath(dir);
                practice.storage->waitForIdle();  // the vault facts too
                for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
                const QString name = QStringLiteral("accueil-%1-%2").arg(n).arg(QString::fromStdString(genogram::i18n::currentLanguage()));
                shown.window.grab().save(QDir(dir).filePath(name + QStringLiteral(".png")));
                auto* bar = shown.home->findChild<QScrollArea*>()->verticalScrollBar();
                bar->setValue(bar->maximum());
                QCoreApplication::processEvents();
                shown.window.grab().save(QDir(dir).filePath(name + QStringLiteral("-fin.png")));
            }
            if (!onScreen) {
                state.SkipWithError("the cards are not on screen");
                break;
            }
            after = residentMB();
            practice.storage->waitForIdle();
            QCoreApplication::processEvents();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    state.counters["rss_MB"] = after;
    state.counters["rss_added_MB"] = after - before;
    state.counters["peak_rss_MB"] = peakMB();
}
BENCHMARK(BM_UnlockedToFirstCards)->Arg(12)->Arg(500)->Arg(1000)->Arg(2000)->Arg(5000)->UseManualTime()->Unit(benchmark::kMillisecond);

// One frame: the page moves by a wheel step and the uncovered strip is painted.
void BM_ScrollFrame(benchmark::State& state) {
    Practice& practice = Practice::of(int(state.range(0)));
    Shown shown(practice);
    auto* bar = shown.home->findChild<QScrollArea*>()->verticalScrollBar();
    int value = 0;
    for (auto _ : state) {
        value += 120;
        if (value > bar->maximum()) value = 0;
        bar->setValue(value);
        QCoreApplication::processEvents();
    }
    state.counters["page_px"] = bar->maximum();
}
BENCHMARK(BM_ScrollFrame)->Arg(5000)->Unit(benchmark::kMillisecond);

// One frame of a page-long jump (Page Down on the focused cards).
void BM_PageDownFrame(benchmark::State& state) {
    Practice& practice = Practice::of(int(state.range(0)));
    Shown shown(practice);
    auto* grid = shown.home->cardGrid();
    grid->setFocus();
    grid->setCurrentIndex(grid->model()->index(0, 0));
    for (auto _ : state) {
        if (grid->currentIndex().row() >= grid->model()->rowCount() - 1) grid->setCurrentIndex(grid->model()->index(0, 0));
        QKeyEvent key(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
        QCoreApplication::sendEvent(grid, &key);
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_PageDownFrame)->Arg(5000)->Unit(benchmark::kMillisecond);

// One typed letter on the focused cards: the first card whose name begins
// with what was typed becomes current and is brought into view.
void BM_TypeAheadFrame(benchmark::State& state) {
    Practice& practice = Practice::of(int(state.range(0)));
    Shown shown(practice);
    auto* grid = shown.home->cardGrid();
    grid->setFocus();
    const QString letters = QStringLiteral("martin");
    int i = 0;
    for (auto _ : state) {
        const QString letter = letters.mid(i++ % letters.size(), 1);
        QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, letter);
        QCoreApplication::sendEvent(grid, &key);
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_TypeAheadFrame)->Arg(5000)->Unit(benchmark::kMillisecond);

// The worst letter: the cards' texts not made yet (just after a listing or a
// language change) and no name beginning with it, so every record is read.
void BM_TypeAheadColdFrame(benchmark::State& state) {
    Practice& practice = Practice::of(int(state.range(0)));
    Shown shown(practice);
    auto* grid = shown.home->cardGrid();
    grid->setFocus();
    for (auto _ : state) {
        state.PauseTiming();
        shown.home->listModel()->retranslate();
        QCoreApplication::processEvents();
        grid->keyboardSearch(QString());
        state.ResumeTiming();
        QKeyEvent key(QEvent::KeyPress, Qt::Key_Q, Qt::NoModifier, QStringLiteral("q"));
        QCoreApplication::sendEvent(grid, &key);
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_TypeAheadColdFrame)->Arg(5000)->Unit(benchmark::kMillisecond);

// The initials mode switched: every name is made again, the visible cards repainted.
void BM_InitialsToggleFrame(benchmark::State& state) {
    Practice& practice = Practice::of(int(state.range(0)));
    Shown shown(practice);
    auto* toggle = shown.home->findChild<QPushButton*>(QStringLiteral("initiales"));
    for (auto _ : state) {
        toggle->click();
        QCoreApplication::processEvents();
        state.PauseTiming();
        practice.storage->waitForIdle();  // the setting's write, off the GUI thread
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    if (toggle->isChecked()) toggle->click();  // the next runs show names
    practice.storage->waitForIdle();
}
BENCHMARK(BM_InitialsToggleFrame)->Arg(5000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    app.setStyleSheet(applicationStyleSheet());
    genogram::i18n::setLanguageStore(nullptr);
    genogram::i18n::setLanguage(qEnvironmentVariable("DURADOZEDI_SHOTS_LANG", QStringLiteral("fr")).toStdString());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Practice::all().clear();  // the storage threads end while the application lives
    return 0;
}
