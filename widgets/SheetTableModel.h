#pragma once
// A read-only table model over one sheet of the compact cell store. No per-cell objects: every
// data() call looks the cell up (two binary searches) and builds its text on demand, so a sheet of a
// million rows costs the model nothing beyond the store itself. A cell shows the text the import reads
// from it, so what the user sees is what would be sent.
#include "platform/RegionalSettings.h"
#include "sheetimport/CellText.h"
#include "sheetimport/Workbook.h"

#include <QAbstractTableModel>
#include <memory>

namespace brindlo::ui {

class SheetTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit SheetTableModel(QObject* parent = nullptr);
    ~SheetTableModel() override;

    // Shows sheet `sheetIndex` of `workbook`; a null workbook shows a blank sheet.
    void setSheet(std::shared_ptr<const sheet::Workbook> workbook, size_t sheetIndex);
    // The regional settings the cell texts follow; the system's by default.
    void setRegionalSettings(const platform::RegionalSettings& settings);

    // A blank sheet still shows a grid of this size, as a spreadsheet does.
    static constexpr int kMinimumRows = 100;
    static constexpr int kMinimumColumns = 26;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    std::shared_ptr<const sheet::Workbook> m_workbook;
    const sheet::Sheet* m_sheet = nullptr;
    int m_rows = kMinimumRows;
    int m_columns = kMinimumColumns;
    platform::RegionalSettings m_settings;
    std::unique_ptr<sheet::CellTextWriter> m_writer;
    mutable std::string m_scratch;
};

} // namespace brindlo::ui
