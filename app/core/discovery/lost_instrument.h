#pragma once
// Whether a failed library call means that the instrument is gone (unplugged or
// switched off), so that the program can say so instead of naming the library error.
//
// The system's notice of a removed device does not reach every setup (under Wine no
// window learns of it); the library's own failures do. A failure counts as a lost
// instrument when the USB link itself failed and the instrument does not answer a
// register read made now either: a device that answers again was only disturbed, and
// its failure is reported like any other.

// True for the failures of the USB link itself: a vendor request or a bulk read that
// did not go through.
bool IsUsbLinkFailure(int code);

// True for the failures that calls still under way meet once the instrument is gone
// and closed: the device is no longer open, or the USB link failed.
bool FailsOnLostInstrument(int code);

class InstrumentApi;

// code came from a library call on the instrument of api: true when the instrument is
// gone. Reads its flags once (only after a link failure).
bool InstrumentLost(InstrumentApi& api, int code);
