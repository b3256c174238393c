#pragma once
// The open record: the record bar, the canvas with its undo toolbar, linking
// banner and halo, and the side panel beside it. Loads the record through
// the storage thread, then keeps it saved and laid out after every change.
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVariantAnimation>
#include <QDate>
#include <QWidget>

#include <functional>
#include <memory>

class QVBoxLayout;

namespace duradozedi {

class AnalysisPanel;
class StorageService;

namespace editor {
class EditorDocument;
class FileActions;
class GenogramCanvas;
class ImportAction;
class Halo;
class ImageExport;
class LayoutPass;
class PersonCard;
class LinkCard;
class RecordSaver;
class RecordActionsMenu;
class PrintPreview;
class SummarySheet;
class BackupMirror;
class StatusBadge;
class LayersPanel;
class SearchBox;
class HouseholdPanel;
class YearControl;
class ChangesPanel;
}  // namespace editor

class RecordView final : public QWidget {
    Q_OBJECT
public:
    // `onOpenRecord` opens another record in this one's place (the copy of a duplicate).
    RecordView(StorageService& storage, QString recordId, std::function<void()> onBack,
               std::function<void(const QString& message)> onDisplayError, QWidget* parent = nullptr,
               std::function<void(const QString& id)> onOpenRecord = {});
    ~RecordView() override;

