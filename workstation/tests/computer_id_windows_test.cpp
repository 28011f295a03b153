// The computer ID on Windows against what the system's own tool reports: `wmic` lists the
// disks with their serial numbers; the first physical disk's one, upper case, is the ID.

#include "durnak/workstation/computer_id.hpp"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <sstream>
#include <string>

namespace durnak::workstation {
namespace {

// wmic writes UTF-16 with a byte-order mark into a pipe, plain text to older consoles.
std::string decoded(const std::string& bytes)
{
    if (bytes.size() < 2 || static_cast<unsigned char>(bytes[0]) != 0xFF || static_cast<unsigned char>(bytes[1]) != 0xFE)
        return bytes;
    std::wstring wide((bytes.size() - 2) / 2, L'\0');
    for (std::size_t i = 0; i < wide.size(); ++i)
        wide[i] = static_cast<wchar_t>(static_cast<unsigned char>(bytes[2 + 2 * i]) |
                                       static_cast<unsigned char>(bytes[3 + 2 * i]) << 8);
    const int size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(), size, nullptr, nullptr);
    return text;
}

// The serial wmic lists for the device whose ID ends with PHYSICALDRIVE0; nullopt-like
// "<none>" when wmic lists no such disk.
std::string wmicFirstDiskSerial()
{
    FILE* out = _popen("wmic diskdrive get DeviceID,SerialNumber", "rb");
    if (!out) return "<wmic not started>";
    std::string bytes;
    char chunk[4096];
    for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, out)) > 0;) bytes.append(chunk, n);
    _pclose(out);
    std::istringstream lines(decoded(bytes));
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string device, serial;
        fields >> device;
        std::getline(fields, serial);
        const auto first = serial.find_first_not_of(" \t\r");
        const auto last = serial.find_last_not_of(" \t\r");
        serial = first == std::string::npos ? std::string() : serial.substr(first, last - first + 1);
        if (device.size() >= 14 && device.compare(device.size() - 14, 14, "PHYSICALDRIVE0") == 0) return serial;
    }
    return "<none>";
}

TEST(ComputerIdWindows, IsTheFirstDiskSerialTheSystemReports)
{
    std::string expected = wmicFirstDiskSerial();
    ASSERT_NE(expected, "<wmic not started>");
    ASSERT_NE(expected, "<none>") << "wmic lists no PHYSICALDRIVE0";
    for (auto& c : expected) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(diskSerial(), expected);
    std::string withoutBlanks = expected;
    std::erase(withoutBlanks, ' ');
    EXPECT_EQ(computerId(), withoutBlanks);
}

// The adapter walk runs against the system's NetBIOS and comes back with an address of the
// right form, or empty where the system has no NetBIOS adapter.
TEST(ComputerIdWindows, AdapterAddressHasTheStoredForm)
{
    const std::string address = adapterAddress();
    if (address.empty()) GTEST_SKIP() << "no NetBIOS adapter on this system";
    ASSERT_EQ(address.size(), 17u) << address;
    for (std::size_t i = 0; i < address.size(); ++i) {
        if (i % 3 == 2) EXPECT_EQ(address[i], '-') << address;
        else EXPECT_TRUE(std::isxdigit(static_cast<unsigned char>(address[i])) && !std::islower(static_cast<unsigned char>(address[i]))) << address;
    }
}

} // namespace
} // namespace durnak::workstation
