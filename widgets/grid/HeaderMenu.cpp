#include "widgets/grid/HeaderMenu.h"

#include "widgets/grid/DataGrid.h"

namespace brindlo::ui {

HeaderMenu::HeaderMenu(DataGrid* grid, int gridColumn, QWidget* parent) : QMenu(parent) {
    setObjectName(QStringLiteral("headerMenu"));
    const bool onColumn = gridColumn >= 0 && gridColumn < grid->columns().size();
    auto add = [this](const char* name, const QString& text, auto&& slot, bool enabled = true) {
        QAction* action = addAction(text, this, slot);
        action->setObjectName(QString::fromLatin1(name));
        action->setEnabled(enabled);
        return action;
    };
    const QList<SortKey> keys = grid->sortKeys();
    add(
        "sortAscending", tr("Sort Ascending"),
        [grid, gridColumn] { grid->sortBy(gridColumn, Qt::AscendingOrder); }, onColumn);
    add(
        "sortDescending", tr("Sort Descending"),
        [grid, gridColumn] { grid->sortBy(gridColumn, Qt::DescendingOrder); }, onColumn);
    add(
        "clearSorting", tr("Clear Sorting"), [grid] { grid->clearSort(); }, !keys.isEmpty());
    if (grid->isGroupByBoxVisible()) {
        addSeparator();
        add(
            "groupByColumn", tr("Group By This Column"),
            [grid, gridColumn] {
                QList<int> levels = grid->grouping();
                levels.append(gridColumn);
                grid->setGrouping(levels);
            },
            onColumn && !grid->grouping().contains(gridColumn));
    }
    addSeparator();
    QMenu* chooser = addMenu(tr("Columns"));
    chooser->setObjectName(QStringLiteral("columnChooser"));
    const QList<GridColumn> columns = grid->columns();
    int shown = 0;
    for (int c = 0; c < columns.size(); ++c)
        shown += grid->isColumnHidden(c) || grid->grouping().contains(c) ? 0 : 1;
    for (int c = 0; c < columns.size(); ++c) {
        const QString caption = columns[c].caption.isEmpty() ? columns[c].field : columns[c].caption;
        QAction* action = chooser->addAction(caption);
        action->setObjectName(QStringLiteral("column%1").arg(c));
        action->setCheckable(true);
        action->setChecked(!grid->isColumnHidden(c));
        // A grouped column shows in the group-by box; the last column in sight stays.
        const bool grouped = grid->grouping().contains(c);
        action->setEnabled(!grouped && !(shown == 1 && !grid->isColumnHidden(c)));
        connect(action, &QAction::toggled, this, [grid, c](bool on) { grid->setColumnHidden(c, !on); });
    }
    addSeparator();
    add(
        "bestFit", tr("Best Fit"), [grid, gridColumn] { grid->bestFit(gridColumn); }, onColumn);
    add("bestFitAll", tr("Best Fit (All Columns)"), [grid] { grid->bestFitAll(); });
    if (grid->hasFooter()) {
        QAction* footer = add("footer", tr("Footer"), [grid](bool on) { grid->setFooterVisible(on); });
        footer->setCheckable(true);
        footer->setChecked(grid->isFooterVisible());
    }
    if (!grid->previewField().isEmpty()) {
        QAction* preview = addAction(tr("Preview Line"));
        preview->setObjectName(QStringLiteral("preview"));
        preview->setCheckable(true);
        preview->setChecked(grid->isPreviewVisible());
        connect(preview, &QAction::toggled, this, [grid](bool on) { grid->setPreviewVisible(on); });
    }
    addSeparator();
    add("resetLayout", tr("Reset Layout"), [grid] { grid->resetLayout(); });
}

} // namespace brindlo::ui
