#pragma once
// The data rows of a grid as table rows, in view order with every group expanded: what the grid tests
// compare with the rows they expect (of a view without the grid: tests/gridengine/ViewRecords.h).
#include "tests/gridengine/ViewRecords.h"
#include "widgets/grid/DataGrid.h"

#include <vector>

namespace brindlo::test {

inline std::vector<int> recordsOf(const ui::DataGrid& grid) {
    std::vector<int> out;
    grid.forEachViewRow([&](const ui::DataGrid::ViewRow& r) {
        if (!r.isGroup)
            out.push_back(r.record);
    });
    return out;
}

} // namespace brindlo::test
