/* The public header compiles as plain C, and every prototype has the signature the
 * documentation gives. The assignments inside sizeof are type-checked but never
 * evaluated, so nothing here needs the functions to exist. */
#include "ts770lib.h"

/* Each use declares a pointer of the expected function-pointer type and assigns the function's
   address to it inside sizeof. In C, assigning between incompatible pointer types is a constraint
   violation that needs a diagnostic, so any prototype that differs from the expected type is
   reported when this file compiles. (void)p keeps the unused variable quiet, and do/while(0) makes
   the macro a single statement that takes a semicolon. */
#define CHECK(type, fn)        \
    do {                       \
        type p = 0;            \
        (void)sizeof(p = &fn); \
        (void)p;               \
    } while (0)

typedef int (*FnI)(int);
typedef int (*FnII)(int, int);
typedef int (*FnIII)(int, int, int);
typedef int (*FnIIII)(int, int, int, int);
typedef int (*FnIIIII)(int, int, int, int, int);
typedef int (*FnIP)(int, int*);
typedef int (*FnIIP)(int, int, int*);
typedef int (*FnIPP)(int, int*, int*);
typedef int (*FnID)(int, double*);
typedef int (*FnIC)(int, char*);
/* These signatures have unsigned int*, several char* or a double* followed by an int*, which the
   letter scheme does not cover, so each type is named after its one function. */
typedef int (*Fn_TS770_GetLibraryVersion)(char*);
typedef int (*Fn_TS770_GetErrorString)(char*, int);
typedef int (*Fn_TS770_GetHardwareInfo)(int, char*, char*, char*);
typedef int (*Fn_TS770_GetBaseResolution)(int, double*, int*);
typedef int (*Fn_TS770_SetStopOverflow)(int, int, unsigned int);
typedef int (*Fn_TS770_GetHistogram)(int, unsigned int*, int);
typedef int (*Fn_TS770_GetAllHistograms)(int, unsigned int*);
typedef int (*Fn_TS770_GetWarningsText)(int, char*, int);
typedef int (*Fn_TS770_ReadFiFo)(int, unsigned int*, int*);

/* The value returned here tells the C++ test whether the constants hold. In C each == gives an int
   of 1 or 0, so the four comparisons add 4 only if every constant has its documented value. */
int HeaderCheckInC(void) {
    CHECK(Fn_TS770_GetLibraryVersion, TS770_GetLibraryVersion);
    CHECK(Fn_TS770_GetErrorString, TS770_GetErrorString);
    CHECK(FnIC, TS770_GetDebugInfo);
    CHECK(FnIC, TS770_OpenDevice);
    CHECK(FnI, TS770_CloseDevice);
    CHECK(FnIII, TS770_Initialize);
    CHECK(Fn_TS770_GetHardwareInfo, TS770_GetHardwareInfo);
    CHECK(FnIC, TS770_GetSerialNumber);
    CHECK(FnIP, TS770_GetFeatures);
    CHECK(Fn_TS770_GetBaseResolution, TS770_GetBaseResolution);
    CHECK(FnIP, TS770_GetNumOfInputChannels);
    CHECK(FnIPP, TS770_GetModuleInfo);
    CHECK(FnII, TS770_SetSyncDiv);
    CHECK(FnII, TS770_SetSyncTrgMode);
    CHECK(FnIII, TS770_SetSyncEdgeTrg);
    CHECK(FnIII, TS770_SetSyncCFD);
    CHECK(FnII, TS770_SetSyncChannelOffset);
    CHECK(FnII, TS770_SetSyncChannelEnable);
    CHECK(FnIII, TS770_SetSyncDeadTime);
    CHECK(FnIII, TS770_SetInputTrgMode);
    CHECK(FnIIII, TS770_SetInputEdgeTrg);
    CHECK(FnIIII, TS770_SetInputCFD);
    CHECK(FnIII, TS770_SetInputChannelOffset);
    CHECK(FnIIII, TS770_SetInputDeadTime);
    CHECK(FnII, TS770_SetInputHysteresis);
    CHECK(FnIII, TS770_SetInputChannelEnable);
    /* The stop count is an unsigned int, the type that lets STOPCNTMAX be 4294967295U. */
    CHECK(Fn_TS770_SetStopOverflow, TS770_SetStopOverflow);
    CHECK(FnII, TS770_SetBinning);
    CHECK(FnII, TS770_SetOffset);
    CHECK(FnIIP, TS770_SetHistoLen);
    CHECK(FnIIII, TS770_SetMeasControl);
    CHECK(FnII, TS770_SetTriggerOutput);
    CHECK(FnI, TS770_ClearHistMem);
    CHECK(FnII, TS770_StartMeas);
    CHECK(FnI, TS770_StopMeas);
    CHECK(FnIP, TS770_CTCStatus);
    CHECK(FnID, TS770_GetElapsedMeasTime);
    /* The histogram buffer is unsigned int*, so a prototype declared with int* would also be
       reported here. */
    CHECK(Fn_TS770_GetHistogram, TS770_GetHistogram);
    CHECK(Fn_TS770_GetAllHistograms, TS770_GetAllHistograms);
    CHECK(FnID, TS770_GetResolution);
    CHECK(FnID, TS770_GetSyncPeriod);
    CHECK(FnIP, TS770_GetSyncRate);
    CHECK(FnIIP, TS770_GetCountRate);
    CHECK(FnIPP, TS770_GetAllCountRates);
    CHECK(FnIP, TS770_GetFlags);
    CHECK(FnIP, TS770_GetWarnings);
    CHECK(Fn_TS770_GetWarningsText, TS770_GetWarningsText);
    CHECK(FnII, TS770_SetOflCompression);
    CHECK(FnII, TS770_SetMarkerHoldoffTime);
    CHECK(FnIIIII, TS770_SetMarkerEdges);
    CHECK(FnIIIII, TS770_SetMarkerEnable);
    /* Both the record buffer and the count pointer are checked: unsigned int* for the records and
       int* for the count. */
    CHECK(Fn_TS770_ReadFiFo, TS770_ReadFiFo);
    CHECK(FnIIII, TS770_SetEventFilterParams);
    CHECK(FnIII, TS770_SetEventFilterChannels);
    CHECK(FnII, TS770_EnableEventFilter);
    CHECK(FnII, TS770_SetFilterTestMode);
    CHECK(FnIPP, TS770_GetFilterInputRates);
    CHECK(FnIPP, TS770_GetFilterOutputRates);
    /* Constants are plain C expressions of the right values. */
    return MAXDEVNUM + MAXINPCHAN + (TS770_ERROR_INVALID_ARGUMENT_8 == -208) +
           (STOPCNTMAX == 4294967295U) + (TRGLVLMIN == -1500) + (HOLDOFFMAX == 25500);
}
