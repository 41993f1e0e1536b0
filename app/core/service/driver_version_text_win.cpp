// The driver walk over SetupAPI and the configuration manager.

#include <windows.h>
// clang-format off
#include <setupapi.h>
#include <cfgmgr32.h>
// clang-format on

#include <cstring>

#include "driver_version_text.h"
#include "product_ids.h"

namespace service {
namespace {

// Room for the hardware-id multi-string, in bytes.
constexpr DWORD kPropertyBytes = 1024;
constexpr ULONG kInstanceIdChars = 200;

// Wraps one SetupAPI device set; Device(n) stores device n in info_, and every other method
// ignores its argument and uses that stored device, so Device must be called first. The set is not
// owned here and is destroyed by its creator.
class SetupDriverList : public DriverDeviceList {
  public:
    explicit SetupDriverList(HDEVINFO set) : set_(set) {}

    bool Device(int n) override {
        info_ = {};
        info_.cbSize = sizeof info_;
        // The index goes through DWORD; a false result ends DriverTextFromList's loop.
        return SetupDiEnumDeviceInfo(set_, static_cast<DWORD>(n), &info_) != FALSE;
    }
    bool InstanceId(int, std::string* id) override {
        SP_DEVINFO_LIST_DETAIL_DATA_A detail = {};
        detail.cbSize = sizeof detail;
        if (!SetupDiGetDeviceInfoListDetailA(set_, &detail)) return false;
        // One extra zeroed character keeps the id terminated when the call fills the whole buffer.
        char text[kInstanceIdChars + 1] = {};
        // The configuration-manager call takes the device set's machine handle from the list
        // detail.
        if (CM_Get_Device_ID_ExA(info_.DevInst, text, kInstanceIdChars, 0,
                                 detail.RemoteMachineHandle) != CR_SUCCESS) {
            return false;
        }
        *id = text;
        return true;
    }
    std::string HardwareId(int) override {
        // Two zero bytes past the size given to the call keep the string terminated even when the
        // property fills it.
        char text[kPropertyBytes + 2] = {};
        if (!SetupDiGetDeviceRegistryPropertyA(set_, &info_, SPDRP_HARDWAREID, nullptr,
                                               reinterpret_cast<BYTE*>(text), kPropertyBytes,
                                               nullptr)) {
            return std::string();
        }
        return text;  // the first of the multi-string's ids
    }
    void SelectInstalledDriver(int) override {
        SP_DEVINSTALL_PARAMS_A params = {};
        params.cbSize = sizeof params;
        if (SetupDiGetDeviceInstallParamsA(set_, &info_, &params)) {
            // With this flag the compatible-driver list built next holds only the installed
            // driver, so index 0 below is that driver.
            params.FlagsEx |= DI_FLAGSEX_INSTALLEDDRIVER;
            SetupDiSetDeviceInstallParamsA(set_, &info_, &params);
        }
        SetupDiBuildDriverInfoList(set_, &info_, SPDIT_COMPATDRIVER);
    }
    bool FirstDriver(int, DriverInfo* out) override {
        SP_DRVINFO_DATA_A driver = {};
        driver.cbSize = sizeof driver;
        if (!SetupDiEnumDriverInfoA(set_, &info_, SPDIT_COMPATDRIVER, 0, &driver)) return false;
        SYSTEMTIME date = {};
        // The driver date is a FILETIME; only its day, month and year are kept.
        if (!FileTimeToSystemTime(&driver.DriverDate, &date)) return false;
        out->day = date.wDay;
        out->month = date.wMonth;
        out->year = date.wYear;
        out->version = static_cast<uint64_t>(driver.DriverVersion);
        return true;
    }

  private:
    HDEVINFO set_;
    SP_DEVINFO_DATA info_ = {};
};

}  // namespace

std::string GetDriverVersionText() {
    const product::InterfaceGuid& g = product::kDriverInterfaceGuid;
    // The product's interface GUID is copied field by field into the Windows GUID type.
    GUID guid;
    guid.Data1 = g.data1;
    guid.Data2 = g.data2;
    guid.Data3 = g.data3;
    std::memcpy(guid.Data4, g.data4, sizeof guid.Data4);
    HDEVINFO set =
        SetupDiGetClassDevsA(&guid, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
    if (set == INVALID_HANDLE_VALUE) {
        // An unavailable set goes through the null path, which prints the error line and gives
        // "n.a.".
        return DriverTextFromList(nullptr, product::kVendorId, product::kProductId);
    }
    SetupDriverList list(set);
    const std::string text = DriverTextFromList(&list, product::kVendorId, product::kProductId);
    // The text is built before the set is freed, because the list still uses the set until then.
    SetupDiDestroyDeviceInfoList(set);
    return text;
}

}  // namespace service
