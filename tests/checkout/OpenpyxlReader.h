#pragma once
// A workbook as an independent reader, openpyxl (Debian's python3-openpyxl), sees it.
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace brindlo::test {

// The sheet as openpyxl (Debian's python3-openpyxl) reads it: the frozen cell, the autofilter, where
// outline summaries go, the column widths in pixels, then per row its outline level and its cells as
// "type:value|number format". Empty when openpyxl is not installed.
inline QStringList readWithOpenpyxl(const QString& file) {
    // Debian's interpreter, which python3-openpyxl installs into (an interpreter of the user's own may
    // come first on PATH).
    const QString interpreter = QFile::exists(QStringLiteral("/usr/bin/python3"))
                                    ? QStringLiteral("/usr/bin/python3")
                                    : QStringLiteral("python3");
    QProcess probe;
    probe.start(interpreter, {QStringLiteral("-c"), QStringLiteral("import openpyxl")});
    if (!probe.waitForFinished() || probe.exitCode() != 0)
        return {};
    const QString script = QStringLiteral(R"(
import sys, openpyxl
from openpyxl.utils import get_column_letter
ws = openpyxl.load_workbook(sys.argv[1]).active
print("freeze", ws.freeze_panes)
print("filter", ws.auto_filter.ref)
print("summary below", ws.sheet_properties.outlinePr.summaryBelow)
print("widths", *[round(ws.column_dimensions[get_column_letter(c)].width * 7) for c in range(1, ws.max_column + 1)])
for row in ws.iter_rows():
    cells = ["" if c.value is None else "%s:%s|%s" % (type(c.value).__name__, c.value, c.number_format) for c in row]
    while cells and not cells[-1]:
        cells.pop()
    print(ws.row_dimensions[row[0].row].outline_level, *cells, sep="\t")
)");
    QProcess python;
    python.start(interpreter, {QStringLiteral("-c"), script, file});
    if (!python.waitForFinished(60'000) || python.exitCode() != 0)
        return {QStringLiteral("openpyxl failed: ") + QString::fromUtf8(python.readAllStandardError())};
    return QString::fromUtf8(python.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

} // namespace brindlo::test
