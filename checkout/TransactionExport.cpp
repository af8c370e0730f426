/*
 * Implements the Excel export of the transaction grid in two parts. chooseExportTarget asks the
 * questions on the GUI thread and yields a target path, or an empty string on cancel. writeExport
 * writes a grid snapshot through writeGridWorkbook as a job and opens the file afterwards.
 * exportTransactionGrid chains both on the calling thread.
 */
#include "checkout/TransactionExport.h"

#include "gridengine/ViewSnapshot.h"
#include "platform/ShellOpen.h"
#include "widgets/Dialogs.h"
#include "widgets/WaitCursor.h"
#include "widgets/grid/DataGrid.h"

#include <QDir>
#include <QFileInfo>
#include <QObject>

namespace brindlo::checkout {

using grid::ViewSnapshot;
using ui::DataGrid;

QString chooseExportTarget(QWidget* parent, int recordCount, const platform::RegionalSettings& settings) {
    if (recordCount == 0)
        throw ExportError(QString::fromUtf8(kNothingToExportMessage));
    const QString chosen = ui::chooseSaveFileName(parent, QStringLiteral("*.xlsx"),
                                                  proposedExportFileName(QDate::currentDate(), settings));
    if (chosen.isEmpty())
        return {};
    const QString target = exportTargetPath(chosen);
    // The dialog's own name is written as the user confirmed it; a different file (the extension was
    // replaced: "raport.csv" is written as "raport.xlsx") is not replaced without a question.
    const Qt::CaseSensitivity names =
        kNativePathSyntax == PathSyntax::Windows ? Qt::CaseInsensitive : Qt::CaseSensitive;
    if (QDir::fromNativeSeparators(target).compare(QDir::fromNativeSeparators(chosen), names) != 0 &&
        QFileInfo::exists(target) &&
        !ui::askYesNo(
            parent,
            QObject::tr("The file %1 exists already. Replace it?").arg(QDir::toNativeSeparators(target))))
        return {};
    return target;
}

void writeExport(work::Job& job, const ViewSnapshot& view, const QString& target,
                 const platform::RegionalSettings& settings) {
    job.stage(QObject::tr("Writing the Excel file"));
    // The callback reports the rows written and calls job.check(), which lets a cancel interrupt
    // the writing while the rows are being written.
    writeGridWorkbook(view, target, settings, [&](std::size_t rows) {
        job.amount(QObject::tr("%1 rows written").arg(work::groupedCount(rows)));
        job.check();
    });
    job.afterSuccess([target] { platform::shellOpen(target); });
}

void exportTransactionGrid(QWidget* parent, int recordCount, const DataGrid& grid,
                           const platform::RegionalSettings& settings) {
    const QString target = chooseExportTarget(parent, recordCount, settings);
    if (target.isEmpty())
        return;
    ui::WaitCursor wait;
    // The snapshot is taken after the dialog, so the rows written are those in view when the user
    // confirmed.
    const ViewSnapshot view = grid.snapshot();
    work::runHere([&](work::Job& job) { writeExport(job, view, target, settings); });
}

} // namespace brindlo::checkout
