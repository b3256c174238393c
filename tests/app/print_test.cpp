// The events summary and the print preview as a user meets them: what is
// ticked, filtered and exported, what the sheet says, the PDF it writes and
// the pages a large family takes; and, in the editor, how they open and go.
// Set DURADOZEDI_SHOTS to a folder to keep pictures of both sheets.
#include <QAccessible>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPdfWriter>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <set>

#include "editor/canvas/canvas.h"
#include "editor/editor_document.h"
#include "editor/files/actions_menu.h"
#include "editor/files/print_preview.h"
#include "editor/files/summary_sheet.h"
#include "editor/record_view.h"
#include "i18n/language.h"
#include "notation/export_drawing.h"
#include "render/print_sheet.h"
#include "services/file_dialogs.h"
#include "services/journal.h"
#include "services/storage_service.h"
#include "storage/anonymize.h"
#include "support/json_parse.h"
#include "ui/popover_menu.h"
#include "ui/ui.h"
#include "shots.h"

using namespace duradozedi;
using namespace duradozedi::editor;
using namespace genogram::document;

namespace {

struct Family {
    std::vector<NodePtr> nodes;
    std::vector<LinkPtr> links;
};

// Émile (1980), Emma (1975, died 1999), their union (2001), Zoé born «vers
// 1970» with an undated event: six events, five of them dated.
Family family(const std::string& emileId = "node-1") {
    // The id can be chosen so that the anonymisation tests can put a name inside it and check that
    // it does not leak through the id either.
    PersonNode emile = newPersonNode(emileId, "Émile", "Roux", "homme", "1980");
    emile.metadata.isPatient = true;
    PersonNode emma = newPersonNode("node-2", "Emma", "Roux", "femme", "1975");
    emma.metadata.identity.deathDate = "1999";
    emma.metadata.identity.isDeceased = true;
    emma.position = {200, 0};
    PersonNode zoe = newPersonNode("node-3", "Zoé", "Roux", "femme", "vers 1970");
    zoe.position = {400, 0};
    zoe.metadata.timeline = {{"", "Déménagement", std::string("migration")}, {"1990", "Hospitalisation", std::string("sante")}};
    UnionNode u = newUnionNode("union-4");
    u.position = {118, 18};
    Link a = newCoupleLink("edge-5", emileId, "right", "union-4", "union-left");
    a.data = linkDataFor("mariage");
    a.data.dateUnion = "2001";
    Link b = newCoupleLink("edge-6", "node-2", "left", "union-4", "union-right");
    // Both halves of the couple carry the same marriage and date, yet the union counts as one
    // event in the summary, not two.
    b.data = a.data;
    return {{makeNode(emile), makeNode(emma), makeNode(zoe), makeNode(u)}, {makeLink(a), makeLink(b)}};
}

// Gives the text of a PDF through the external tool, whose "-" argument sends the result to
// standard output. The result is empty when the tool is absent, so callers skip their text checks
// on an empty string.
QString pdfText(const QString& path) {
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (tool.isEmpty()) return {};
    QProcess p;
    p.start(tool, {path, QStringLiteral("-")});
    p.waitForFinished(20000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

int pdfPages(const QByteArray& pdf) {
    // Qt writes one "/Type /Page" object per page (and "/Type /Pages" once).
    return static_cast<int>(pdf.count("/Type /Page\n") + pdf.count("/Type /Page\r") + pdf.count("/Type /Page "));
}

}  // namespace

class PrintTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QWidget> window_;
    // Shared by the tests, so each one uses its own file name in it. The folder goes with the test
    // object.
    QTemporaryDir dir_;

    // Opens a summary on the shared window and shows it, since the tests read visibility and
    // focus. The caller may delete the sheet or leave it to cleanup().
    SummarySheet* openSummary(const Family& f, bool anonymised = false,
                              const QString& title = QStringLiteral("Émile Roux")) {
        auto* sheet = new SummarySheet(window_.get(), f.nodes, f.links, title, anonymised);
        sheet->present();
        return sheet;
    }

    // Keeps the order of the list, so a comparison checks both which events are shown and how they
    // are sorted. A key looks like "p:node-2:naissance".
    static std::vector<std::string> shownKeys(const SummarySheet& s) {
        std::vector<std::string> keys;
        for (const auto& e : s.shown()) keys.push_back(e.cle);
        return keys;
    }

private slots:
    void initTestCase() {
        genogram::i18n::setLanguage("fr");
        journal::install(nullptr);
        window_ = std::make_unique<QWidget>();
        window_->setStyleSheet(applicationStyleSheet());
        window_->resize(1280, 800);
        window_->show();
        // The focus and visibility checks in the tests mean nothing before the window is really on
        // screen, so a window that never appears fails the whole run here.
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    }

    // Runs after each test, also after a failed one. The answers must go because their lambdas
    // hold references to locals of the test that has ended, and the language because the picture
    // tests finish in English.
    void cleanup() {
        setAnswerForTests({});
        setPrintAnswerForTests({});
        for (auto* o : window_->findChildren<ModalOverlay*>()) delete o;
        genogram::i18n::setLanguage("fr");
    }

    // --- The summary sheet -------------------------------------------------------------------

    void dated_events_start_ticked() {
        auto* s = openSummary(family());
        // The seven are three births, Emma's death, the union, and Zoé's move and hospital stay.
        // Only the move has no date, which leaves six ticked.
        QCOMPARE(int(s->events().size()), 7);
        QCOMPARE(int(s->ticked().size()), 6);  // the undated move is not ticked
        QCOMPARE(s->exportButton()->text(), QStringLiteral("Exporter 6 événements"));
        QVERIFY(s->exportButton()->isEnabled());
        QVERIFY(!s->hiddenCount()->isVisible());
        QCOMPARE(s->findChild<QLabel*>(QStringLiteral("recapCompte"))->text(),
                 QStringLiteral("7 événements dans le dossier, dont 6 datés. Cochez ceux à transmettre."));
        QCOMPARE(s->personFilter()->count(), 4);  // "toutes" and three persons
        QCOMPARE(s->personFilter()->itemText(1), QStringLiteral("Émile Roux"));
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(s->closeButton()));
    }

