/*
 * Scripts the library calls behind the device text. Each getter first writes its scripted value
 * from a public field into the caller's buffer or pointer, then returns its own result code, so a
 * test can fail one call while its output is still filled. Strings are copied with strncpy at
 * widths 24 (model) and 8 (others); values of full width arrive unterminated.
 */
#pragma once
// A scripted library for the device text: answers and results per call.

#include <cstring>
#include <string>

#include "device_text.h"
#include "ts770lib.h"

struct FakeDeviceSource : DeviceInfoSource {
    int index = 0;
    int hardwareInfoResult = TS770_ERROR_NONE;
    int serialResult = TS770_ERROR_NONE;
    int featuresResult = TS770_ERROR_NONE;
    int channelsResult = TS770_ERROR_NONE;
    int moduleResult = TS770_ERROR_NONE;
    // Full-width fields, as the library may leave them unterminated.
    std::string model = "Tessarin 770";
    std::string partno = "930770";
    std::string version = "2.0";
    std::string serial = "1000001";
    int features = 0x0000000B;
    int channels = 2;
    // These feed the module line: 1001 prints as "1001", and 0x01020204 as "0102  0204".
    int modelCode = 1001;
    int versionCode = 0x01020204;
    std::string firmware = "FW 0.30 - GW 2.4";
    std::string driver = "n.a.";

    int DeviceIndex() override { return index; }
    int GetHardwareInfo(char* m, char* p, char* v) override {
        std::strncpy(m, model.c_str(), 24);
        std::strncpy(p, partno.c_str(), 8);
        std::strncpy(v, version.c_str(), 8);
        return hardwareInfoResult;
    }
    int GetSerialNumber(char* s) override {
        std::strncpy(s, serial.c_str(), 8);
        return serialResult;
    }
    int GetFeatures(int* f) override {
        *f = features;
        return featuresResult;
    }
    int GetNumOfInputChannels(int* n) override {
        *n = channels;
        return channelsResult;
    }
    int GetModuleInfo(int* m, int* v) override {
        *m = modelCode;
        *v = versionCode;
        return moduleResult;
    }
    std::string FirmwareText() override { return firmware; }
    std::string DriverText() override { return driver; }
};
