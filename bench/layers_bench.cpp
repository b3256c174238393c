// Finding one's way in a large family, on a record of 1,440 persons: the
// branches computed from the structure, one branch of 500 persons folded and
// unfolded with the canvas redrawn and painted, and one keystroke in the
// search field until its list is up to date.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>

#include <memory>

#include "document/branches.h"
#include "editor/canvas/canvas.h"
#include "editor/editor_document.h"
#include "editor/panels/search_box.h"
#include "generated_family.h"
#include "i18n/language.h"
#include "notation/layout_search.h"

using namespace duradozedi::editor;
namespace doc = genogram::document;

namespace {

constexpr std::size_t kCore = 939;
constexpr std::size_t kInLaws = 501;  // the partner and the 500 persons who came with them

// A generated family of 939 persons whose index person has a partner who
// brings a generated family of their own: 1,440 persons, one branch of 500.
struct Family {
    doc::GenogramDocument document;
    std::string partner;
};

const Family& family() {
    static const Family built = [] {
        Family f;
        f.document = genogram::generated::family(kCore, 3);
        auto inLaws = genogram::generated::family(kInLaws, 11);
        // The in-laws' ids are made unique, and their index person is no index person.
        auto renamed = [](const std::string& id) { return "b" + id; };
        for (const auto& n : inLaws.nodes) {
            if (const auto* p = n->person()) {
                doc::PersonNode copy = *p;
                copy.id = renamed(copy.id);
                copy.metadata.isPatient = false;
                f.document.nodes.push_back(doc::makeNode(std::move(copy)));
            } else if (const auto* u = n->unionPoint()) {
                doc::UnionNode copy = *u;
                copy.id = renamed(copy.id);
                f.document.nodes.push_back(doc::makeNode(std::move(copy)));
            }
        }
        for (const auto& l : inLaws.edges) {
            doc::Link copy = *l;
            copy.id = renamed(copy.id);
            copy.source = renamed(copy.source);
            copy.target = renamed(copy.target);
            f.document.edges.push_back(doc::makeLink(std::move(copy)));
        }
        f.partner = renamed(inLaws.nodes.front()->id());
        doc::IdCounter ids(f.document.nextId);
        auto couple =
            doc::linkAsCouple("patient", f.partner, f.document.nodes, f.document.edges, ids);
        if (!couple.ok())
            std::abort();
        doc::applyChange(f.document, couple.value(), ids);
        auto laid =
            genogram::notation::layoutDiagram(f.document.nodes, f.document.edges, std::nullopt);
        f.document.nodes = std::move(laid.places);
        f.document.ordreDisposition = std::move(laid.ordre);
        return f;
    }();
    return built;
}

genogram::storage::PatientRecord record() {
    genogram::storage::PatientRecord r;
    r.id = "patient-bench";
    r.document = family().document;
    return r;
}

void BM_ComputeBranches(benchmark::State& state) {
    const auto& f = family();
    std::size_t count = 0;
    for (auto _ : state) {
        auto branches = doc::computeBranches(f.document.nodes, f.document.edges);
        count = branches.size();
        benchmark::DoNotOptimize(branches);
    }
    const auto branches = doc::computeBranches(f.document.nodes, f.document.edges);
    state.counters["persons"] = static_cast<double>(genogram::generated::personCount(f.document));
    state.counters["root_branches"] = static_cast<double>(count);
    if (const auto* b = doc::findBranch(branches, f.partner))
        state.counters["partner_branch"] = b->nbPersonnes;
}

// The canvas at the window's size, the whole drawing fitted in.
struct Screen {
    EditorDocument editor;
    std::unique_ptr<GenogramCanvas> canvas;
    QImage target{1280, 740, QImage::Format_ARGB32_Premultiplied};

    Screen() {
        editor.load(record());
        canvas = std::make_unique<GenogramCanvas>(editor);
        canvas->resize(1280, 740);
        canvas->show();
        QCoreApplication::processEvents();
        canvas->fitAll();
        (void)editor.branches();
    }
    void paint() {
        QPainter p(&target);
        canvas->render(&p);
    }
};

// Folding (range 1) or unfolding (range 0) the partner's branch: the hidden
// set, the canvas rebuilt from the reduced drawing, and one paint.
void BM_ToggleBranch(benchmark::State& state) {
    Screen s;
    const bool fold = state.range(0) == 1;
    const std::string partner = family().partner;
    for (auto _ : state) {
        state.PauseTiming();
        if (s.editor.isCollapsed(partner) == fold)
            s.editor.toggleBranch(partner);
        s.paint();
        state.ResumeTiming();
        s.editor.toggleBranch(partner);
        s.paint();
    }
    state.counters["hidden_nodes"] = static_cast<double>(fold ? s.editor.hiddenNodes().size() : 0);
}

// One keystroke in the search field, the list rebuilt: a query that lists
// eight at once (range 0), one that matches nobody so every name is read
// (range 1), and the first again with the drawing anonymised (range 2).
void BM_SearchKeystroke(benchmark::State& state) {
    EditorDocument editor;
    editor.load(record());
    QWidget host;
    host.resize(1280, 800);
    SearchBox box(editor, &host, &host);
    host.show();
    box.setFocus();
    QCoreApplication::processEvents();
    if (state.range(0) == 2)
        editor.setAnonymisation(genogram::storage::AnonymizeMode::codes);
    const QString query = state.range(0) == 1 ? QStringLiteral("zq") : QStringLiteral("p1");
    box.setText(query.left(1));
    int step = 0;
    std::size_t listed = 0;
    for (auto _ : state) {
        // Typing the second letter, then taking it back: two keystrokes a round.
        const bool add = step++ % 2 == 0;
        QKeyEvent press(QEvent::KeyPress, add ? 0 : Qt::Key_Backspace, Qt::NoModifier,
                        add ? query.mid(1) : QString());
        QCoreApplication::sendEvent(&box, &press);
        if (add)
            listed = box.results().size();
    }
    state.counters["listed"] = static_cast<double>(listed);
}

}  // namespace

BENCHMARK(BM_ComputeBranches)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ToggleBranch)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchKeystroke)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    genogram::i18n::setLanguage("fr");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