    void a_record_without_events_says_where_they_come_from() {
        // Léa has no birth date, no timeline and no link, so there is nothing to gather.
        auto* s = openSummary({{makeNode(newPersonNode("patient", "Léa", ""))}, {}});
        QVERIFY(s->events().empty());
        QVERIFY(s->findChild<QLabel*>(QStringLiteral("recapAucun"))->isVisible());
        // Without events the filter chips and the list are not there at all, rather than hidden:
        // both accessors give null, and code that uses them must expect it.
        QVERIFY(s->chip("naissance") == nullptr && s->list() == nullptr);
        QVERIFY(!s->exportButton()->isEnabled());
        QVERIFY(!s->printButton()->isEnabled());
        // The call itself refuses too, so nothing depends on the disabled button alone.
        QVERIFY(!s->exportEvents());
    }

    void a_year_bound_hides_undated_and_earlier_events_and_says_so() {
        auto* s = openSummary(family());
        // The bound includes its own year. Of 1970, 1975, 1980, 1990, 1999, 2001 and one undated
        // event, the last three years stay and four events are hidden.
        QTest::keyClicks(s->fromYear(), QStringLiteral("1990"));
        for (const auto& e : s->shown()) QVERIFY(e.annee && *e.annee >= 1990);
        QCOMPARE(int(s->shown().size()), 3);  // 1990, 1999, 2001
        QVERIFY(s->hiddenCount()->isVisible());
        QCOMPARE(s->hiddenCount()->text(),
                 QStringLiteral("4 événements masqués par le filtre — l’export ne prend que ce qui est affiché."));
        QCOMPARE(s->exportButton()->text(), QStringLiteral("Exporter 3 événements"));
        // Unticking what is shown keeps the hidden ticks.
        QTest::mouseClick(s->untickAllButton(), Qt::LeftButton);
        QCOMPARE(s->tickedShown(), 0);
        QVERIFY(!s->exportButton()->isEnabled());
        QCOMPARE(s->exportButton()->text(), QStringLiteral("Exporter 0 événement"));
        // Six were ticked at the start. The three shown ones are now unticked, and the hidden
        // births of 1970, 1975 and 1980 keep their ticks, which come back into view once the bound
        // is cleared.
        QCOMPARE(int(s->ticked().size()), 3);
        s->fromYear()->clear();
        QCOMPARE(int(s->shown().size()), 7);
        QCOMPARE(s->tickedShown(), 3);
        QVERIFY(!s->hiddenCount()->isVisible());
        // Ticking all takes the undated one too.
        QTest::mouseClick(s->tickAllButton(), Qt::LeftButton);
        QCOMPARE(s->tickedShown(), 7);
    }

