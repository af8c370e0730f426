#pragma once
// "Export Excel" of the Checkout transaction window: the questions before the workbook is written (the
// record count, the save dialog, replacing a file), the wait cursor, and the workbook opened with the
// program associated with it afterwards. The workbook itself is TransactionWorkbook's.
#include "checkout/TransactionWorkbook.h"
#include "work/Job.h"

class QWidget;

namespace brindlo::ui {
class DataGrid;
} // namespace brindlo::ui

namespace brindlo::checkout {

// The "Export Excel" command. `recordCount` is the record count of the transaction list (0 while it is
// closed): when it is 0 the command raises "Nu aveti inregistrari, apasati butonul \"Cauta\"" and
// shows no dialog. Otherwise it offers the proposed name in the save dialog (filter "*.xlsx"); on
// cancel nothing happens; else it writes the workbook to exportTargetPath() of the chosen name under
// a wait cursor and opens it through the shell. No message follows success.
void exportTransactionGrid(QWidget* parent, int recordCount, const ui::DataGrid& grid,
                           const platform::RegionalSettings& settings = platform::systemRegionalSettings());

// The same in two parts, for the window that writes on a worker thread. On the GUI thread: the record
// count's check and the save dialog; the target path, empty when the dialog was cancelled. When the
// target is not the name the dialog returned (its extension was replaced) and that file exists, the
// user is asked whether to replace it (Yes / No, No by default); empty on No.
QString chooseExportTarget(QWidget* parent, int recordCount, const platform::RegionalSettings& settings);
// The writing as a command, from a snapshot of the grid taken when the command started (the grid may
// change meanwhile; its table may not): stops on cancel (work::Cancelled) leaving no file and an
// existing one as it was; once written, the workbook is opened through the shell after the command
// ended.
void writeExport(work::Job& job, const ui::ViewSnapshot& view, const QString& target,
                 const platform::RegionalSettings& settings);

} // namespace brindlo::checkout
