#include "durnak/grid/widths.hpp"

#include <algorithm>

namespace durnak::grid {

int widthUnit(int gridWidth, const std::vector<int>& weights)
{
    long long sum = 0;
    for (int weight : weights)
        sum += std::max(weight, 0);
    const int room = gridWidth - kWidthAllowance;
    if (sum <= 0 || room <= 0)
        return 0;
    return static_cast<int>(room / sum);
}

std::vector<int> KolonGenislikleri(int gridWidth, const std::vector<int>& weights)
{
    const int unit = widthUnit(gridWidth, weights);
    std::vector<int> widths;
    widths.reserve(weights.size());
    for (int weight : weights)
        widths.push_back(std::max(weight, 0) * unit);
    return widths;
}

std::vector<int> KolonGenislikleri(int gridWidth, const std::vector<int>& weights, const std::vector<int>& leastWidths)
{
    const std::size_t n = weights.size();
    auto least = [&](std::size_t i) { return i < leastWidths.size() ? std::max(leastWidths[i], 0) : 0; };
    std::vector<bool> atLeast(n, false);
    std::vector<int> widths(n, 0);
    // Each round pins the columns whose share is below their content; the others share the rest.
    for (bool changed = true; changed;) {
        changed = false;
        long long pinned = 0;
        std::vector<int> free;
        for (std::size_t i = 0; i < n; ++i) {
            if (atLeast[i]) pinned += least(i);
            free.push_back(atLeast[i] ? 0 : weights[i]);
        }
        const long long room = std::max<long long>(0, gridWidth - pinned);
        const int unit = widthUnit(static_cast<int>(room), free);
        for (std::size_t i = 0; i < n; ++i) {
            if (atLeast[i]) {
                widths[i] = least(i);
                continue;
            }
            widths[i] = std::max(weights[i], 0) * unit;
            if (widths[i] < least(i)) {
                atLeast[i] = true;
                changed = true;
            }
        }
    }
    return widths;
}

} // namespace durnak::grid
