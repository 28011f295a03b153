// The computer ID's sources on Linux: sysfs and the udev database, under `root`.

#include "durnak/workstation/computer_id.hpp"
#include "text.hpp"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <vector>

namespace durnak::workstation {
namespace {

namespace fs = std::filesystem;

std::string readFile(const std::string& path, std::size_t limit = 4096)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    std::string data(limit, '\0');
    in.read(data.data(), static_cast<std::streamsize>(limit));
    data.resize(static_cast<std::size_t>(in.gcount()));
    return data;
}

// The folders in `dir` (links to folders too), by name.
std::vector<std::string> sortedEntries(const std::string& dir)
{
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec))
        if (fs::is_directory(e.path(), ec)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string withoutTrailingSlash(std::string root)
{
    while (!root.empty() && root.back() == '/') root.pop_back();
    return root;
}

bool virtualDisk(const std::string& name)
{
    for (const char* prefix : {"loop", "ram", "zram", "dm-", "md", "sr", "fd", "nbd", "nullb"})
        if (name.rfind(prefix, 0) == 0) return true;
    return false;
}

// The serial the udev database keeps for a block device ("E:ID_SERIAL_SHORT=...").
std::string udevSerial(const std::string& root, const std::string& devNumber)
{
    if (devNumber.empty()) return {};
    std::istringstream data(readFile(root + "/run/udev/data/b" + devNumber, 64 * 1024));
    for (std::string line; std::getline(data, line);)
        if (line.rfind("E:ID_SERIAL_SHORT=", 0) == 0) return trimmed(line.substr(18));
    return {};
}

// SCSI VPD page 0x80: four header bytes, the fourth the length, then the serial.
std::string vpdSerial(const std::string& path)
{
    const std::string page = readFile(path, 260);
    if (page.size() < 4) return {};
    const std::size_t length = std::min<std::size_t>(static_cast<unsigned char>(page[3]), page.size() - 4);
    return trimmed(page.substr(4, length));
}

} // namespace

std::string diskSerial(const std::string& root)
{
    const std::string base = withoutTrailingSlash(root);
    const std::string blocks = base + "/sys/block";
    for (const auto& name : sortedEntries(blocks)) {
        const std::string path = blocks + "/" + name;
        if (virtualDisk(name) || !fs::exists(path + "/device")) continue;
        if (trimmed(readFile(path + "/removable")) == "1") continue;
        // Only the first disk counts: falling through to another one would give the same
        // machine a different ID whenever this one's serial is not readable.
        for (const auto& serial : {trimmed(readFile(path + "/device/serial")), trimmed(readFile(path + "/serial")),
                                   udevSerial(base, trimmed(readFile(path + "/dev"))),
                                   vpdSerial(path + "/device/vpd_pg80")})
            if (!serial.empty()) return upper(serial);
        return {};
    }
    return {};
}

std::string adapterAddress(const std::string& root)
{
    const std::string nets = withoutTrailingSlash(root) + "/sys/class/net";
    const auto names = sortedEntries(nets);
    // Adapters with a device behind them first: virtual ones (bridges, veth) may get a new
    // address on every boot, which would change the computer ID.
    std::vector<std::string> order;
    for (const auto& n : names)
        if (fs::exists(nets + "/" + n + "/device")) order.push_back(n);
    for (const auto& n : names)
        if (std::find(order.begin(), order.end(), n) == order.end()) order.push_back(n);
    static const std::regex form("^([0-9A-Fa-f]{2}:){5}[0-9A-Fa-f]{2}$");
    for (const auto& n : order) {
        std::string address = trimmed(readFile(nets + "/" + n + "/address"));
        if (!std::regex_match(address, form)) continue;
        address = upper(address);
        std::replace(address.begin(), address.end(), ':', '-');
        if (address != "00-00-00-00-00-00") return address;
    }
    return {};
}

} // namespace durnak::workstation
