#pragma once
// The view of the data grid without any widget: which rows of a pg::ColumnTable pass the filter row,
// in which order, and how they fall into groups. The view is a flat vector of entries (data rows and
// group rows) over the table's rows; the table itself is only read.
//
// Per grid column the view keeps, from the first time it needs them until the table is reloaded, the
// folded display texts (for the filter: without letter case and diacritics) and a rank per row (the
// place of the row's value among the column's distinct values, nulls first) that sorting and grouping
// compare. Text ranks follow the collation of the sort locale (letter case aside); under the C locale
// they follow the code points. A sort on several columns or a grouping is then a few stable counting
// sorts over the ranks, and a keystroke that extends a filter re-tests only the rows that passed before.
// The filter keeps no folded copy of a text column: it folds the texts a few thousand at a time into a
// buffer used again as it tests them (a first keystroke would otherwise fill memory as large as the
// column, and fresh memory is slow to touch).
#include "gridengine/CollationRanks.h"
#include "gridengine/FilterExpression.h"
#include "gridengine/GridTotals.h"
#include "gridengine/GridTypes.h"
#include "gridengine/TextFolding.h"
#include "gridengine/ViewSnapshot.h"
#include "pg/ColumnTable.h"
#include "platform/RegionalSettings.h"

#include <QCollator>
#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace brindlo::grid {

class RankWorker;

class GridView {
public:
    GridView();
    ~GridView();

    // Columns and table; both rebuild the view and drop the cached texts and ranks.
    void setColumns(const QList<GridColumn>& columns);
    const QList<GridColumn>& columns() const { return m_columns; }
    void setTable(const pg::ColumnTable* table);
    const pg::ColumnTable* table() const { return m_table; }
    void setRegionalSettings(const platform::RegionalSettings& settings);
    const platform::RegionalSettings& regionalSettings() const { return m_settings; }
    // The locale whose collation orders text columns; the default locale (QLocale()) at first.
    void setSortLocale(const QLocale& locale);
    QLocale sortLocale() const { return m_collator.locale(); }
    // The table's rows changed: drop the caches, keep filter, sort and grouping, rebuild.
    void reload();

    // Everything the view's rows depend on besides the table: what a prepared reload is built from,
    // and what must still be the same for the view to adopt it. A setting of the view that is not here
    // would let a reload prepared before its change be adopted after it.
    struct Settings {
        QList<GridColumn> columns;
        QLocale sortLocale;
        platform::RegionalSettings regional;
        QStringList filterTexts;                         // per column, as typed
        std::vector<std::optional<ValueChoice>> choices; // per column
        QList<SortKey> sortKeys;
        QList<int> grouping;
        bool expandedByDefault = false;
        std::map<std::vector<std::uint32_t>, std::vector<std::string>> toggled; // the groups opened or closed
        bool totalsOn = false;
        QString amountField, currencyField;
        bool operator==(const Settings&) const = default;
    };
    Settings settings() const;

    // A reload worked out apart from the view, so that a large table can be sorted, filtered and
    // grouped on a worker thread before it is shown. prepareReload (on the view's thread) copies the
    // view's settings(); the copy is then built over the new table with buildOver, on any thread, while
    // nothing else uses the copy or writes the table.
    // Once that table is the one this view reads, adoptReload takes the copy's rows, groups and caches
    // in one step, and hands this view's former ones to the copy (to be freed where it lives). It
    // returns false, changing nothing, when the view's settings() differ from those the copy was made
    // from, or the copy was made over another table: then reload() as usual.
    std::unique_ptr<GridView> prepareReload() const;
    void buildOver(const pg::ColumnTable* table);
    bool adoptReload(GridView& prepared);

    // The ranks of the text columns that are slow to rank (a large table, many distinct texts) built
    // ahead on a worker thread, one column at a time, from what they need taken now: the table's
    // columns, a collator of their own and the ASCII weights. Nothing is started a second time until
    // the caches are dropped, nor under the C locale. `ready` is called on the worker after each column;
    // the view's thread then takes the ranks with adoptBackgroundRanks, which keeps them only while the
    // table and the sort locale are the ones they were built for. A column needed before then is waited
    // for when its build is under way, or built at once and taken off the worker's list.
    // Whatever drops the caches (a reload, another table, columns, locale or regional settings),
    // adoptReload and the destructor stop the worker and wait for it first: the table must not be
    // written in place nor freed before one of these or stopBackgroundRanks has returned.
    void startBackgroundRanks(std::function<void()> ready);
    void adoptBackgroundRanks();
    void stopBackgroundRanks();
    // Whether a column's ranks are still being built in the background or wait to be taken.
    bool backgroundRanksPending() const;
    // Whether the view holds the column's ranks (built here or taken from the background).
    bool hasRanks(int gridColumn) const;

