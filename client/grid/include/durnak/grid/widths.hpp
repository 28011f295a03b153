#pragma once

#include <vector>

namespace durnak::grid {

class GridModel;

// The weighted width rule: unit U = trunc((gridWidth - 30) / sum of weights); each column
// gets weight * U. A grid narrower than the allowance, a zero sum or negative weights give
// width 0 instead of negative widths or a division by zero.
inline constexpr int kWidthAllowance = 30;
int widthUnit(int gridWidth, const std::vector<int>& weights);
std::vector<int> KolonGenislikleri(int gridWidth, const std::vector<int>& weights);
// The same rule with a least width per column (the content of numbers and codes, which are
// never cut): a column whose share falls below its least width gets that width, and what is
// left is shared by weight among the others. When the least widths alone exceed the grid, the
// sum is wider than the grid and the grid scrolls sideways.
std::vector<int> KolonGenislikleri(int gridWidth, const std::vector<int>& weights, const std::vector<int>& leastWidths);

} // namespace durnak::grid
