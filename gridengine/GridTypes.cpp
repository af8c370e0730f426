/*
 * Implements the header-click sort rule and finds a grid column by its field name, as plain
 * functions over the grid's shared types.
 */
#include "gridengine/GridTypes.h"

#include <algorithm>

namespace brindlo::grid {

QList<SortKey> sortKeysAfterClick(QList<SortKey> keys, int gridColumn, Qt::KeyboardModifiers modifiers) {
    const auto turned = [](Qt::SortOrder o) {
        return o == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    };
    const auto at = std::find_if(keys.begin(), keys.end(),
                                 [gridColumn](const SortKey& k) { return k.gridColumn == gridColumn; });
    // Ctrl is checked before Shift, so Ctrl+Shift on a sorted column only removes it, and on an
    // unsorted column it returns the keys unchanged.
    if (modifiers & Qt::ControlModifier) {
        if (at != keys.end())
            keys.erase(at);
        return keys;
    }
    if (modifiers & Qt::ShiftModifier) {
        if (at != keys.end())
            at->order = turned(at->order);
        else
            keys.append({gridColumn, Qt::AscendingOrder});
        return keys;
    }
    // A plain click replaces every key: with [A asc] a click on A gives [A desc], but with [A asc,
    // B asc] it gives [A asc].
    const bool alone = keys.size() == 1 && at != keys.end();
    return {{gridColumn, alone ? turned(at->order) : Qt::AscendingOrder}};
}

int columnOfField(const QList<GridColumn>& columns, const QString& field) {
    for (int c = 0; c < columns.size(); ++c)
        if (columns[c].field.compare(field, Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

} // namespace brindlo::grid
