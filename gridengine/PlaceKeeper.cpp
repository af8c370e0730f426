/*
 * Remembers the focused row of a GridView so that the focus can be found again once the view's
 * table has been reloaded. setKey names the key fields and scope fields. remember stores the
 * focused view row, its record, its group level and the cell keys of those fields. find looks the
 * stored key up in the view's current table and returns the record when the filter lets it
 * through. If the scope changed, it returns nothing. Otherwise it falls back to the remembered
 * view row.
 */
#include "gridengine/PlaceKeeper.h"

#include "gridengine/CellKey.h"
#include "gridengine/GridView.h"

namespace brindlo::grid {

void PlaceKeeper::setKey(const QStringList& keyFields, const QStringList& scopeFields) {
    m_keyFields = keyFields;
    m_scopeFields = scopeFields;
    // Keys taken under other fields could not be compared, so the place is forgotten until the
    // next remember.
    m_known = false;
}

std::vector<std::string> PlaceKeeper::keysOf(const GridView& view, const QStringList& fields,
                                             int record) const {
    std::vector<std::string> keys;
    const pg::ColumnTable* table = view.table();
    for (const QString& field : fields) {
        // A field the table lacks still gives a key (from a null column), so that keys stay
        // aligned with fields by position.
        const int index = table ? table->columnIndex(field) : -1;
        keys.push_back(
            cellKey(index < 0 ? nullptr : &table->column(index), static_cast<std::size_t>(record)));
    }
    return keys;
}

void PlaceKeeper::remember(const GridView& view, int focusedViewRow) {
    // An out-of-range row, -1 included, leaves nothing known: find then returns a default Found.
    m_known = focusedViewRow >= 0 && focusedViewRow < view.size();
    if (!m_known)
        return;
    const auto row = view.row(focusedViewRow);
    m_viewRow = focusedViewRow;
    m_record = row.record;
    // A data row stores -1.
    m_groupLevel = row.isGroup ? row.level : -1;
    m_key = keysOf(view, m_keyFields, m_record);
    m_scope = keysOf(view, m_scopeFields, m_record);
}

PlaceKeeper::Found PlaceKeeper::find(const GridView& view) const {
    if (!m_known)
        return {};
    const pg::ColumnTable* table = view.table();
    const std::size_t rows = table ? table->rowCount() : 0;
    // The scope is compared on row 0 only. An empty table or different scope keys return the
    // default Found, which puts the place back at the top.
    if (!m_scopeFields.isEmpty() && (rows == 0 || keysOf(view, m_scopeFields, 0) != m_scope))
        return {}; // another scope: from the top
    if (!m_keyFields.isEmpty()) {
        std::vector<const pg::Column*> columns;
        for (const QString& field : m_keyFields) {
            const int index = table ? table->columnIndex(field) : -1;
            columns.push_back(index < 0 ? nullptr : &table->column(index));
        }
        std::string cell;
        auto matches = [&](std::size_t record) {
            for (std::size_t f = 0; f < columns.size(); ++f) {
                cellKeyInto(columns[f], record, cell);
                if (cell != m_key[f])
                    return false;
            }
            return true;
        };
        int found = -1;
        // The remembered record is tried first, which is cheap when rows kept their places.
        // Otherwise every row is scanned from 0, and among duplicate keys the lowest record wins.
        if (m_record >= 0 && static_cast<std::size_t>(m_record) < rows &&
            matches(static_cast<std::size_t>(m_record)))
            found = m_record;
        for (std::size_t record = 0; found < 0 && record < rows; ++record)
            if (matches(record))
                found = static_cast<int>(record);
        // A record found but filtered out is not returned; the fallback below is used instead.
        if (found >= 0 && view.dataRowOf(found) >= 0)
            return {found, m_groupLevel, 0};
    }
    // With no key fields, or no visible match, the remembered view index is returned as it was.
    return {-1, -1, m_viewRow};
}

} // namespace brindlo::grid
