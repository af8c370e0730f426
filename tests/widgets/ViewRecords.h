#pragma once
// The data rows of a grid's view as table rows, in view order with every group expanded: what the grid
// tests compare with the rows they expect.
#include "widgets/grid/DataGrid.h"
#include "widgets/grid/GridView.h"

#include <vector>

namespace brindlo::test {

inline std::vector<int> recordsOf(const ui::GridView& view) {
    std::vector<int> out;
    view.forEachRow([&](const ui::DataGrid::ViewRow& r) {
        if (!r.isGroup)
            out.push_back(r.record);
    });
    return out;
}

inline std::vector<int> recordsOf(const ui::DataGrid& grid) {
    std::vector<int> out;
    grid.forEachViewRow([&](const ui::DataGrid::ViewRow& r) {
        if (!r.isGroup)
            out.push_back(r.record);
    });
    return out;
}

} // namespace brindlo::test
