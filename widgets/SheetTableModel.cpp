/*
 * Serves one sheet of a shared workbook to a read-only table view. setSheet resets the model,
 * keeps the workbook alive through its shared_ptr and builds a CellTextWriter for the sheet and
 * the current regional settings. data looks each cell up and asks the writer for its text, using a
 * reused scratch string. setRegionalSettings rebuilds through setSheet and keeps the same sheet.
 */
#include "widgets/SheetTableModel.h"

#include <algorithm>

namespace brindlo::ui {

using sheet::Cell;
using sheet::CellType;

SheetTableModel::SheetTableModel(QObject* parent)
    : QAbstractTableModel(parent), m_settings(platform::systemRegionalSettings()) {}

SheetTableModel::~SheetTableModel() = default;

void SheetTableModel::setSheet(std::shared_ptr<const sheet::Workbook> workbook, size_t sheetIndex) {
    beginResetModel();
    m_workbook = std::move(workbook);
    // An out-of-range index, like a null workbook, leaves m_sheet null and shows the blank minimum
    // grid.
    m_sheet =
        m_workbook && sheetIndex < m_workbook->sheets.size() ? &m_workbook->sheets[sheetIndex] : nullptr;
    m_rows = kMinimumRows;
    m_columns = kMinimumColumns;
    m_writer.reset();
    if (m_sheet) {
        m_writer = std::make_unique<sheet::CellTextWriter>(*m_workbook, *m_sheet, m_settings);
        // The grid never shrinks below the minimum: a sheet extending to 5 rows and 40 columns
        // shows 100 rows and 40 columns.
        m_rows = std::max<int>(m_rows, int(m_sheet->rowExtent()));
        m_columns = std::max<int>(m_columns, int(m_sheet->columnExtent()));
    }
    endResetModel();
}

void SheetTableModel::setRegionalSettings(const platform::RegionalSettings& settings) {
    m_settings = settings;
    // The sheet's index is recovered from its address in the sheets vector. With no sheet shown, 0
    // is passed, which with a null workbook gives the blank grid again.
    setSheet(m_workbook, m_sheet ? size_t(m_sheet - m_workbook->sheets.data()) : 0);
}

int SheetTableModel::rowCount(const QModelIndex& parent) const {
    // A flat table: a valid parent has no children.
    return parent.isValid() ? 0 : m_rows;
}

int SheetTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_columns;
}

QVariant SheetTableModel::data(const QModelIndex& index, int role) const {
    if (!m_sheet || !index.isValid())
        return {};
    // Only these three roles are served; any other role gets an empty QVariant.
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole && role != Qt::TextAlignmentRole)
        return {};
    const Cell* cell = m_sheet->findCell(uint32_t(index.row()), uint32_t(index.column()));
    if (!cell)
        return {};
    if (role == Qt::TextAlignmentRole) {
        // Numbers to the right, logical and error values centred, texts to the left: as a spreadsheet.
        if (cell->type == CellType::Number)
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        if (cell->type == CellType::Boolean || cell->type == CellType::Error)
            return QVariant::fromValue(Qt::AlignHCenter | Qt::AlignVCenter);
        // Text cells return no alignment, so the view's default applies.
        return {};
    }
    // The returned view may point into m_scratch, so it is copied into a QString before another
    // data() call can reuse the buffer.
    const std::string_view text = m_writer->text(cell, uint32_t(index.row()), m_scratch);
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

QVariant SheetTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole)
        return {};
    // Columns get spreadsheet letters from columnLetters. Rows are numbered from 1, so model row 0
    // shows 1.
    return orientation == Qt::Horizontal
               ? QVariant(QString::fromStdString(sheet::columnLetters(uint32_t(section))))
               : QVariant(section + 1);
}

} // namespace brindlo::ui
