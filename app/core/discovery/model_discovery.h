#pragma once
// The data model's instrument opening (what CHistogram::OpenHardware does): runs
// OpenHardware with the program's process-wide device values and the model's
// reference clock source, and stores the result in the model. The model calls it
// through ModelServices::openHardware.

class CHistogram;
class DiscoveryUi;

// The user interface the model's opening reports through; the program sets its own
// at start-up. Without one, nothing is shown (splash texts and boxes are dropped).
void SetModelDiscoveryUi(DiscoveryUi* ui);
DiscoveryUi& ModelDiscoveryUi();

// Opens (or re-initialises) the instrument for the model; returns the
// hardware-active flag, also stored in the model.
int OpenModelHardware(CHistogram& model);
// The same with the signature of ModelServices::openHardware.
void OpenModelHardwareHook(CHistogram& model);
// Reports a library failure of the model's device (CHistogram::ReportApiError).
void ReportModelApiError(int code);
