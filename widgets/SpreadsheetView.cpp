/*
 * Stacks a table view over a tab bar of sheets, both driven by the owned SpreadsheetContent. Each
 * change of the content rebuilds the tabs and shows the workbook's active sheet. Picking a tab
 * shows that sheet through SheetTableModel::setSheet. The destructor clears the content's change
 * callback so that a later change does not call into a destroyed view.
 */
#include "widgets/SpreadsheetView.h"

#include "widgets/SheetTableModel.h"

#include <QHeaderView>
#include <QTabBar>
#include <QTableView>
#include <QVBoxLayout>

namespace brindlo::ui {

SpreadsheetView::SpreadsheetView(QWidget* parent) : QWidget(parent) {
    m_model = new SheetTableModel(this);
    m_table = new QTableView(this);
    m_table->setObjectName(QStringLiteral("sheetTable"));
    m_table->setModel(m_model);
    // Read-only: no edit trigger opens an editor.
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionMode(QAbstractItemView::ContiguousSelection);
    m_table->setWordWrap(false);
    // Fixed section sizes keep a million-row sheet as fast as a small one.
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_table->verticalHeader()->setDefaultSectionSize(20);
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    // Columns are 72 pixels wide by default and can still be resized by hand.
    m_table->horizontalHeader()->setDefaultSectionSize(72);

    m_tabs = new QTabBar(this);
    m_tabs->setObjectName(QStringLiteral("sheetTabs"));
    m_tabs->setShape(QTabBar::RoundedSouth);
    m_tabs->setDrawBase(false);
    m_tabs->setExpanding(false);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_table, 1);
    // The tabs keep their natural width at the left, under the table, which takes all the stretch.
    layout->addWidget(m_tabs, 0, Qt::AlignLeft);

    connect(m_tabs, &QTabBar::currentChanged, this, &SpreadsheetView::showSheet);
    m_content.setOnChanged([this] { contentChanged(); });
    // Builds the tabs for whatever the content holds at construction.
    contentChanged();
}

SpreadsheetView::~SpreadsheetView() {
    m_content.setOnChanged({});
}

int SpreadsheetView::shownSheet() const {
    return m_tabs->currentIndex();
}

void SpreadsheetView::contentChanged() {
    const auto& workbook = m_content.workbook();
    // Blocked so that removing and adding tabs does not call showSheet for each passing index; the
    // shown sheet is set once, at the end.
    const QSignalBlocker blocker(m_tabs);
    while (m_tabs->count() > 0)
        m_tabs->removeTab(0);
    if (!workbook || workbook->sheets.empty()) {
        // An empty content still shows one tab and the blank grid.
        m_tabs->addTab(QStringLiteral("Sheet1"));
        m_model->setSheet(nullptr, 0);
        return;
    }
    for (const sheet::Sheet& s : workbook->sheets)
        m_tabs->addTab(QString::fromStdString(s.name));
    m_tabs->setCurrentIndex(int(workbook->activeSheet));
    // Called directly because the blocker has kept currentChanged silent.
    showSheet(int(workbook->activeSheet));
}

void SpreadsheetView::showSheet(int index) {
    // currentIndex is -1 when the bar has no tabs.
    if (index < 0)
        return;
    m_model->setSheet(m_content.workbook(), size_t(index));
    m_table->scrollToTop();
}

} // namespace brindlo::ui
