#pragma once
// The read-only spreadsheet control of the import windows: the cells of one sheet with column letters
// and row numbers, and the workbook's sheet tabs underneath, the active sheet selected when a workbook
// is loaded. It shows whatever its SpreadsheetContent holds and follows every change of it.
#include "sheetimport/SpreadsheetContent.h"

#include <QWidget>

class QTabBar;
class QTableView;

namespace brindlo::ui {

class SheetTableModel;

class SpreadsheetView : public QWidget {
    Q_OBJECT
public:
    explicit SpreadsheetView(QWidget* parent = nullptr);
    ~SpreadsheetView() override;

    sheet::SpreadsheetContent& content() { return m_content; }
    const sheet::SpreadsheetContent& content() const { return m_content; }

    // The sheet shown; the user may look at other sheets without changing the workbook's active one.
    int shownSheet() const;
    QTableView* table() const { return m_table; }
    QTabBar* tabs() const { return m_tabs; }
    SheetTableModel* model() const { return m_model; }

private:
    void contentChanged();
    void showSheet(int index);

    sheet::SpreadsheetContent m_content;
    QTableView* m_table = nullptr;
    QTabBar* m_tabs = nullptr;
    SheetTableModel* m_model = nullptr;
};

} // namespace brindlo::ui
