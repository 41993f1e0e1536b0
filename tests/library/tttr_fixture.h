#pragma once
// Device 0 initialised in a time-tagged mode, with the instrument's time-tagged
// registers (markers, overflow compression, event filter) behind it.

#include <cstdint>
#include <memory>
#include <vector>

#include "device_fixture.h"
#include "tttr_control.h"

class TttrFixture : public DeviceFixture {
  protected:
    void SetUp() override {
        DeviceFixture::SetUp();
        control = sim::InstallTttr(inst);
        OpenDevice();
        MarkInitialised(MODE_T2);
        Record().state.eventFilterAvailable = 1;
    }

    // The 32-bit words written into `address`, oldest first.
    std::vector<uint32_t> Words(uint16_t address) const {
        std::vector<uint32_t> out;
        for (const auto& w : inst.Writes(address)) {
            uint32_t v = 0;
            for (size_t i = 0; i < w.size() && i < 4; ++i)
                v |= static_cast<uint32_t>(w[i]) << (8 * i);
            out.push_back(v);
        }
        return out;
    }

    std::string LastError() const { return g_devices[kDev].state.lastErrorName; }
    std::string LastFunction() const { return g_devices[kDev].state.lastFunctionName; }

    std::shared_ptr<sim::TttrControl> control;
};