    void chips_and_person_filter_combine() {
        auto* s = openSummary(family());
        // With no chip checked every nature is shown. The first chip narrows the list to the three
        // births; a second one adds its own nature, so the death makes four.
        QTest::mouseClick(s->chip("naissance"), Qt::LeftButton);
        QVERIFY(s->chip("naissance")->isChecked());
        QCOMPARE(int(s->shown().size()), 3);
        QTest::mouseClick(s->chip("deces"), Qt::LeftButton);
        QCOMPARE(int(s->shown().size()), 4);
        // The person filter narrows what the chips let through: of the three births and one death,
        // Emma keeps one of each, in order of date.
        s->personFilter()->setCurrentIndex(s->personFilter()->findText(QStringLiteral("Emma Roux")));
        QCOMPARE(shownKeys(*s), (std::vector<std::string>{"p:node-2:naissance", "p:node-2:deces"}));
        // A filter that leaves nothing says so instead of an empty list.
        QTest::keyClicks(s->fromYear(), QStringLiteral("2020"));
        QVERIFY(s->shown().empty());
        QVERIFY(s->noMatch()->isVisible());
        QVERIFY(!s->list()->isVisible());
    }

    void sorting_by_person_follows_the_collation() {
        auto* s = openSummary(family());
        // Index 1 sorts by person and index 0 by date. A plain comparison of bytes would put «É»
        // after «Z», since its first UTF-8 byte is above every ASCII letter.
        s->sortChoice()->setCurrentIndex(1);
        std::vector<std::string> names;
        for (const auto& e : s->shown()) names.push_back(e.personnes.front().nom);
        // «Émile» next to «Emma», not after «Zoé».
        QCOMPARE(names.front(), std::string("Émile Roux"));
        QCOMPARE(names.back(), std::string("Zoé Roux"));
        s->sortChoice()->setCurrentIndex(0);
        // Back in date order, the birth of «vers 1970» comes first: an approximate date is still
        // placed by its year.
        QCOMPARE(shownKeys(*s).front(), std::string("p:node-3:naissance"));
    }

