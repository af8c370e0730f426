#include "widgets/SheetTableModel.h"

#include <algorithm>

namespace brindlo::ui {

using sheet::Cell;
using sheet::CellType;

static QString plainValueText(const sheet::Workbook& workbook, const sheet::Sheet&, const Cell& cell)
{
    switch (cell.type) {
    case CellType::Number:
        return QString::number(cell.number, 'g', 15);
    case CellType::String:
    case CellType::Error: {
        const std::string_view text = workbook.string(cell.text);
        return QString::fromUtf8(text.data(), qsizetype(text.size()));
    }
    case CellType::Boolean:
        return cell.boolean ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    case CellType::Empty:
        break;
    }
    return {};
}

SheetTableModel::SheetTableModel(QObject* parent) : QAbstractTableModel(parent), m_cellText(plainValueText) {}

void SheetTableModel::setSheet(std::shared_ptr<const sheet::Workbook> workbook, size_t sheetIndex)
{
    beginResetModel();
    m_workbook = std::move(workbook);
    m_sheet = m_workbook && sheetIndex < m_workbook->sheets.size() ? &m_workbook->sheets[sheetIndex] : nullptr;
    m_rows = kMinimumRows;
    m_columns = kMinimumColumns;
    if (m_sheet) {
        m_rows = std::max<int>(m_rows, int(m_sheet->rowExtent()));
        m_columns = std::max<int>(m_columns, int(m_sheet->columnExtent()));
    }
    endResetModel();
}

void SheetTableModel::setCellTextFunction(CellTextFunction function)
{
    beginResetModel();
    m_cellText = function ? std::move(function) : CellTextFunction(plainValueText);
    endResetModel();
}

int SheetTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int SheetTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_columns;
}

QVariant SheetTableModel::data(const QModelIndex& index, int role) const
{
    if (!m_sheet || !index.isValid())
        return {};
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
        return {};
    }
    return m_cellText(*m_workbook, *m_sheet, *cell);
}

QVariant SheetTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    return orientation == Qt::Horizontal ? QVariant(columnLetters(section)) : QVariant(section + 1);
}

QString SheetTableModel::columnLetters(int column)
{
    QString letters;
    for (int n = column + 1; n > 0; n = (n - 1) / 26)
        letters.prepend(QChar(u'A' + (n - 1) % 26));
    return letters;
}

} // namespace brindlo::ui
