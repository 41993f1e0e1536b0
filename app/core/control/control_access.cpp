/*
 * Finds a model's host and library calls, falling back to a host that does nothing when the
 * model's services carry none. Allocates count buffers, with a test switch that makes the
 * allocation of a missing buffer fail.
 */
#include "control_access.h"

namespace control {
namespace {

class SilentHost : public ControlHost {
  public:
    void ReportApiError(int) override {}
    void ShowMessage(const std::string&) override {}
    // Always answers Cancel.
    bool AskOkCancel(const std::string&) override { return false; }
    int ViewRunning() const override { return 0; }
    void SetExecutionState(uint32_t) override {}
};

}  // namespace

ControlHost& Host(const CHistogram& model) {
    // A function-local static, created on first use and shared by every model without a host.
    static SilentHost silent;
    ControlHost* host = model.Services().controlHost;
    return host != nullptr ? *host : silent;
}

InstrumentApi* UsableApi(const CHistogram& model) {
    return model.m_instrument.hardwareActive ? model.Services().instrument : nullptr;
}

namespace {
bool g_refuseCountBuffers = false;
}  // namespace

uint32_t* EnsureCountBuffer(CHistogram& model, int block) {
    // Only blocks that have no buffer yet are refused; an existing buffer is still returned.
    if (g_refuseCountBuffers && model.CountBuffer(block) == nullptr) return nullptr;
    return model.AllocateCountBuffer(block);
}

void SetCountBufferRefusalForTests(bool refuse) {
    g_refuseCountBuffers = refuse;
}

}  // namespace control

void CHistogram::ReportApiError(int code) {
    // Only negative codes are reported.
    if (code < 0) control::Host(*this).ReportApiError(code);
}

// Non-negative codes give false without asking the host.
bool CHistogram::TakeInstrumentLoss(int code) {
    return code < 0 && control::Host(*this).TakeInstrumentLoss(code);
}