    void the_whole_row_ticks_by_mouse_and_by_space() {
        auto* s = openSummary(family());
        // Lets the pending layout run first, because the cell rectangles read below are only
        // useful once the list has its size.
        QCoreApplication::processEvents();
        const auto key = s->shown()[0].cle;
        QVERIFY(s->ticked().count(key));
        QTableView* list = s->list();
        // Column 4 is far from the check box in column 0, so a click there shows that the row as a
        // whole takes the tick. The next check makes sure the point is in view, or the click would
        // land elsewhere.
        const QRect description = list->visualRect(list->model()->index(0, 4));
        QVERIFY(list->viewport()->rect().contains(description.center()));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, description.center());
        QVERIFY(!s->ticked().count(key));
        QCOMPARE(list->model()->index(0, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
        list->setFocus();
        // The current cell is put in column 1, not on the check box, so that Space is tested for
        // the row and not for the box alone.
        list->setCurrentIndex(list->model()->index(0, 1));
        QTest::keyClick(list, Qt::Key_Space);
        QVERIFY(s->ticked().count(key));
        // A click on the check box itself ticks once, not twice.
        const QRect box = list->visualRect(list->model()->index(0, 0));
        QStyleOptionViewItem option;
        option.initFrom(list);
        option.rect = box;
        option.features |= QStyleOptionViewItem::HasCheckIndicator;
        // Where the box sits inside its cell depends on the style, so the style is asked for it.
        // It needs the option flag above to know that the cell has a check box.
        const QRect indicator = list->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, list);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, indicator.center());
        // The row was ticked by Space just before. If both the box and the row handled the click,
        // the two changes would cancel out and the tick would still be there.
        QVERIFY(!s->ticked().count(key));
        QTest::qWait(5);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, description.center());
        QVERIFY(s->ticked().count(key));
        // The tick is exposed as a checkable cell to assistive technology.
        auto* table = QAccessible::queryAccessibleInterface(list);
        QVERIFY(table != nullptr && table->tableInterface() != nullptr);
        // Goes through the accessibility interface and not the model, so it sees what a screen
        // reader would. The cell has to report the tick that the last click has just put back.
        auto* cell = table->tableInterface()->cellAt(0, 0);
        QVERIFY(cell != nullptr && cell->state().checkable && cell->state().checked);
        // The tick's spoken label: date, names, nature.
        QCOMPARE(list->model()->index(0, 0).data(Qt::AccessibleTextRole).toString(),
                 QStringLiteral("vers 1970 — Zoé Roux — Naissance"));
    }

    void escape_closes_and_gives_the_focus_back() {
        // A field that holds the focus before the sheet opens, so that there is something to give
        // it back to.
        auto* before = new QLineEdit(window_.get());
        before->show();
        before->setFocus();
        QPointer<SummarySheet> s = openSummary(family());
        QSignalSpy closed(s.data(), &SheetFrame::closed);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QCOMPARE(closed.count(), 1);
        // The sheet may be destroyed only once events have run, so the test waits for the guarded
        // pointer to become null instead of checking at once.
        QTRY_VERIFY(!s);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(before));
        delete before;
    }

    void the_export_holds_the_shown_ticked_events() {
        auto* s = openSummary(family());
        s->chip("naissance")->click();
        const QString path = dir_.filePath(QStringLiteral("evenements.json"));
        QString suggested;
        // Stands in for the save dialog: it notes the suggested name and answers with a path.
        // Returning an empty path, as further down, means that the user cancelled.
        setAnswerForTests([&](const FileDialogRequest& r) {
            suggested = r.suggestedName;
            return path;
        });
        QVERIFY(s->exportEvents());
        QVERIFY(suggested.startsWith(QStringLiteral("evenements-")) && suggested.endsWith(QStringLiteral(".json")));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const auto json = genogram::Json::parse(f.readAll().toStdString());
        QCOMPARE(json["format"].get<std::string>(), std::string("vuvezoduzo-evenements"));
        // All three births are ticked, and the chip hides the other three ticked events, so only
        // the births are written. The oldest, «vers 1970», comes first with its date as it was
        // typed.
        QCOMPARE(json["evenements"].size(), std::size_t(3));
        QCOMPARE(json["evenements"][0]["date"].get<std::string>(), std::string("vers 1970"));
        QCOMPARE(json["dossier"]["anonymise"].get<bool>(), false);
        // A cancelled dialog writes nothing.
        QFile::remove(path);
        setAnswerForTests([](const FileDialogRequest&) { return QString(); });
        QVERIFY(!s->exportEvents());
        QVERIFY(!QFile::exists(path));
    }

    void the_summary_prints_the_shown_events() {
        auto* s = openSummary(family());
        s->chip("naissance")->click();
        const QString path = dir_.filePath(QStringLiteral("recap.pdf"));
        bool counted = false;
        // Stands in for the print dialog and turns the printer to a PDF file, so no real printer
        // is needed. It also notes whether the dialog counts as open while it is being answered.
        setPrintAnswerForTests([&](QPrinter& printer) {
            counted = fileDialogOpen();
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(path);
            return true;
        });
        QVERIFY(s->printEvents());
        QVERIFY(counted);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().startsWith("%PDF"));
        if (const QString shots = qEnvironmentVariable("DURADOZEDI_SHOTS"); !shots.isEmpty()) {
            // QFile::copy does not overwrite, so a picture left by an earlier run has to be
            // removed first.
            QFile::remove(QDir(shots).filePath(QStringLiteral("recapitulatif-imprime.pdf")));
            QFile::copy(path, QDir(shots).filePath(QStringLiteral("recapitulatif-imprime.pdf")));
        }
        const QString text = pdfText(path);
        if (text.isEmpty()) QSKIP("pdftotext is not installed");
        QVERIFY(text.contains(QStringLiteral("Événements — Émile Roux")));
        QVERIFY(text.contains(QStringLiteral("Zoé Roux")));
        QVERIFY(!text.contains(QStringLiteral("Hospitalisation")));  // filtered out
    }

    void an_anonymised_summary_names_no_one() {
        // The id holds the name as well, so a copy that cleaned only the visible names would be
        // caught below.
        const Family real = family("roux-emile");
        const auto copy = genogram::storage::anonymize(real.nodes, real.links, genogram::storage::AnonymizeMode::codes);
        auto* s = openSummary({copy.nodes, copy.edges}, true, QStringLiteral("P1"));
        // Ticks the undated move too, which starts unticked; otherwise its description could not
        // reach the export and its absence would prove nothing.
        s->tickAllButton()->click();
        const std::string text = s->exportText();
        for (const char* secret : {"Émile", "Emma", "Roux", "roux-emile", "Déménagement"}) {
            QVERIFY2(text.find(secret) == std::string::npos, secret);
        }
        QVERIFY(s->findChild<QLabel*>(QStringLiteral("recapEnClair"))->text().contains(QStringLiteral("remplacés")));
    }

    void summary_pictures() {
        for (const char* lang : {"fr", "en"}) {
            // Set before the sheet is built, so that its texts are made in this language. Each
            // sheet is deleted before the next, or the second picture would show both.
            genogram::i18n::setLanguage(lang);
            auto* s = openSummary(family());
            QCoreApplication::processEvents();
            saveShot(window_.get(), QStringLiteral("recapitulatif-") + QLatin1String(lang));
            delete s;
        }
    }

    // --- The print preview --------------------------------------------------------------------

    void the_preview_says_who_when_and_how_many() {
        const Family f = family();
        // The blanks around the name are there on purpose: the heading must come out without them.
        // The empty mention must give no label at all, not an empty one.
        auto* p = new PrintPreview(window_.get(), f.nodes, f.links, QStringLiteral("  Émile Roux "), QString(), true, false);
        p->present();
        QCOMPARE(p->findChild<QLabel*>(QStringLiteral("apercuEntete"))->text(), QStringLiteral("Duradozedi — Émile Roux"));
        QVERIFY(p->findChild<QLabel*>(QStringLiteral("apercuDate"))->text().startsWith(QStringLiteral("Établi le ")));
        QVERIFY(p->findChild<QLabel*>(QStringLiteral("apercuMention")) == nullptr);
        // The family has four nodes, but the union is not a person, so the footer says three.
        QCOMPARE(p->findChild<QLabel*>(QStringLiteral("apercuPied"))->text(),
                 QStringLiteral("Document généré localement — aucune donnée transmise. 3 personnes."));
        QCOMPARE(p->property("visite").toString(), QStringLiteral("apercu-impression"));
        QVERIFY(!p->printSheet().legend.empty());
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(p->printButton()));
        delete p;
    }

    void a_record_without_persons_prints_the_empty_sheet() {
        auto* p = new PrintPreview(window_.get(), {}, {}, QString(), QString(), false, false);
        p->present();
        QCOMPARE(p->findChild<QLabel*>(QStringLiteral("apercuVide"))->text(), QStringLiteral("Aucune personne à imprimer."));
        QVERIFY(p->findChild<QLabel*>(QStringLiteral("apercuPied"))->text().endsWith(QStringLiteral("0 personne.")));
        QCOMPARE(p->findChild<QLabel*>(QStringLiteral("apercuEntete"))->text(), QStringLiteral("Duradozedi — Sans nom"));
        // Even with nothing to draw, the heading, message and footer make a valid PDF of one page.
        const QByteArray pdf = sheetPdf(p->printSheet(), QString());
        QVERIFY(pdf.startsWith("%PDF"));
        QCOMPARE(pdfPages(pdf), 1);
        delete p;
    }

    void a_drawing_past_writing_is_refused_never_printed_blank() {
        PersonNode far = newPersonNode("patient", "Loin", "", "homme");
        // Still a finite number, but close to the largest a double can hold (about 1.8e308), so no
        // usable size can be worked out from it. The sheet must then give a message, disabled
        // buttons and empty PDF bytes.
        far.position = {1e308, 0};
        auto* p = new PrintPreview(window_.get(), {makeNode(far)}, {}, QString(), QString(), false, false);
        p->present();
        QVERIFY(!p->printSheet().drawable);
        QCOMPARE(p->findChild<QLabel*>(QStringLiteral("apercuVide"))->text(), tx("canevas.err.image"));
        QVERIFY(!p->printButton()->isEnabled());
        QVERIFY(!p->pdfButton()->isEnabled());
        QVERIFY(sheetPdf(p->printSheet(), QString()).isEmpty());
        delete p;
    }

    void the_pdf_is_written_through_the_save_dialog() {
        const Family f = family();
        auto* p = new PrintPreview(window_.get(), f.nodes, f.links, QStringLiteral("Émile Roux"), QString(), false, false);
        const QString path = dir_.filePath(QStringLiteral("feuille.pdf"));
        setAnswerForTests([&](const FileDialogRequest& r) {
            // On failure QVERIFY does a plain return, which does not compile in a lambda that
            // gives a QString. The inner lambda returns nothing, so the check can stand there.
            [&] { QVERIFY(r.save && r.suggestedName.endsWith(QStringLiteral(".pdf"))); }();
            return path;
        });
        QVERIFY(p->savePdf());
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        QVERIFY(bytes.startsWith("%PDF"));
        QVERIFY(bytes.contains("/FontFile"));  // fonts embedded
        const QString text = pdfText(path);
        // The text checks are left out when the tool is absent, while the checks on the bytes
        // above still count. That is why this test has no skip.
        if (!text.isEmpty()) {
            // The text is text, not outlines: the names can be found and copied.
            QVERIFY(text.contains(QStringLiteral("Duradozedi — Émile Roux")));
            QVERIFY(text.contains(QStringLiteral("Emma Roux")));
            QVERIFY(text.contains(QStringLiteral("Homme")));  // a legend label
        }
        delete p;
    }

    void an_anonymised_pdf_holds_no_name_or_id() {
        const Family real = family("roux-emile");
        const auto copy = genogram::storage::anonymize(real.nodes, real.links, genogram::storage::AnonymizeMode::initiales);
        // The heading and the notice are passed in already anonymised, as the sheet takes them as
        // given. The fixed date keeps the result the same from day to day.
        const auto sheet = makePrintSheet(copy.nodes, copy.edges, QStringLiteral("É. R."), tx("notation.mentionAnonyme"),
                                          true, QDate(2027, 1, 2), true);
        const QByteArray pdf = sheetPdf(sheet, sheet.heading);
        QVERIFY(!pdf.isEmpty());
        const QString path = dir_.filePath(QStringLiteral("anonyme.pdf"));
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(pdf);
        // Closed before the tool reads the file, so that all the bytes are on disk.
        out.close();
        const QString text = pdfText(path);
        if (text.isEmpty()) QSKIP("pdftotext is not installed");
        QVERIFY(text.contains(QStringLiteral("Document anonymisé")));
        // Both «Roux» and «roux» are looked for: the first is the family name, the second would
        // come from the id.
        for (const char* secret : {"Émile", "Emma", "Roux", "roux", "Déménagement"}) {
            QVERIFY2(!text.contains(QString::fromUtf8(secret)), secret);
        }
    }

    void the_sheet_keeps_its_size_at_any_printer_resolution() {
        // A device's pixels are scaled from CSS pixels (96 per inch): a name
        // stands at the same place on paper at 72 and at 1200 dpi, instead of
        // shrinking with the printer's resolution.
        const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
        if (tool.isEmpty()) QSKIP("pdftotext is not installed");
        const Family f = family();
        const auto sheet = makePrintSheet(f.nodes, f.links, QStringLiteral("Émile Roux"), QString(), false,
                                          QDate(2027, 1, 2), false);
        // Prints the sheet at one resolution and gives the place of the word "Emma" in points, or
        // (-1, -1) when it is not found, which the check for x above 0 then catches.
        auto where = [&](int dpi) {
            const QString path = dir_.filePath(QStringLiteral("dpi-%1.pdf").arg(dpi));
            {
                // The writer lives in its own block because the PDF is complete only once it is
                // destroyed, and the tool reads the file right after.
                QPdfWriter writer(path);
                writer.setResolution(dpi);
                prepareA4(writer);
                [&] { QCOMPARE(paintSheet(writer, sheet), 1); }();
            }
            QProcess p;
            p.start(tool, {QStringLiteral("-bbox"), path, QStringLiteral("-")});
            p.waitForFinished(20000);
            const QString html = QString::fromUtf8(p.readAllStandardOutput());
            // The tool's -bbox output holds one element per word with its box. The pattern keeps
            // the left and top of the word that is exactly "Emma".
            const QRegularExpression word(QStringLiteral("xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\"[^>]*>Emma<"));
            const auto m = word.match(html);
            return m.hasMatch() ? QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()) : QPointF(-1, -1);
        };
        const QPointF low = where(72);
        const QPointF high = where(1200);
        QVERIFY(low.x() > 0 && high.x() > 0);
        // Two points, about 0.7 mm, allow for rounding to whole pixels at 72 dpi. A sheet that did
        // not scale would move much further, as 1200 dpi is more than 16 times finer.
        QVERIFY2(std::abs(low.x() - high.x()) < 2 && std::abs(low.y() - high.y()) < 2,
                 qPrintable(QStringLiteral("%1,%2 vs %3,%4").arg(low.x()).arg(low.y()).arg(high.x()).arg(high.y())));
        // 15 mm margin: nothing is written left of it (42.5 pt).
        QVERIFY(high.x() > 42);
    }

    void printing_goes_through_the_counted_print_dialog() {
        const Family f = family();
        auto* p = new PrintPreview(window_.get(), f.nodes, f.links, QStringLiteral("Émile Roux"), QString(), false, false);
        const QString path = dir_.filePath(QStringLiteral("imprime.pdf"));
        bool openWhileAsked = false;
        QPageLayout layout;
        setPrintAnswerForTests([&](QPrinter& printer) {
            openWhileAsked = fileDialogOpen();
            // Copied out here because the printer is only at hand during the call. It shows the
            // page as the user's dialog would receive it, before the test changes anything.
            layout = printer.pageLayout();
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(path);
            return true;
        });
        QVERIFY(p->printSheetNow());
        QVERIFY(openWhileAsked);
        // The mark set while the dialog was open must be gone once it has been answered.
        QVERIFY(!fileDialogOpen());
        QCOMPARE(layout.pageSize().id(), QPageSize::A4);
        QCOMPARE(layout.orientation(), QPageLayout::Portrait);
        QCOMPARE(layout.margins(QPageLayout::Millimeter), QMarginsF(15, 15, 15, 15));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().startsWith("%PDF"));
        // Cancelled: nothing printed.
        QFile::remove(path);
        // Answering false stands for a cancelled dialog.
        setPrintAnswerForTests([](QPrinter&) { return false; });
        QVERIFY(!p->printSheetNow());
        QVERIFY(!QFile::exists(path));
        delete p;
    }

    void preview_pictures() {
        for (const char* lang : {"fr", "en"}) {
            genogram::i18n::setLanguage(lang);
            const Family f = family();
            auto* p = new PrintPreview(window_.get(), f.nodes, f.links, QStringLiteral("Émile Roux"),
                                       tx("notation.mentionAnonyme"), true, false);
            p->present();
            QCoreApplication::processEvents();
            saveShot(window_.get(), QStringLiteral("apercu-") + QLatin1String(lang));
            const QString dir = qEnvironmentVariable("DURADOZEDI_SHOTS");
            // With a folder set, the PDF is kept next to the picture of the same language, so that
            // the preview and the printed sheet can be compared by eye.
            if (!dir.isEmpty()) {
                QFile pdf(QDir(dir).filePath(QStringLiteral("apercu-") + QLatin1String(lang) + QStringLiteral(".pdf")));
                if (pdf.open(QIODevice::WriteOnly)) pdf.write(sheetPdf(p->printSheet(), p->printSheet().heading));
            }
            delete p;
        }
    }

    // --- In the editor -------------------------------------------------------------------------

    void the_editor_opens_both_sheets_and_takes_them_along() {
        // Declared before the storage, so it is destroyed after it: the folder must outlast the
        // service that works in it.
        QTemporaryDir data;
        StorageService storage(data.path());
        std::string id;
        // The first function works with the storage and its result is handed to the second, which
        // may come later; the wait below runs events until then. A vault that cannot be made gives
        // an empty id, so the wait runs out and the test fails.
        storage.submit<std::string>(
            [](StorageContext& c) {
                (void)c.vault->readVaultConfig();
                if (!c.vault->createVault("correct horse battery", false).ok()) return std::string();
                return c.store->createRecord({"Camille", "Exemple", "1980"}).value().id;
            },
            this, [&](std::string created) { id = std::move(created); });
        QTRY_VERIFY_WITH_TIMEOUT(!id.empty(), 20000);
        auto* host = new QWidget(window_.get());
        host->setLayout(new QVBoxLayout());
        host->resize(window_->size());
        host->show();
        QPointer<RecordView> view =
            new RecordView(storage, QString::fromStdString(id), [] {}, [](const QString&) {}, host);
        host->layout()->addWidget(view);
        QTRY_VERIFY_WITH_TIMEOUT(view->loaded(), 20000);
        window_->activateWindow();
        // Key presses go to the widget with the focus, and that needs an active window, so the
        // test waits for it before the first shortcut.
        QVERIFY(QTest::qWaitForWindowActive(window_.get()));
        // Ctrl+P opens the preview, with the record's name.
        view->canvas()->setFocus();
        QTest::keyClick(view->canvas(), Qt::Key_P, Qt::ControlModifier);
        QVERIFY(view->printPreview() != nullptr);
        QVERIFY(view->printPreview()->isVisible());
        QCOMPARE(view->printPreview()->printSheet().heading, QStringLiteral("Duradozedi — Camille Exemple"));
        // A second Ctrl+P while it is open opens nothing more.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_P, Qt::ControlModifier);
        QCOMPARE(window_->findChildren<PrintPreview*>().size(), 1);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_VERIFY(view->printPreview() == nullptr);
        // The menu's entries are shown and open the sheets; the anonymised
        // mode reaches them.
        view->document().setAnonymisation(genogram::storage::AnonymizeMode::codes);
        auto* entry = view->actionsMenu()->entry("evenementsDossier");
        // Asks whether the entry would show if the menu were open; isVisible() would be false
        // while the menu is closed.
        QVERIFY(entry->isVisibleTo(view->actionsMenu()->menu()));
        // Emitted directly, in place of opening the menu and clicking, so only the link from the
        // signal to the sheet is tested here.
        emit view->actionsMenu()->eventsRequested();
        QVERIFY(view->summarySheet() != nullptr);
        QPointer<SummarySheet> sheet = view->summarySheet();
        // The sheet was opened after the mode was set, so its events already carry the code in
        // place of the name.
        QCOMPARE(sheet->events().front().personnes.front().nom, std::string("P1"));
        // Closing the editor takes the open sheet along.
        delete view;
        QTRY_VERIFY(!sheet);
        delete host;
    }

    // --- Pages ------------------------------------------------------------------------------

    void a_large_family_is_cut_into_readable_pages() {
        // A row of 200 persons is far too wide for one page at a readable size.
        std::vector<NodePtr> nodes;
        for (int i = 0; i < 200; ++i) {
            PersonNode p = newPersonNode("node-" + std::to_string(i + 1), "P" + std::to_string(i), "", "homme");
            // Persons stand 100 units apart and step through four heights, from 0 to 690, so the
            // drawing is about 20,000 units wide but low enough for one row of pages.
            p.position = {i * 100.0, (i % 4) * 230.0};
            nodes.push_back(makeNode(p));
        }
        const auto sheet = makePrintSheet(nodes, {}, QStringLiteral("Grande famille"), QString(), false,
                                          QDate(2027, 1, 2), false);
        // A4 is 210 mm wide with a 15 mm margin on each side, which leaves 180 mm to draw in.
        const double pageWidth = (210 - 30) * kPxPerMm;
        const auto place = placeDrawing(*sheet.drawing, pageWidth);
        // A symbol stays 4 mm wide, and every tile is needed.
        QVERIFY(std::abs(place.scale * 60 - kSmallestSymbolMm * kPxPerMm) < 1e-9);
        QVERIFY(place.columns > 1);
        QCOMPARE(place.rows, 1);
        // One column fewer would be too narrow for the drawing, so the last column is not an empty
        // one.
        QVERIFY((place.columns - 1) * pageWidth < sheet.drawing->width * place.scale);
        const QByteArray pdf = sheetPdf(sheet, QString());
        // One page per tile; the legend (one entry) and the footer fit on the last.
        QCOMPARE(pdfPages(pdf), place.tiles());
        // Pieces with nothing in them take no paper: two persons far apart
        // on a diagonal print on two pages, whatever the tiles between them.
        PersonNode a = newPersonNode("node-1", "A", "", "homme");
        PersonNode b = newPersonNode("node-2", "B", "", "homme");
        // At 4 mm per 60 units this is about 1,333 mm across and 333 mm down, so the grid has
        // several columns and rows but only two opposite corners hold anything.
        b.position = {20000, 5000};
        const auto apart = makePrintSheet({makeNode(a), makeNode(b)}, {}, QString(), QString(), false,
                                          QDate(2027, 1, 2), false);
        QVERIFY(placeDrawing(*apart.drawing, pageWidth).tiles() > 4);
        QCOMPARE(pdfPages(sheetPdf(apart, QString())), 2);
        // A small family stays on one page, scaled into it.
        const Family f = family();
        const auto small = makePrintSheet(f.nodes, f.links, QString(), QString(), false, QDate(2027, 1, 2), false);
        // One tile and one page together show that neither the drawing nor the footer spills over
        // for an ordinary family.
        QCOMPARE(placeDrawing(*small.drawing, pageWidth).tiles(), 1);
        QCOMPARE(pdfPages(sheetPdf(small, QString())), 1);
    }

    void a_long_legend_moves_whole_to_the_next_page() {
        // A drawing 160 mm high fills the page's top; a legend of every sign
        // does not fit under it and goes whole to page 2.
        PrintSheet sheet = makePrintSheet(family().nodes, family().links, QString(), QString(), false,
                                          QDate(2027, 1, 2), false);
        sheet.drawing->height = sheet.drawing->width * 2;  // as tall as the page allows
        const auto& all = genogram::notation::legendOrder();
        // The sheet was made without a legend, so the longest one is built by hand here: one item
        // for each sign in the legend's own order.
        sheet.legend.clear();
        for (const auto& entry : all) {
            PrintSheet::LegendItem item;
            item.icon = genogram::notation::legendIcon(entry, item.width);
            item.label = QString::fromStdString(genogram::notation::legendLabel(entry));
            sheet.legend.push_back(std::move(item));
        }
        // Page 1 holds the drawing and page 2 the legend with the footer; a third page would mean
        // that the legend had been pushed on again.
        QCOMPARE(pdfPages(sheetPdf(sheet, QString())), 2);
    }
};

// The tests use widgets, so this macro has to give them a QApplication, which it does when built
// with Qt Widgets.
QTEST_MAIN(PrintTest)
#include "print_test.moc"
