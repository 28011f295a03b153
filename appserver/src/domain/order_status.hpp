#pragma once

#include <cstdint>

namespace durnak::server::domain {

// The stored order state (orders.status) as users read it; empty for a number that is none.
inline const char* orderStatusName(std::int64_t status)
{
    switch (status) {
    case 0: return "Alındı";
    case 1: return "Onaylandı";
    case 2: return "Parçalı Hazırlandı";
    case 3: return "Sevk Edildi";
    case 4: return "Hazırlandı";
    case 5: return "Görüldü";
    default: return "";
    }
}

} // namespace durnak::server::domain
