#pragma once
// What a spreadsheet control holds: no sheets, or one loaded workbook. The windows' spreadsheet views
// show it; the sheet import loads into it and reads from it. Free of widgets so it can be tested alone.
#include "sheetimport/Workbook.h"

#include <functional>
#include <memory>

namespace brindlo::sheet {

class SpreadsheetContent {
public:
    // Null while the control holds no sheet (it then shows one blank sheet and no data).
    const std::shared_ptr<const Workbook>& workbook() const { return m_workbook; }
    bool isEmpty() const { return !m_workbook; }

    void clear() { setWorkbook(nullptr); }
    void setWorkbook(std::shared_ptr<const Workbook> workbook) {
        m_workbook = std::move(workbook);
        if (m_onChanged)
            m_onChanged();
    }

    // Called after every change; the view that shows this content sets it.
    void setOnChanged(std::function<void()> onChanged) { m_onChanged = std::move(onChanged); }

private:
    std::shared_ptr<const Workbook> m_workbook;
    std::function<void()> m_onChanged;
};

} // namespace brindlo::sheet
