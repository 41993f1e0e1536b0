#pragma once
// What the simulated instrument's flash holds when it leaves the factory: the
// hardware-information record, the two small module and gateware records, the
// calibration record and the three module firmware records, each with its kind word and
// a correct CRC. Tests change the fields here, or break the written bytes afterwards.

#include <cstdint>
#include <string>

#include "flash_memory.h"

namespace sim {

// Record numbers, kind words and sizes of the instrument's flash records.
struct FlashLayout {
    static constexpr int kKind0Record = 0;
    static constexpr int kHwInfoRecord = 1;
    static constexpr int kKind3Record = 2;
    static constexpr int kCalibrationRecord = 3;
    static int ModuleFwRecord(int k) { return 16 + 2 * k; }

    static constexpr uint32_t kKind0Word = 0x00000001;
    static constexpr uint32_t kHwInfoWord = 0x00020001;
    static constexpr uint32_t kKind3Word = 0x00030001;
    static constexpr uint32_t kCalibrationWord = 0x00040001;
    static constexpr uint32_t kModuleFwWord = 0x00050001;

    static constexpr int kKind0Size = 148;
    static constexpr int kHwInfoSize = 220;
    static constexpr int kKind3Size = 148;
    static constexpr int kCalibrationSize = 8192;
    static constexpr int kModuleFwSize = 16384;
};

struct FlashContent {
    std::string serial;             // up to 8 characters at hardware-info bytes 96-103
    std::string modelText;          // 12 characters at bytes 72-83
    std::string partNumber;         // six digits and a zero at bytes 104-110
    uint32_t hwInfoWord = 0x1;      // bytes 212-215; bit 0: two input channels
    uint8_t hardwareVersion = 1;    // kind-0 byte 139
    uint8_t gatewareMajor = 2;      // kind-0 byte 137; also the module firmware version
    uint8_t gatewareMinor = 4;      // kind-0 byte 136
    std::string moduleVersionText;  // 13 characters at kind-3 bytes 72-84
};

// The content of a healthy instrument with the given serial (product_ids.h values).
FlashContent DefaultFlashContent(const std::string& serial);

// Erases the flash and writes every record of `content` into both banks' layout (the
// small records into bank 1 as well), each sealed with its CRC.
void WriteFlashContent(FlashMemory& flash, const FlashContent& content);

}  // namespace sim
