#pragma once
// Where the user is in a data grid, kept across a reload of its table: the focused record, found again
// by the values of its key fields (the transaction's uuid_log); if it is gone, the row now at the same
// place in the view, else the last. Scope fields (the document whose lines a grid shows) must hold the
// same values after the reload for the place to be kept at all; otherwise the grid starts at its first
// row. Without key fields the place is kept by position.
//
// The place is remembered on every change of the focus, while the table still holds the rows shown: by
// the time a reload is asked for, the old rows are gone. The expanded groups are kept by GridView, the
// scroll position by the grid.
#include <QStringList>
#include <string>
#include <vector>

namespace brindlo::grid {

class GridView;

class PlaceKeeper {
public:
    void setKey(const QStringList& keyFields, const QStringList& scopeFields = {});
    const QStringList& keyFields() const { return m_keyFields; }

    // The focus is on that row of the view (-1: none).
    void remember(const GridView& view, int focusedViewRow);

    // After the reload, where the focus goes: on a record (its data row, or its group row of that level
    // when a group row was focused), or on a row of the view by position.
    struct Found {
        int record = -1;     // -1: by position
        int groupLevel = -1; // a group row of this level holding the record; -1: the record's own row
        int viewRow = 0;     // when record is -1 (may be past the end: the last row)
    };
    Found find(const GridView& view) const;

private:
    std::vector<std::string> keysOf(const GridView& view, const QStringList& fields, int record) const;

    QStringList m_keyFields, m_scopeFields;
    bool m_known = false;
    std::vector<std::string> m_key, m_scope;
    int m_record = -1; // where the record was: looked at first, rows often come back in the same order
    int m_groupLevel = -1;
    int m_viewRow = 0;
};

} // namespace brindlo::grid