    // The table column that a grid column shows, nullptr when the table has no such field.
    const pg::Column* columnData(int gridColumn) const;
    int columnCount() const { return static_cast<int>(m_columns.size()); }
    QString caption(int gridColumn) const;

    // A column's condition is either an expression typed into its filter cell (see FilterExpression)
    // or a choice from its value list; setting the one drops the other. The conditions of all columns
    // hold together.
    void setFilterText(int gridColumn, const QString& text);
    QString filterText(int gridColumn) const;
    const FilterExpression& filterExpression(int gridColumn) const;
    void setValueChoice(int gridColumn, std::optional<ValueChoice> choice);
    const ValueChoice* valueChoice(int gridColumn) const; // nullptr when none
    bool isFiltered(int gridColumn) const;                // the column holds a condition that takes rows out
    bool hasFilter() const;
    void clearFilters(); // every column's condition, those that cannot be read included

    // The value list of a column: its distinct displayed values in the column's order (the blank
    // cells first, as one entry), each with the number of rows that hold it among the rows that pass
    // the other columns' conditions; values no such row holds are left out. Built on the column's ranks.
    std::vector<ValueListEntry> valueList(int gridColumn);
    // The key by which a value list entry is chosen: the cell's text without letter case for a text
    // column, the displayed text for the others, "" for a blank cell.
    std::string valueKey(int gridColumn, std::uint32_t record) const;
    // Whether the column's value list choice takes the record's value (true when there is no choice).
    bool isChosen(int gridColumn, std::uint32_t record);
    // The entries (indexes into `entries`) whose displayed text contains `text`, letter case and
    // diacritics aside.
    std::vector<std::uint32_t> matchingValues(int gridColumn, const std::vector<ValueListEntry>& entries,
                                              const QString& text) const;
    // The sort, most significant column first; rows that tie on every key keep the table's order.
    // Keys naming no column and later keys of a column already named are left out.
    void setSortKeys(const QList<SortKey>& keys);
    const QList<SortKey>& sortKeys() const { return m_sortKeys; }
    void setSort(int gridColumn, Qt::SortOrder order); // one key; gridColumn -1: table order
    int sortColumn() const { return m_sortKeys.isEmpty() ? -1 : m_sortKeys.front().gridColumn; }
    Qt::SortOrder sortOrder() const {
        return m_sortKeys.isEmpty() ? Qt::AscendingOrder : m_sortKeys.front().order;
    }
    void setGrouping(const QList<int>& gridColumns);
    const QList<int>& grouping() const { return m_grouping; }

    // Collapsing and expanding: every group at once, or the group row at a view index.
    void expandAll();
    void collapseAll();
    void setExpanded(int viewIndex, bool expanded);
    bool isExpanded(int viewIndex) const; // false for data rows

    // The rows the user sees (inside collapsed groups left out).
    int size() const { return static_cast<int>(m_view.size()); }
    ViewRow row(int viewIndex) const;
    bool isGroup(int viewIndex) const { return m_view[static_cast<std::size_t>(viewIndex)] < 0; }
    int record(int viewIndex) const; // data row: table row; group row: its first record
    // The text of a data row's cell; a group row's caption ("caption : value (count)").
    QString cellText(int viewIndex, int gridColumn) const;
    QString groupCaption(int viewIndex) const;
    QString groupCaption(const ViewRow& row) const;

    // Data rows that pass the filter, and the place of a record among them (-1: filtered out).
    int dataRowCount() const { return static_cast<int>(m_rows.size()); }
    int dataRowOf(int record) const;
    int recordAtDataRow(int dataRow) const {
        return static_cast<int>(m_rows[static_cast<std::size_t>(dataRow)]);
    }
    // The view index that shows a record: its data row, or the outermost collapsed group holding it;
    // -1 when the filter hides it.
    int viewIndexOfRecord(int record) const;

    // Every row in view order with every group expanded.
    void forEachRow(const std::function<void(const ViewRow&)>& visit) const;

    // The view as it stands (see ViewSnapshot), with these grid columns in this order and these widths
    // (a column without one: its designed width): every row with every group expanded, or only the
    // rows at these view indexes, in the order given.
    ViewSnapshot snapshot(const QList<int>& gridColumns, const QList<int>& widths) const;
    ViewSnapshot snapshotOf(const QList<int>& viewIndexes, const QList<int>& gridColumns,
                            const QList<int>& widths) const;

