#pragma once
// What every fuzz target does with its workbook bytes.
#include <string_view>

namespace brindlo::sheet::fuzz {

// Reads `bytes` as a workbook; when it reads, checks the cell store's invariants, builds every
// cell's text and (for sheets of modest size) the JSON row array. Traps on a broken invariant.
void readAndWalk(std::string_view bytes);

} // namespace brindlo::sheet::fuzz
