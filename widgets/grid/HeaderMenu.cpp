/*
 * Builds the whole menu once, from the State passed in, and keeps none of that state. Each action
 * only emits a signal. Actions that need a column are disabled when gridColumn is not a valid
 * column index. The Columns submenu lists every column in design order as a checkable entry.
 */
#include "widgets/grid/HeaderMenu.h"

namespace brindlo::ui {

HeaderMenu::HeaderMenu(const State& state, int gridColumn, QWidget* parent) : QMenu(parent) {
    setObjectName(QStringLiteral("headerMenu"));
    const QList<grid::GridColumn>& columns = state.columns;
    const bool onColumn = gridColumn >= 0 && gridColumn < columns.size();
    // Connects the functor to the action's triggered signal, names the action, sets whether it is
    // enabled, and returns the action so the caller can make it checkable.
    auto add = [this](const char* name, const QString& text, auto&& slot, bool enabled = true) {
        QAction* action = addAction(text, this, slot);
        action->setObjectName(QString::fromLatin1(name));
        action->setEnabled(enabled);
        return action;
    };
    add(
        "sortAscending", tr("Sort Ascending"),
        [this, gridColumn] { emit sortRequested(gridColumn, Qt::AscendingOrder); }, onColumn);
    add(
        "sortDescending", tr("Sort Descending"),
        [this, gridColumn] { emit sortRequested(gridColumn, Qt::DescendingOrder); }, onColumn);
    add(
        "clearSorting", tr("Clear Sorting"), [this] { emit sortCleared(); }, !state.sortKeys.isEmpty());
    if (state.groupByBoxVisible) {
        addSeparator();
        // The current grouping with this column appended as the innermost level. It is copied into
        // the lambda when the menu is built.
        const QList<int> levels = state.grouping + QList<int>{gridColumn};
        add(
            "groupByColumn", tr("Group By This Column"), [this, levels] { emit groupingRequested(levels); },
            onColumn && !state.grouping.contains(gridColumn));
    }
    addSeparator();
    QMenu* chooser = addMenu(tr("Columns"));
    chooser->setObjectName(QStringLiteral("columnChooser"));
    // QList::value gives false past the end, so a column with no entry in hidden counts as shown.
    const auto hidden = [&](int c) { return state.hidden.value(c); };
    int shown = 0;
    // Counts columns that are neither hidden nor grouped. With three columns, column 0 hidden and
    // column 1 grouped, shown is 1, so column 2's entry is disabled below and the last shown
    // column cannot be hidden.
    for (int c = 0; c < columns.size(); ++c)
        shown += hidden(c) || state.grouping.contains(c) ? 0 : 1;
    for (int c = 0; c < columns.size(); ++c) {
        // A column without a caption is listed under its field name.
        const QString caption = columns[c].caption.isEmpty() ? columns[c].field : columns[c].caption;
        QAction* action = chooser->addAction(caption);
        action->setObjectName(QStringLiteral("column%1").arg(c));
        action->setCheckable(true);
        action->setChecked(!hidden(c));
        const bool grouped = state.grouping.contains(c);
        action->setEnabled(!grouped && !(shown == 1 && !hidden(c)));
        // The state is set before connecting, so building the menu emits nothing.
        connect(action, &QAction::toggled, this, [this, c](bool on) { emit columnShown(c, on); });
    }
    addSeparator();
    add(
        "bestFit", tr("Best Fit"), [this, gridColumn] { emit bestFitRequested(gridColumn); }, onColumn);
    add("bestFitAll", tr("Best Fit (All Columns)"), [this] { emit bestFitRequested(-1); });
    if (state.hasFooter) {
        // The lambda gets triggered's checked flag, which for a checkable action is its new state.
        QAction* footer = add("footer", tr("Footer"), [this](bool on) { emit footerShown(on); });
        footer->setCheckable(true);
        footer->setChecked(state.footerVisible);
    }
    if (state.hasPreview) {
        QAction* preview = addAction(tr("Preview Line"));
        preview->setObjectName(QStringLiteral("preview"));
        preview->setCheckable(true);
        preview->setChecked(state.previewVisible);
        // Connected after setChecked, so the initial state emits nothing.
        connect(preview, &QAction::toggled, this, [this](bool on) { emit previewShown(on); });
    }
    addSeparator();
    add("resetLayout", tr("Reset Layout"), [this] { emit layoutReset(); });
}

} // namespace brindlo::ui
