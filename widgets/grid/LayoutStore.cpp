#include "widgets/grid/LayoutStore.h"

#include "widgets/grid/DataGrid.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QSettings>

namespace brindlo::ui {

namespace {

constexpr int kMinWidth = 16;
constexpr int kMaxWidth = 4000;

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
        if (column.width >= kMinWidth && column.width <= kMaxWidth)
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

// Stored as lists of entries "field|value|...": one entry per column, sort key or grouping level.
void writeGridLayout(QSettings& settings, const QString& key, const GridLayout& layout) {
    settings.beginGroup(key);
    settings.remove(QString());
    QStringList columns, sort;
    for (const GridLayout::Column& c : layout.columns)
        columns << QStringLiteral("%1|%2|%3").arg(c.field).arg(c.width).arg(c.hidden ? 1 : 0);
    for (const GridLayout::Sort& s : layout.sort)
        sort << QStringLiteral("%1|%2").arg(s.field, s.order == Qt::AscendingOrder ? QStringLiteral("asc")
                                                                                   : QStringLiteral("desc"));
    settings.setValue(QStringLiteral("columns"), columns);
    settings.setValue(QStringLiteral("sort"), sort);
    settings.setValue(QStringLiteral("grouping"), layout.grouping);
    settings.setValue(QStringLiteral("footer"), layout.footer ? 1 : 0);
    settings.setValue(QStringLiteral("preview"), layout.preview ? 1 : 0);
    settings.endGroup();
}

GridLayout readGridLayout(QSettings& settings, const QString& key) {
    GridLayout layout;
    settings.beginGroup(key);
    const auto list = [&settings](const char* name) {
        const QVariant value = settings.value(QString::fromLatin1(name));
        return value.canConvert<QStringList>() ? value.toStringList() : QStringList();
    };
    for (const QString& entry : list("columns")) {
        const QStringList parts = entry.split(u'|');
        bool widthOk = false, hiddenOk = false;
        const int width = parts.value(1).toInt(&widthOk);
        const int hidden = parts.value(2).toInt(&hiddenOk);
        if (parts.size() == 3 && !parts[0].isEmpty() && widthOk && hiddenOk && (hidden == 0 || hidden == 1) &&
            width >= kMinWidth && width <= kMaxWidth)
            layout.columns.append({parts[0], width, hidden == 1});
    }
    for (const QString& entry : list("sort")) {
        const QStringList parts = entry.split(u'|');
        if (parts.size() == 2 && !parts[0].isEmpty() &&
            (parts[1] == QLatin1String("asc") || parts[1] == QLatin1String("desc")))
            layout.sort.append(
                {parts[0], parts[1] == QLatin1String("asc") ? Qt::AscendingOrder : Qt::DescendingOrder});
    }
    for (const QString& field : list("grouping"))
        if (!field.isEmpty() && !field.contains(u'|'))
            layout.grouping.append(field);
    if (const QString footer = settings.value(QStringLiteral("footer")).toString();
        footer == QLatin1String("0") || footer == QLatin1String("1"))
        layout.footer = footer == QLatin1String("1");
    layout.preview = settings.value(QStringLiteral("preview")).toString() == QLatin1String("1");
    settings.endGroup();
    return layout;
}

void keepGridLayout(DataGrid& grid, const QString& settingsFile, const QString& key) {
    {
        QSettings settings(settingsFile, QSettings::IniFormat);
        applyLayout(grid, readGridLayout(settings, key));
    }
    new LayoutKeeper(grid, settingsFile, key);
}

} // namespace brindlo::ui
