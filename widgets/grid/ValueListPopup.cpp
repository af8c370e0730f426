/*
 * Builds the value list of one grid column. ValueListModel takes the column's entries from the
 * GridView once, keeps one tick per entry and a list of the entries the search lets through, and
 * puts "(All)" at row 0. ValueListPopup puts a search box, the list and a count label in a popup
 * frame. Each click or Space toggles a line and emits the resulting choice at once. Ticks belong
 * to entries, so a search hides lines without changing their ticks.
 */
#include "widgets/grid/ValueListPopup.h"

#include "gridengine/DisplayText.h"
#include "gridengine/GridView.h"
#include "widgets/grid/DataGridTexts.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QShortcut>
#include <QVBoxLayout>
#include <numeric>

namespace brindlo::ui {

namespace {
constexpr std::size_t kShownInToolTip = 20;
}

ValueListModel::ValueListModel(grid::GridView& view, int gridColumn, QObject* parent)
    : QAbstractListModel(parent), m_view(view), m_column(gridColumn), m_entries(view.valueList(gridColumn)) {
    // Every entry starts ticked; when the column already has a choice, the ticks come from it.
    m_checked.assign(m_entries.size(), 1);
    if (view.valueChoice(gridColumn))
        for (std::size_t i = 0; i < m_entries.size(); ++i)
            m_checked[i] = view.isChosen(gridColumn, m_entries[i].row);
    m_shown.resize(m_entries.size());
    // With no search, every entry is shown in the entries' order.
    std::iota(m_shown.begin(), m_shown.end(), 0u);
}

int ValueListModel::rowCount(const QModelIndex& parent) const {
    // One line more than the shown entries, because row 0 is "(All)".
    return parent.isValid() ? 0 : static_cast<int>(m_shown.size()) + 1;
}

QString ValueListModel::valueText(int row) const {
    if (row <= 0)
        return DataGridTexts::tr("(All)", "the value list's line that ticks every value");
    // Row r stands for entry m_shown[r - 1]: with m_shown {4, 7}, row 2 is entry 7.
    const std::uint32_t record = m_entries[m_shown[static_cast<std::size_t>(row) - 1]].row;
    const pg::Column* column = m_view.columnData(m_column);
    const QString text = column ? grid::displayText(*column, record, m_view.columns()[m_column].format,
                                                    m_view.regionalSettings())
                                : QString();
    // An empty text, or a column without data, shows as "(Blanks)".
    return text.isEmpty() ? DataGridTexts::tr("(Blanks)", "the value list's line of the empty cells") : text;
}

std::uint32_t ValueListModel::count(int row) const {
    if (row <= 0) {
        // "(All)" counts only the shown entries, so a search lowers its number.
        std::uint32_t all = 0;
        for (const std::uint32_t i : m_shown)
            all += m_entries[i].count;
        return all;
    }
    return m_entries[m_shown[static_cast<std::size_t>(row) - 1]].count;
}

bool ValueListModel::allShownChecked() const {
    return std::all_of(m_shown.begin(), m_shown.end(), [this](std::uint32_t i) { return m_checked[i] != 0; });
}

QVariant ValueListModel::data(const QModelIndex& index, int role) const {
    const int row = index.row();
    if (role == Qt::DisplayRole) {
        if (row == 0)
            return valueText(0);
        return QStringLiteral("%1  (%2)").arg(valueText(row)).arg(count(row));
    }
    if (role == Qt::CheckStateRole) {
        if (row > 0)
            return m_checked[m_shown[static_cast<std::size_t>(row) - 1]] ? Qt::Checked : Qt::Unchecked;
        // Tri-state over the shown lines; an empty search result leaves none unticked, so "(All)"
        // shows Checked.
        if (allShownChecked())
            return Qt::Checked;
        const bool none = std::none_of(m_shown.begin(), m_shown.end(),
                                       [this](std::uint32_t i) { return m_checked[i] != 0; });
        return none ? Qt::Unchecked : Qt::PartiallyChecked;
    }
    // Italic marks "(All)" and any entry whose value key is empty.
    if (role == Qt::FontRole &&
        (row == 0 ||
         m_view.valueKey(m_column, m_entries[m_shown[static_cast<std::size_t>(row) - 1]].row).empty())) {
        QFont italic;
        italic.setItalic(true);
        return italic;
    }
    return {};
}

Qt::ItemFlags ValueListModel::flags(const QModelIndex& index) const {
    // Not user-checkable, so the view never flips a tick itself; every change goes through toggle.
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

void ValueListModel::setSearchText(const QString& text) {
    beginResetModel();
    m_searching = !text.isEmpty();
    if (m_searching) {
        // The result becomes m_shown, so it holds indices into m_entries.
        m_shown = m_view.matchingValues(m_column, m_entries, text);
    } else {
        m_shown.resize(m_entries.size());
        std::iota(m_shown.begin(), m_shown.end(), 0u);
    }
    endResetModel();
}

void ValueListModel::toggle(int row) {
    if (row < 0 || row >= rowCount())
        return;
    if (row == 0) {
        // "(All)" ticks every shown line unless all of them are ticked already, and then it
        // unticks them. Example: shown {0, 2} with ticks 1 and 0 ends with both ticked. Hidden
        // lines keep their ticks.
        const std::uint8_t to = allShownChecked() ? 0 : 1;
        for (const std::uint32_t i : m_shown)
            m_checked[i] = to;
        emit dataChanged(index(0), index(rowCount() - 1), {Qt::CheckStateRole});
        return;
    }
    std::uint8_t& checked = m_checked[m_shown[static_cast<std::size_t>(row) - 1]];
    checked = !checked;
    emit dataChanged(index(row), index(row), {Qt::CheckStateRole});
    // Row 0's state follows the other lines, so it is redrawn too.
    emit dataChanged(index(0), index(0), {Qt::CheckStateRole});
}

std::optional<grid::ValueChoice> ValueListModel::choice() const {
    const auto ticked = static_cast<std::size_t>(std::count(m_checked.begin(), m_checked.end(), 1));
    // The ticks over all entries decide, not only the shown ones; all ticked means no filter.
    if (ticked == m_checked.size())
        return std::nullopt;
    // The shorter list: the values ticked, or all but those left out.
    grid::ValueChoice choice;
    // Example: 10 values with 7 ticked list the 3 unticked and set allBut; 4 ticked list those 4;
    // none ticked gives an empty list without allBut.
    choice.allBut = ticked > m_checked.size() - ticked;
    const pg::Column* column = m_view.columnData(m_column);
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        if ((m_checked[i] != 0) == choice.allBut)
            continue;
        const std::uint32_t record = m_entries[i].row;
        choice.keys.insert(m_view.valueKey(m_column, record));
        // Every key is stored, but only the first kShownInToolTip texts.
        if (static_cast<std::size_t>(choice.shown.size()) < kShownInToolTip) {
            const QString text = column
                                     ? grid::displayText(*column, record, m_view.columns()[m_column].format,
                                                         m_view.regionalSettings())
                                     : QString();
            choice.shown.append(
                text.isEmpty() ? DataGridTexts::tr("(Blanks)", "the value list's line of the empty cells")
                               : text);
        }
    }
    return choice;
}

ValueListPopup::ValueListPopup(QWidget* parent, grid::GridView& view, int gridColumn)
    : QFrame(parent, Qt::Popup) {
    setObjectName(QStringLiteral("valueList"));
    // The popup deletes itself once it is closed.
    setAttribute(Qt::WA_DeleteOnClose);
    setFrameShape(QFrame::StyledPanel);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("valueListSearch"));
    m_search->setPlaceholderText(DataGridTexts::tr("Search"));
    m_search->setClearButtonEnabled(true);
    layout->addWidget(m_search);
    m_model = new ValueListModel(view, gridColumn, this);
    m_list = new QListView(this);
    m_list->setObjectName(QStringLiteral("valueListValues"));
    m_list->setUniformItemSizes(true); // a million lines are not measured one by one
    m_list->setModel(m_model);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    layout->addWidget(m_list, 1);
    auto* info = new QLabel(this);
    info->setText(DataGridTexts::tr("%1 values").arg(m_model->valueCount()));
    layout->addWidget(info);
    const auto pick = [this](const QModelIndex& index) {
        m_model->toggle(index.row());
        // The choice is emitted after every toggle, so the grid filters with each tick.
        emit chosen(m_model->choice());
    };
    connect(m_list, &QListView::clicked, this, pick);
    auto* space = new QShortcut(QKeySequence(Qt::Key_Space), m_list);
    // Space works only while the list has the focus, so in the search box it still types a space.
    space->setContext(Qt::WidgetShortcut);
    connect(space, &QShortcut::activated, this, [this, pick] {
        if (m_list->currentIndex().isValid())
            pick(m_list->currentIndex());
    });
    connect(m_search, &QLineEdit::textChanged, this, [this, info](const QString& text) {
        m_model->setSearchText(text);
        info->setText(
            DataGridTexts::tr("%1 of %2 values").arg(m_model->rowCount() - 1).arg(m_model->valueCount()));
    });
    resize(280, 340);
    // The search box starts with the focus, so typing narrows the list at once.
    m_search->setFocus();
}

} // namespace brindlo::ui
