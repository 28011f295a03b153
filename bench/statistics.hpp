#pragma once

// Small statistics the benchmarks report.

#include <algorithm>
#include <cstddef>
#include <vector>

namespace durnak::bench {

// The middle value (the upper one of an even count); 0 for no values.
inline double median(std::vector<double> values)
{
    if (values.empty()) return 0;
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

} // namespace durnak::bench
