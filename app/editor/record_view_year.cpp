// The year the family is shown at: the bar control's range and the line
// over the canvas that says what the view leaves out.
#include "editor/record_view.h"

#include <QAccessible>

#include <algorithm>
#include <optional>
#include <vector>

#include "editor/canvas/canvas.h"
#include "editor/editor_document.h"
#include "editor/panels/year_control.h"
#include "ui/ui.h"

namespace duradozedi {

using editor::EditorDocument;
using editor::GenogramCanvas;

void RecordView::updateYear() {
    if (!document_->loaded()) return;
    // From the first dated birth of the record (not of the year shown) to this year.
    const int current = localToday().year();
    year_->setRange(genogram::notation::earliestBirthYear(document_->document()), current);
    arrangeBar();
    // No date left: today again.
    if (!year_->available() && document_->viewYear()) {
        document_->setViewYear(std::nullopt);
        return;
    }
    year_->setYear(document_->viewYear());
    QString line;
    if (const auto& at = document_->viewYear()) {
        line = tx("dates.familleEn", {{"annee", std::to_string(*at)}});
        const int hidden = document_->hiddenAtYearCount();
        const int undated = document_->undatedShown();
        const int undatedLinks = document_->undatedUnionsShown();
        if (hidden > 0) line += QStringLiteral(" — ") + tx("temps.masquees", {{"n", hidden}});
        if (undated > 0) line += (hidden > 0 ? QStringLiteral(" ") : QStringLiteral(" — ")) + tx("dates.sansDate", {{"n", undated}});
        if (undatedLinks > 0) {
            line += (hidden > 0 || undated > 0 ? QStringLiteral(" ") : QStringLiteral(" — ")) +
                    tx("temps.liensSansDate", {{"n", undatedLinks}});
        }
    }
    const bool changed = yearLine_->text() != line;
    yearLine_->setText(line);
    yearBox_->setAccessibleName(line);
    yearBox_->setVisible(!line.isEmpty());
    placeYearLine();
    if (changed && !line.isEmpty() && QAccessible::isActive()) {
        QAccessibleEvent event(yearBox_, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
    }
}

void RecordView::placeYearLine() {
    if (yearBox_ == nullptr || yearBox_->isHidden()) return;
    // At the top centre, right of the undo buttons, never wider than the canvas allows.
    const int room = std::min(720, std::max(160, region_->width() - 2 * (history_->geometry().right() + 16)));
    // On one line when it fits, else wrapped in the room there is.
    const int padding = 2 * 14 + 2;
    const int text = std::min(room - padding, yearLine_->fontMetrics().horizontalAdvance(yearLine_->text()) + 4);
    yearLine_->setFixedWidth(text);
    yearLine_->setFixedHeight(yearLine_->heightForWidth(text));
    yearBox_->adjustSize();
    yearBox_->move((region_->width() - yearBox_->width()) / 2, 10);
    yearBox_->raise();
}

}  // namespace duradozedi