    // Totals of the data rows in view and of each group (see GridTotals), kept up to date with every
    // change of the rows once set; an empty amount field counts only.
    void setTotals(const QString& amountField, const QString& currencyField);
    bool hasTotals() const { return m_totalsOn; }
    const GridTotals& totals() const { return m_totals; }
    RowTotals groupTotals(const ViewRow& groupRow) const;
    RowTotals groupTotals(int viewIndex) const;
    // Incremental search: the first data row, in view order with every group expanded, whose cell in
    // the grid column begins with `prefix`, letter case and diacritics aside (as the filter row). The
    // search visits the data rows from `fromDataRow` on (forward) or down from it (backward), then,
    // with `wrap`, the rest from the other end. -1 when none matches. The cells are folded a few
    // thousand at a time into a buffer used again: no copy of the column is kept.
    int findPrefix(int gridColumn, const QString& prefix, int fromDataRow, bool forward, bool wrap);

private:
    struct Group {
        int level;
        int first; // index in m_rows of its first data row
        int count;
    };
    class RowTest;
    struct ColumnCache {
        bool foldedBuilt = false;
        FoldedTexts folded;
        // For a text column: whether folding changes any of its texts (then the filter folds them
        // as it tests them); unknown until the filter first needs it.
        std::optional<bool> textsFold;
        std::vector<std::uint32_t> rank; // empty until built
        std::uint32_t distinct = 0;
        std::string filter; // the folded text of a text condition, empty when none
        QString filterText; // as typed
        FilterExpression expression;
        std::optional<ValueChoice> choice;
        std::vector<std::uint8_t> chosenRank; // per rank: 1 when the choice takes it; empty until built
    };

    std::size_t rowCountOfTable() const;
    const FoldedTexts& folded(int gridColumn);
    RowTest rowTest(int gridColumn); // a test of rows against the column's filter
    const std::vector<std::uint32_t>& ranks(int gridColumn);
    const AsciiWeights& asciiWeights();       // of the sort locale, found once
    bool takeBackgroundRanks(int gridColumn); // true when the column's ranks are now built
    void useSortLocale(const QLocale& locale);
    std::vector<int> fieldsInTable() const; // per grid column its table column, -1 when none
    void resolveColumns();
    void dropCaches();
    void recomputeFilter();
    void parseFilter(int gridColumn);
    bool conditionActive(int gridColumn) const;
    // Per table row 1 when it passes the conditions of every column but `except` (-1: all).
    void computePass(std::vector<std::uint8_t>& pass, int except);
    std::function<bool(std::uint32_t)> conditionTest(int gridColumn);
    const std::vector<std::uint8_t>& chosenRanks(int gridColumn);
    void narrowFilter(int gridColumn);
    void recomputeOrder();
    void rebuildRows(); // m_rows from m_order and m_pass, then the groups and the view
    void rebuildGroups();
    void rebuildView();
    std::vector<std::uint32_t> groupKey(const Group& group) const;
    std::vector<std::string> groupValues(const Group& group) const;
    bool expandedByState(const Group& group) const;
    void findToggledGroupsAgain();
    void updateTotals();
    ViewSnapshot snapshotBase(const QList<int>& gridColumns, const QList<int>& widths) const;
    ViewSnapshot::Group snapshotGroup(std::size_t index) const;

    QList<GridColumn> m_columns;
    Settings m_preparedFrom; // a prepared copy: the settings of the view it was made for
    // The table the view was last built over: its first column and its number of rows.
    const pg::Column* m_firstColumn = nullptr;
    std::size_t m_builtRows = 0;
    std::vector<int> m_fieldOf; // table column of each grid column, -1 when none
    const pg::ColumnTable* m_table = nullptr;
    platform::RegionalSettings m_settings;
    std::vector<ColumnCache> m_cache;

    QCollator m_collator;
    bool m_codePointOrder = false; // the C locale: texts in the order of their code points
    std::optional<AsciiWeights> m_asciiWeights;
    QList<SortKey> m_sortKeys;
    QList<int> m_grouping;
    bool m_expandedByDefault = false;
    // The groups not in the default state: by their key path of ranks, each with the cell keys of its
    // levels' values, by which a reload finds the group again under its new ranks.
    std::map<std::vector<std::uint32_t>, std::vector<std::string>> m_toggled;

    std::vector<std::uint8_t> m_pass;      // per table row: 1 when it passes every filter
    std::vector<std::uint32_t> m_order;    // every table row in view order (sort and grouping)
    std::vector<std::uint32_t> m_scratch;  // the sorts' second buffer, kept to be used again
    std::vector<std::uint32_t> m_rows;     // m_order without the filtered-out rows
    std::vector<std::int32_t> m_dataRowOf; // per table row: its index in m_rows, -1 when filtered out
    std::vector<Group> m_groups;           // in view order (pre-order)
    std::vector<std::int32_t> m_view;      // >= 0: index in m_rows; < 0: group -1 - value

    bool m_totalsOn = false;
    bool m_sameRowsPass = false; // the next rebuildRows changes the order only: the view's totals stay
    GridTotals m_totals;         // of m_rows and m_groups

    bool m_backgroundStarted = false; // since the caches were last dropped
    std::unique_ptr<RankWorker> m_rankWorker;
};

// How many characters at the start of `shown` match `prefix`, letter case and diacritics aside (the
// combining marks after the last one included); 0 when `shown` does not begin with it.
int matchedPrefixLength(const QString& shown, const QString& prefix);

} // namespace brindlo::grid
