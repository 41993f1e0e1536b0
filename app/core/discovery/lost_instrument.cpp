/*
 * Sorts library error codes into USB link failures and the failures met after a loss; a link
 * failure counts as a lost instrument only when a flags read made now fails the same way.
 */
#include "lost_instrument.h"

#include "instrument_api.h"
#include "ts770lib.h"

bool IsUsbLinkFailure(int code) {
    switch (code) {
        case TS770_ERROR_USB_VCMD_FAIL:
        case TS770_ERROR_USB_BULKRD_FAIL:
            return true;
        default:
            return false;
    }
}

bool FailsOnLostInstrument(int code) {
    return code == TS770_ERROR_DEVICE_NOT_OPEN || IsUsbLinkFailure(code);
}

bool InstrumentLost(InstrumentApi& api, int code) {
    if (!IsUsbLinkFailure(code)) return false;
    int flags = 0;
    return IsUsbLinkFailure(api.GetFlags(&flags));
}
