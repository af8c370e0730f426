#pragma once
// The workbook of "Export Excel": a snapshot of the transaction grid's view written to an .xlsx file,
// without any widget (the window and the command line both write through it).
#include "platform/RegionalSettings.h"

#include <QDate>
#include <QString>
#include <functional>
#include <stdexcept>

namespace brindlo::ui {
struct ViewSnapshot;
} // namespace brindlo::ui

namespace brindlo::checkout {

// An error of the export whose message (UTF-8) is shown to the user as it is.
class ExportError : public std::runtime_error {
public:
    explicit ExportError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// What the export says when the transaction list holds no record (or is closed).
inline constexpr const char* kNothingToExportMessage = "Nu aveti inregistrari, apasati butonul \"Cauta\"";

// The name the save dialog proposes: "Export_tranzactii_Checkout_<today in the user's short date
// format>.xlsx" in the public application-data folder (asked afresh at every call).
QString proposedExportFileName(const QDate& today, const platform::RegionalSettings& settings);

// How the system writes paths. Windows: "\", "/" and ":" end folder names and every "/" becomes "\";
// elsewhere only "/" does.
enum class PathSyntax { Windows, Posix };
#ifdef _WIN32
inline constexpr PathSyntax kNativePathSyntax = PathSyntax::Windows;
#else
inline constexpr PathSyntax kNativePathSyntax = PathSyntax::Posix;
#endif

// The file the export writes for the name chosen in the save dialog: the file name's extension (from
// its last "." to the end; the dot must come after the last folder separator) replaced by ".xlsx", or
// ".xlsx" appended when the file name has no dot.
QString exportTargetPath(const QString& chosenName, PathSyntax syntax = kNativePathSyntax);

// Writes the grid's view to `path` as a workbook of one sheet: the visible columns in their visual
// order with their captions in row 1 (frozen, with an autofilter) and their widths; then every row of
// the view in order, group rows as "caption : value (count)" with their rows below them as outline
// levels, all expanded. Numbers, dates and date-times are typed cells with the column's display format;
// texts are text, nulls empty cells. When the grid shows its footer, its totals follow the rows after an
// empty row: "Numar tranzactii" and a "Total <currency>" per currency, each captioned in the column
// before the typed number, which stands under the amounts (in the second column when they are hidden).
// A group row of one currency holds its sum under the amounts (and the currency under the currencies);
// a group row of several has its sums after its caption.
//
// The workbook is written beside `path` under a temporary name and renamed over `path` only when it is
// complete: a failed export leaves no file behind and an existing file of that name as it was. Throws
// ExportError naming the file and the system's reason when the file cannot be created or written.
// `onRows`, when set, is told every few thousand rows how many were written, and once more when the
// workbook is complete, before it replaces the target; it may throw to stop the export (nothing of it
// is left then).
// The snapshot's columns, rows and totals are written; the one taking the grid snapshots it first (on
// the GUI thread).
void writeGridWorkbook(const ui::ViewSnapshot& view, const QString& path,
                       const platform::RegionalSettings& settings,
                       const std::function<void(std::size_t rows)>& onRows = {});

} // namespace brindlo::checkout
