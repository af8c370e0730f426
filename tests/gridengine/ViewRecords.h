#pragma once
// The data rows of a view as table rows, in view order with every group expanded: what the tests of
// the grid compare with the rows they expect.
#include "gridengine/GridView.h"

#include <vector>

namespace brindlo::test {

inline std::vector<int> recordsOf(const grid::GridView& view) {
    std::vector<int> out;
    view.forEachRow([&](const grid::ViewRow& r) {
        if (!r.isGroup)
            out.push_back(r.record);
    });
    return out;
}

} // namespace brindlo::test
