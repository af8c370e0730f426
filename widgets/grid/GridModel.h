#pragma once
// A read-only item model over the rows the data grid shows (GridView): one model row per view entry,
// data rows and group rows alike, one model column per grid column in design order. Texts are made on
// demand; nothing is kept per cell.
#include "gridengine/GridView.h"
#include "widgets/grid/GridLook.h"

#include <QAbstractTableModel>

namespace brindlo::ui {

class GridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit GridModel(grid::GridView& view, QObject* parent = nullptr);

    grid::GridView& view() { return m_view; }
    const grid::GridView& view() const { return m_view; }
    // Runs a change of the view as a model reset.
    template <typename Change> void change(Change&& change) {
        beginResetModel();
        change(m_view);
        endResetModel();
    }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    grid::GridView& m_view;
};

} // namespace brindlo::ui
