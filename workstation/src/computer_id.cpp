#include "durnak/workstation/computer_id.hpp"

#include <algorithm>

#include "text.hpp"

namespace durnak::workstation {

std::string computerId(const std::string& root)
{
    std::string id = trimmed(diskSerial(root));
    if (id.empty()) id = trimmed(adapterAddress(root));
    id.erase(std::remove(id.begin(), id.end(), ' '), id.end());
    return id;
}

} // namespace durnak::workstation
