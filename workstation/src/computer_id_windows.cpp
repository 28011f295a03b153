// The computer ID's sources on Windows: the first physical disk's serial number through WMI,
// and the adapter address through NetBIOS adapter status, read the way the program has always
// read them, so that a machine keeps the ID the dealer's server already knows. `root` is only
// for the Linux sources' tests and is not used here.

#include "durnak/workstation/computer_id.hpp"

#include <winsock2.h>
#include <windows.h>
#include <nb30.h>
#include <wbemidl.h>

#include <cstring>

#include "durnak/workstation/adapter_walk.hpp"
#include "text.hpp"

namespace durnak::workstation {
namespace {

// Releases a COM interface at scope end.
template <class T> struct Released {
    T* p = nullptr;
    ~Released()
    {
        if (p) p->Release();
    }
    T** out() { return &p; }
    T* operator->() const { return p; }
};

// The calling thread's COM layer for the time of one query. A thread that already has an
// apartment of the other kind (a Qt GUI thread is single-threaded) keeps it and uses it.
class ComScope {
public:
    ComScope() : result_(CoInitializeEx(nullptr, COINIT_MULTITHREADED)) {}
    ~ComScope()
    {
        if (SUCCEEDED(result_)) CoUninitialize();
    }
    bool usable() const { return SUCCEEDED(result_) || result_ == RPC_E_CHANGED_MODE; }

private:
    HRESULT result_;
};

std::string utf8(const wchar_t* text, UINT length)
{
    if (!text || length == 0) return {};
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
    std::string result(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
    if (size > 0) WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), result.data(), size, nullptr, nullptr);
    return result;
}

// The query's proxies act as the user: Win32_DiskDrive answers nobody less.
bool impersonate(IUnknown* proxy)
{
    return SUCCEEDED(CoSetProxyBlanket(proxy, RPC_C_AUTHN_WINNT, RPC_C_AUTHZ_NONE, nullptr, RPC_C_AUTHN_LEVEL_CALL,
                                       RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, EOAC_NONE));
}

} // namespace

std::string diskSerial(const std::string&)
{
    ComScope com;
    if (!com.usable()) return {};
    Released<IWbemLocator> locator;
    if (FAILED(CoCreateInstance(CLSID_WbemLocator, nullptr, CLSCTX_INPROC_SERVER, IID_IWbemLocator,
                                reinterpret_cast<void**>(locator.out()))))
        return {};
    BSTR space = SysAllocString(L"\\\\localhost\\root\\CIMV2");
    Released<IWbemServices> services;
    const HRESULT connected = locator->ConnectServer(space, nullptr, nullptr, nullptr, 0, nullptr, nullptr, services.out());
    SysFreeString(space);
    if (FAILED(connected) || !impersonate(services.p)) return {};

    // Four backslashes, a dot and two backslashes: WQL unescapes them to \\.\PHYSICALDRIVE0.
    BSTR language = SysAllocString(L"WQL");
    BSTR query = SysAllocString(LR"(SELECT SerialNumber FROM Win32_DiskDrive WHERE DeviceID="\\\\.\\PHYSICALDRIVE0")");
    Released<IEnumWbemClassObject> rows;
    const HRESULT ran = services->ExecQuery(language, query, WBEM_FLAG_FORWARD_ONLY | WBEM_FLAG_RETURN_IMMEDIATELY,
                                            nullptr, rows.out());
    SysFreeString(query);
    SysFreeString(language);
    if (FAILED(ran) || !impersonate(rows.p)) return {};

    // Each row's serial in upper case; the last one read counts.
    std::string serial;
    for (;;) {
        Released<IWbemClassObject> row;
        ULONG returned = 0;
        if (rows->Next(static_cast<LONG>(WBEM_INFINITE), 1, row.out(), &returned) != WBEM_S_NO_ERROR || returned == 0)
            break;
        VARIANT value;
        VariantInit(&value);
        if (SUCCEEDED(row->Get(L"SerialNumber", 0, &value, nullptr, nullptr)))
            serial = value.vt == VT_BSTR ? upper(utf8(value.bstrVal, SysStringLen(value.bstrVal))) : std::string();
        VariantClear(&value);
    }
    return serial;
}

std::string adapterAddress(const std::string&)
{
    std::array<unsigned char, 4> enumeration{};
    NCB ncb;
    std::memset(&ncb, 0, sizeof ncb);
    ncb.ncb_command = NCBENUM;
    ncb.ncb_buffer = enumeration.data();
    ncb.ncb_length = static_cast<WORD>(enumeration.size());
    Netbios(&ncb);

    return walkAdapters(enumeration, [](unsigned char lana) {
        NCB call;
        std::memset(&call, 0, sizeof call);
        call.ncb_command = NCBRESET;
        call.ncb_lana_num = lana;
        Netbios(&call);

        unsigned char answer[60] = {};
        std::memset(&call, 0, sizeof call);
        call.ncb_command = NCBASTAT;
        call.ncb_lana_num = lana;
        std::memcpy(call.ncb_callname, "*               ", NCBNAMSZ);
        call.ncb_buffer = answer;
        call.ncb_length = sizeof answer;
        AdapterStatus status;
        status.code = Netbios(&call);
        std::memcpy(status.address.data(), answer, status.address.size());
        return status;
    });
}

} // namespace durnak::workstation
