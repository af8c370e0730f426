#pragma once
// A read-only table model over one sheet of the compact cell store. No per-cell objects: every
// data() call looks the cell up (two binary searches) and builds its text on demand, so a sheet of a
// million rows costs the model nothing beyond the store itself.
#include "sheetimport/Workbook.h"

#include <QAbstractTableModel>
#include <functional>
#include <memory>

namespace brindlo::ui {

class SheetTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // The text a cell shows. The default shows the cell's value as the import reads it.
    using CellTextFunction = std::function<QString(const sheet::Workbook&, const sheet::Sheet&, const sheet::Cell&)>;

    explicit SheetTableModel(QObject* parent = nullptr);

    // Shows sheet `sheetIndex` of `workbook`; a null workbook shows a blank sheet.
    void setSheet(std::shared_ptr<const sheet::Workbook> workbook, size_t sheetIndex);
    void setCellTextFunction(CellTextFunction function);

    // A blank sheet still shows a grid of this size, as a spreadsheet does.
    static constexpr int kMinimumRows = 100;
    static constexpr int kMinimumColumns = 26;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // "A", "Z", "AA", ... "XFD" for the 0-based column.
    static QString columnLetters(int column);

private:
    std::shared_ptr<const sheet::Workbook> m_workbook;
    const sheet::Sheet* m_sheet = nullptr;
    int m_rows = kMinimumRows;
    int m_columns = kMinimumColumns;
    CellTextFunction m_cellText;
};

} // namespace brindlo::ui