    const QString& recordId() const { return id_; }
    bool loaded() const;
    editor::EditorDocument& document() { return *document_; }
    editor::GenogramCanvas* canvas() const { return canvas_; }
    editor::Halo* halo() const { return halo_; }
    editor::RecordSaver* saver() const { return saver_; }
    editor::LayoutPass* layoutPass() const { return layout_; }
    // The record's file actions: export, duplicate, half-sibling connectors.
    editor::FileActions* fileActions() const { return fileActions_; }
    // Where the panels of the next features (status badge, layers, analysis,
    // search, actions menu, help) take their place in the record bar.
    QHBoxLayout* barSlots() const { return barSlots_; }
    // Where the person card, the link card and the household panel open.
    QWidget* sidePanel() const { return sidePanel_; }
    editor::PersonCard* personCard() const { return personCard_; }
    editor::LinkCard* linkCard() const { return linkCard_; }
    // The record bar's "Plus d'actions" menu.
    editor::RecordActionsMenu* actionsMenu() const { return actions_; }
    // Imports a backup file into this record (the actions menu's "Importer un dossier").
    editor::ImportAction* importAction() const { return importAction_; }
    QFrame* linkingBanner() const { return banner_; }
    // "Exporter en image".
    editor::ImageExport* imageExport() const { return imageExport_; }
    // "Événements du dossier" and "Imprimer / PDF" (also Ctrl+P): the sheets
    // over the window, with the record as the canvas shows it.
    void openSummary();
    // The help memo ("?" and F1), with the way to the guide.
    void openHelp();
    QPushButton* helpButton() const { return help_; }
    void openPrintPreview();
    editor::SummarySheet* summarySheet() const;
    editor::PrintPreview* printPreview() const;
    // The record's copy in the automatic backup folder, and the badge that tells its state.
    editor::BackupMirror* backupMirror() const { return mirror_; }
    editor::StatusBadge* statusBadge() const { return badge_; }
    // Writes the backup copy still waiting, now (before a lock).
    void flushBackup();
    // The 300 px column beside the canvas, with the layers (and analysis) panels.
    QWidget* dock() const { return dock_; }
    editor::LayersPanel* layersPanel() const { return layersPanel_; }
    AnalysisPanel* analysisPanel() const { return analysisPanel_; }
    QPushButton* layersToggle() const { return layersToggle_; }
    QPushButton* analysisToggle() const { return analysisToggle_; }
    editor::SearchBox* searchBox() const { return search_; }
    editor::HouseholdPanel* householdPanel() const { return householdPanel_; }
    // The year the family is shown at (the record bar), and the line over
    // the canvas that says what that view leaves out or keeps undated.
    editor::YearControl* yearControl() const { return year_; }
    QLabel* yearLine() const { return yearLine_; }
    // "Depuis la dernière séance": its toggle and the docked panel.
    QPushButton* changesToggle() const { return changesToggle_; }
    editor::ChangesPanel* changesPanel() const { return changesPanel_; }
    // The day this view counts as today when it notes the opening (tests
    // set it; the device's local day otherwise).
    using Today = std::function<QDate()>;
    static void setTodayForTests(Today today);
    // The halo's actions as a menu (a right click or the menu key on a
    // person), while it is open.
    QMenu* personMenu() const { return personMenu_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The menu key on a halo button: the selected person's actions.
    void contextMenuEvent(QContextMenuEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The page is built in this order: the bar, the work area, the overlays
    // over the canvas, the halo, then the bar's controls and their wiring.
    void buildBar(QVBoxLayout* layout);
    void buildWorkArea(QVBoxLayout* layout);
    void buildOverlays();
    void buildBarControls();
    void connectPanels();
    void connectActions();
    // Reads the record on the storage thread; loadFinished() shows it.
    void startLoading();
    // The day counted as today (the tests' seam, else the device's local day).
    static QDate localToday();
    void addCanvasShortcuts();
    void showPersonMenu(const QPoint& at);
    void retranslate();
    void updateBar();
    void updateBadge();
    void updateHistory();
    void updateBanner();
    void placeOverlays();
    void placeBanner();
    void updateSidePanel();
    void updateDock();
    // The analysis read again and its marks handed to the canvas (while open).
    void updateAnalysis();
    // The year control's range (from the first dated birth) and the line over the canvas.
    void updateYear();
    void placeYearLine();
    // The year on the bar's first line when it fits there, else on a second line.
    void arrangeBar();
    // The record compared with the previous opening day's snapshot (while the panel is open).
    void updateChanges();
    int sidePanelWidth() const;
    bool handleEscape();
    void loadFinished();
    void endBusy();

    StorageService& storage_;
    QString id_;
    std::function<void()> onBack_;
    std::function<void(const QString&)> onDisplayError_;
    editor::EditorDocument* document_ = nullptr;
    editor::RecordSaver* saver_ = nullptr;
    editor::LayoutPass* layout_ = nullptr;
    editor::FileActions* fileActions_ = nullptr;
    QPointer<editor::SummarySheet> summary_;
    QPointer<editor::PrintPreview> preview_;
    editor::GenogramCanvas* canvas_ = nullptr;
    editor::Halo* halo_ = nullptr;
    QPointer<QMenu> personMenu_;
    QPushButton* back_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* age_ = nullptr;
    QPushButton* help_ = nullptr;
    QHBoxLayout* barSlots_ = nullptr;
    QLabel* loading_ = nullptr;
    QWidget* work_ = nullptr;
    QWidget* region_ = nullptr;
    QWidget* sidePanel_ = nullptr;
    editor::PersonCard* personCard_ = nullptr;
    editor::LinkCard* linkCard_ = nullptr;
    editor::RecordActionsMenu* actions_ = nullptr;
    editor::BackupMirror* mirror_ = nullptr;
    editor::StatusBadge* badge_ = nullptr;
    bool busy_ = false;  // a reorganisation is being laid out
    editor::ImageExport* imageExport_ = nullptr;
    QPointer<QVariantAnimation> slide_;
    QFrame* history_ = nullptr;
    QToolButton* undo_ = nullptr;
    QToolButton* redo_ = nullptr;
    QFrame* banner_ = nullptr;
    QLabel* bannerText_ = nullptr;
    QPushButton* bannerCancel_ = nullptr;
    editor::ImportAction* importAction_ = nullptr;
    bool bannerFresh_ = false;  // just shown: may still move the drawing out of its way
    QWidget* dock_ = nullptr;
    editor::LayersPanel* layersPanel_ = nullptr;
    AnalysisPanel* analysisPanel_ = nullptr;
    QPushButton* layersToggle_ = nullptr;
    QPushButton* analysisToggle_ = nullptr;
    editor::SearchBox* search_ = nullptr;
    editor::HouseholdPanel* householdPanel_ = nullptr;
    bool syncingToggles_ = false;  // the toggles' pressed state set from the editor
    editor::YearControl* year_ = nullptr;
    QFrame* bar_ = nullptr;
    QHBoxLayout* barRow_ = nullptr;
    QHBoxLayout* timeRow_ = nullptr;
    QLabel* yearLine_ = nullptr;
    QFrame* yearBox_ = nullptr;
    QPushButton* changesToggle_ = nullptr;
    editor::ChangesPanel* changesPanel_ = nullptr;
    // The record as it was when first opened on an earlier day, read at opening.
    struct Previous;
    std::shared_ptr<const Previous> previous_;
    bool previousRead_ = false;
};

}  // namespace duradozedi
