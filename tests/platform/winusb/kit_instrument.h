#pragma once
// A complete simulated Tessarin 770 in a fake kit, with the library's g_transport on the
// Windows back-end over that kit: the library runs exactly as in the Windows builds,
// down to the driver calls.

#include <memory>

#include "device_record.h"
#include "fake_kit.h"
#include "fresh_records.h"
#include "histo_generator.h"
#include "instrument.h"
#include "measurement_engine.h"
#include "mode_source.h"
#include "tessarin770.h"
#include "winusb/backend_slots.h"
#include "transport/transport_table.h"
#include "winusb/usb_backend.h"
#include "tttr_control.h"
#include "tttr_generator.h"

struct KitInstrument {
    explicit KitInstrument(winbackend::fake::FakeKit& kit, unsigned serialNumber = 1000001,
                           uint8_t address = 1) {
        sim::Tessarin770Options options;
        options.serialNumber = serialNumber;
        device = std::make_unique<sim::Tessarin770>(inst, options);
        measurement = sim::InstallMeasurement(inst, device->Module());
        tttr = sim::InstallTttr(inst);
        measurement.engine->SetSource(std::make_shared<sim::ModeSource>(
            std::make_shared<sim::HistoGenerator>(), std::make_shared<sim::TttrGenerator>(tttr)));
        measurement.engine->SetTimePerLevelRead(1e6);  // every fill level read: 1 ms
        kitDevice = &kit.Add(&inst, address);
    }
    sim::Instrument inst;
    std::unique_ptr<sim::Tessarin770> device;
    sim::MeasurementParts measurement;
    std::shared_ptr<sim::TttrControl> tttr;
    winbackend::fake::FakeDevice* kitDevice = nullptr;
};

// Puts the back-end into g_transport for the scope; the records start fresh.
class BackendTransportScope {
  public:
    explicit BackendTransportScope(winbackend::UsbBackend& backend) : saved_(g_transport) {
        EnsureRecordsValid();
        ResetAllRecordsForTests();
        winbackend::UseUsbBackend(&backend);
        g_transport = winbackend::BackendTransportTable();
    }
    ~BackendTransportScope() {
        for (int d = 0; d < MAXDEVNUM; ++d) g_transport.UsbCloseDevice(d);
        g_transport = saved_;
        winbackend::UseUsbBackend(nullptr);
        ResetAllRecordsForTests();
    }

  private:
    TransportTable saved_;
};
