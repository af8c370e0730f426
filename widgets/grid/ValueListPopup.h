#pragma once
// The value list of a data grid column, as a spreadsheet's filter button opens it: the column's
// distinct displayed values in the column's order, each with the number of rows that hold it among
// the rows that pass the other columns' conditions, a search box that narrows them, "(All)" and
// "(Blanks)". Ticking or unticking a value filters the grid at once. The list draws only the lines in
// sight, each worked out when drawn, so that a column of a million values opens as quickly as one of
// ten.
#include "gridengine/FilterExpression.h"

#include <QAbstractListModel>
#include <QFrame>
#include <optional>
#include <vector>

class QLineEdit;
class QListView;

namespace brindlo::grid {
class GridView;
} // namespace brindlo::grid

namespace brindlo::ui {

// The lines of the list: "(All)" (the lines the search lets through), then those lines, the blank
// cells' line first.
class ValueListModel : public QAbstractListModel {
public:
    ValueListModel(grid::GridView& view, int gridColumn, QObject* parent);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    void setSearchText(const QString& text);
    void toggle(int row);             // a value's line, or "(All)" (row 0): all the lines in sight
    QString valueText(int row) const; // the value as the cells show it; "(Blanks)" for the blank cells
    std::uint32_t count(int row) const;
    std::size_t valueCount() const { return m_entries.size(); } // with the search aside
    // The choice the ticks make; none when every value is ticked.
    std::optional<grid::ValueChoice> choice() const;

private:
    bool allShownChecked() const;

    grid::GridView& m_view;
    int m_column;
    std::vector<grid::ValueListEntry> m_entries;
    std::vector<std::uint8_t> m_checked; // per entry
    std::vector<std::uint32_t> m_shown;  // the entries the search lets through
    bool m_searching = false;
};

class ValueListPopup : public QFrame {
    Q_OBJECT
public:
    ValueListPopup(QWidget* parent, grid::GridView& view, int gridColumn);

    ValueListModel* model() const { return m_model; }
    QLineEdit* searchBox() const { return m_search; }
    QListView* list() const { return m_list; }

signals:
    void chosen(const std::optional<brindlo::grid::ValueChoice>& choice); // after each tick

private:
    ValueListModel* m_model = nullptr;
    QLineEdit* m_search = nullptr;
    QListView* m_list = nullptr;
};

} // namespace brindlo::ui
