#include "widgets/grid/LayoutStore.h"

#include "widgets/grid/DataGrid.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QSettings>

namespace brindlo::ui {

namespace {

int columnOfField(const DataGrid& grid, const QString& field) {
    const QList<GridColumn> columns = grid.columns();
    for (int c = 0; c < columns.size(); ++c)
        if (columns[c].field.compare(field, Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

// Saves the layout when the window it watches closes, and when the program ends.
class LayoutKeeper : public QObject {
public:
    LayoutKeeper(DataGrid& grid, QString file, QString key)
        : QObject(&grid), m_grid(&grid), m_file(std::move(file)), m_key(std::move(key)) {
        if (QWidget* window = grid.window(); window && window != &grid)
            window->installEventFilter(this);
        if (QCoreApplication* app = QCoreApplication::instance())
            connect(app, &QCoreApplication::aboutToQuit, this, [this] { save(); });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Close)
            save();
        return QObject::eventFilter(watched, event);
    }

private:
    void save() {
        if (!m_grid)
            return;
        QSettings settings(m_file, QSettings::IniFormat);
        writeGridLayout(settings, m_key, layoutOf(*m_grid));
        settings.sync();
    }

    QPointer<DataGrid> m_grid;
    QString m_file, m_key;
};

} // namespace

GridLayout layoutOf(const DataGrid& grid) {
    GridLayout layout;
    const QList<GridColumn> columns = grid.columns();
    for (int c : grid.visualOrder())
        layout.columns.append({columns[c].field, grid.columnWidth(c), grid.isColumnHidden(c)});
    for (const SortKey& key : grid.sortKeys())
        layout.sort.append({columns[key.gridColumn].field, key.order});
    for (int c : grid.grouping())
        layout.grouping.append(columns[c].field);
    layout.footer = grid.isFooterVisible();
    layout.preview = grid.isPreviewVisible();
    return layout;
}

void applyLayout(DataGrid& grid, const GridLayout& layout) {
    QList<int> order;
    for (const GridLayout::Column& column : layout.columns) {
        const int c = columnOfField(grid, column.field);
        if (c < 0 || order.contains(c))
            continue;
        order.append(c);
        if (column.width >= GridLayout::kMinWidth && column.width <= GridLayout::kMaxWidth)
            grid.setColumnWidth(c, column.width);
        grid.setColumnHidden(c, column.hidden);
    }
    // A layout that would hide every column hides none.
    bool anyShown = false;
    for (int c = 0; c < grid.columns().size(); ++c)
        anyShown = anyShown || !grid.isColumnHidden(c);
    if (!anyShown)
        for (int c = 0; c < grid.columns().size(); ++c)
            grid.setColumnHidden(c, false);
    // The columns the layout does not name keep their order, after those it does.
    for (int c : grid.visualOrder())
        if (!order.contains(c))
            order.append(c);
    grid.setVisualOrder(order);
    QList<SortKey> keys;
    for (const GridLayout::Sort& sort : layout.sort)
        if (const int c = columnOfField(grid, sort.field); c >= 0)
            keys.append({c, sort.order});
    grid.setSortKeys(keys);
    QList<int> levels;
    for (const QString& field : layout.grouping)
        if (const int c = columnOfField(grid, field); c >= 0)
            levels.append(c);
    grid.setGrouping(levels);
    grid.setFooterVisible(layout.footer);
    grid.setPreviewVisible(layout.preview);
}

void keepGridLayout(DataGrid& grid, const QString& settingsFile, const QString& key) {
    {
        QSettings settings(settingsFile, QSettings::IniFormat);
        applyLayout(grid, readGridLayout(settings, key));
    }
    new LayoutKeeper(grid, settingsFile, key);
}

} // namespace brindlo::ui
