#pragma once
// A complete, healthy Tessarin 770 on top of the instrument core: its USB identity
// (product_ids.h), the flash with every record and its CRC, the flash controller, the
// gateware word, register 0x78, the ready bit and the initialisation command.
//
//   sim::Instrument inst;
//   sim::Tessarin770 device(inst);        // ready to open and initialise
//   device.SetFirmwareVersion(0, 29);     // knobs...
//   device.Content().gatewareMinor = 5; device.RewriteFlash();
//   device.Flash().Memory().RecordBytes(0, 1)[4] ^= 1;   // break a record
//
// The controllers live as long as the instrument (its handlers hold them); this object
// is only the handle tests turn the knobs with.

#include <cstdint>
#include <memory>
#include <string>

#include "flash_content.h"
#include "flash_controller.h"
#include "instrument.h"
#include "module_controller.h"

namespace sim {

struct Tessarin770Options {
    unsigned serialNumber = 1000001;  // printed as product::kSerialFormat
    uint16_t bcdDevice = 0x001E;      // USB firmware 0.30
    uint16_t bulkMaxPacket = 1024;    // SuperSpeed
    uint8_t gatewareMajor = 2;
    uint8_t gatewareMinor = 4;
    uint64_t reg78 = 0x0000770000C0FFEEull;
};

class Tessarin770 {
  public:
    explicit Tessarin770(Instrument& inst, const Tessarin770Options& options = {});

    Instrument& Inst() { return inst_; }
    FlashController& Flash() { return *flash_; }
    ModuleController& Module() { return *module_; }

    // The flash content; RewriteFlash writes it again (every record sealed).
    FlashContent& Content() { return content_; }
    void RewriteFlash();

    // USB identity knobs.
    void SetFirmwareVersion(int major, int minor);  // bcdDevice
    void SetBulkMaxPacket(uint16_t size);
    void SetUsbSerial(const std::string& serial);  // the string descriptor only
    std::string Serial() const { return content_.serial; }

    // The gateware word of register 0x48 (the flash records keep their version).
    void SetGatewareWord(int major, int minor);

    // Breaks a record the way a test names it; `size` is the record's size.
    void BreakCrc(int record);  // flips a payload bit, keeps the CRC field
    void SetKindWord(int record, uint32_t kindWord, bool reseal);
    void EraseRecord(int record, int size);
    static int RecordSize(int record);

  private:
    Instrument& inst_;
    std::shared_ptr<FlashController> flash_;
    std::shared_ptr<ModuleController> module_;
    FlashContent content_;
};

// The serial text for a serial number, in the product's format.
std::string FormatSerial(unsigned serialNumber);

}  // namespace sim
