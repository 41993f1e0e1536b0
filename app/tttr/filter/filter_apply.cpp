/*
 * Sends the dialog's filter values to the instrument in three groups, in this order: parameters,
 * channel masks, then enable. A group is sent only when it differs from the remembered values, or
 * on the first apply. The remembered values for a group are updated as soon as its call succeeds,
 * so a later failure still keeps what reached the instrument. The model is written only when every
 * call succeeded.
 */
#include "filter_apply.h"

namespace ts770 {
namespace {

// Keeps the count of calls made so far, and that count includes the failed call.
FilterApplyResult Failed(FilterApplyResult result, const char* call, int error) {
    result.ok = 0;
    result.error = error;
    result.failedCall = call;
    return result;
}

}  // namespace

// A function-local static, created on first use and living for the whole process, so every opening
// of the dialog shares it.
FilterLastSent& ProcessFilterLastSent() {
    static FilterLastSent lastSent;
    return lastSent;
}

FilterApplyResult ApplyFilterSettings(FilterLibrary& library, const FilterForm& form, bool t2,
                                      int* firstApply, FilterLastSent* lastSent,
                                      FilterModelSettings* model) {
    FilterApplyResult result;
    const bool all = *firstApply != 0;

    const int timeRangePs = FilterTimeRangePs(form.timeRangeNs);
    const int inverse = form.inverse ? 1 : 0;
    // The comparison is made in the instrument's units. For example, 4.1 ns and 4.1004 ns both
    // round to 4100 ps, so the second value is not sent again.
    if (all || timeRangePs != lastSent->timeRangePs || form.matchCount != lastSent->matchCount ||
        inverse != lastSent->inverse) {
        ++result.commandsSent;
        const int rc = library.SetEventFilterParams(timeRangePs, form.matchCount, inverse);
        if (rc < 0) return Failed(result, "TS770_SetEventFilterParams", rc);
        lastSent->timeRangePs = timeRangePs;
        lastSent->matchCount = form.matchCount;
        lastSent->inverse = inverse;
    }

    const int useMask = FilterUseMask(form, t2);
    const int passMask = FilterPassMask(form, t2);
    if (all || useMask != lastSent->useMask || passMask != lastSent->passMask) {
        ++result.commandsSent;
        const int rc = library.SetEventFilterChannels(useMask, passMask);
        if (rc < 0) return Failed(result, "TS770_SetEventFilterChannels", rc);
        lastSent->useMask = useMask;
        lastSent->passMask = passMask;
    }

    const int enable = form.enable ? 1 : 0;
    if (all || enable != lastSent->enable) {
        ++result.commandsSent;
        const int rc = library.EnableEventFilter(enable);
        if (rc < 0) return Failed(result, "TS770_EnableEventFilter", rc);
        lastSent->enable = enable;
    }

    *firstApply = 0;
    model->timeRangePs = timeRangePs;
    model->matchCount = form.matchCount;
    model->inverse = inverse;
    model->enable = enable;
    // The sync bit is removed from the channel bits; in T2 the sync state is kept in its own
    // fields.
    model->chanUseBits = static_cast<unsigned>(useMask & ~kFilterSyncBit);
    model->chanPassBits = static_cast<unsigned>(passMask & ~kFilterSyncBit);
    if (t2) {
        model->syncUse = form.syncUse ? 1 : 0;
        model->syncPass = form.syncPass ? 1 : 0;
    }
    return result;
}

}  // namespace ts770
