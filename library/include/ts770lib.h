/*
 * Tessarin 770 programming library: functions, constants and error codes.
 *
 * Plain C, usable from C and C++. Every function returns an int error code
 * (TS770_ERROR_NONE or a negative TS770_ERROR_ value). All functions but
 * TS770_GetLibraryVersion and TS770_GetErrorString take the device index
 * (0 .. MAXDEVNUM-1) first; results go to caller-provided buffers.
 */
#ifndef TS770LIB_H
#define TS770LIB_H

/* Export decoration. A library build defines TS770_EXPORTS: the Windows DLL
 * then exports the functions it defines, the Linux shared library gives them
 * default visibility. Users of the library define nothing. */
#if defined(TS770_EXPORTS)
#if defined(_WIN32)
#define TS770_DECL __declspec(dllexport)
#else
/* Default visibility puts each declared function into the shared library's exported symbols. */
#define TS770_DECL __attribute__((visibility("default")))
#endif
#else
#define TS770_DECL
#endif

#ifdef __cplusplus
/* extern "C" keeps the names unmangled, so C callers, C++ callers and the library agree on the
   symbol names. */
#define TS770_API extern "C" TS770_DECL
#else
#define TS770_API extern TS770_DECL
#endif

/* ---- library ------------------------------------------------------------ */
#define LIB_VERSION "1.0"

/* Device indices run from 0 to 7. The first check of every device function rejects any index above
   7 with TS770_ERROR_INVALID_ARGUMENT_1. */
#define MAXDEVNUM 8
#define MAXINPCHAN 2
#define MAXBINSTEPS 24
/* 524,288 is 2^19 bins, eight times DFLTHISTLEN (65,536 = 2^16). */
#define MAXHISTLEN 524288 /* bins per channel */
#define DFLTHISTLEN 65536
/* The accepted range of TS770_SetHistoLen's lencode. The function reports the resulting length
   through actuallen. */
#define MINLENCODE 0
#define MAXLENCODE 9
/* With 4-byte unsigned ints, a buffer for this many records of one TS770_ReadFiFo call takes
   4,194,304 bytes. */
#define TTREADMAX 1048576 /* records of one TS770_ReadFiFo call */

/* ---- measurement modes ---------------------------------------------------- */
#define MODE_HIST 0
/* Mode values skip 1. While a thread is running, MODE_HIST is the only mode in which
   TS770_GetFlags answers instead of failing. */
#define MODE_T2 2
#define MODE_T3 3

/* ---- reference clock sources -------------------------------------------- */
#define REFSRC_INTERNAL 0
/* A value of 0 selects the internal clock, and 1 to 3 select the three external reference
   frequencies. */
#define REFSRC_EXTERNAL_10MHZ 1
#define REFSRC_EXTERNAL_100MHZ 2
#define REFSRC_EXTERNAL_500MHZ 3

/* ---- measurement control ------------------------------------------------- */
#define MEASCTRL_SINGLESHOT_CTC 0
/* The control values are not contiguous: 4 and 5 are not defined. */
#define MEASCTRL_C1_GATED 1
#define MEASCTRL_C1_START_CTC_STOP 2
#define MEASCTRL_C1_START_C2_STOP 3
#define MEASCTRL_SW_START_SW_STOP 6

/* ---- edges and trigger modes ---------------------------------------------- */
#define EDGE_RISING 1
/* EDGE_FALLING is 0 and EDGE_RISING is 1, so an edge argument reads as a rising-edge flag. */
#define EDGE_FALLING 0

#define TRGMODE_ETR 0
#define TRGMODE_CFD 1

/* ---- feature bits (TS770_GetFeatures) ------------------------------------- */
#define FEATURE_TTTR 0x0002
/* Each feature is a single bit of the word from TS770_GetFeatures, so test it with &. Bit 0x0001
   is not assigned. */
#define FEATURE_MARKERS 0x0004
#define FEATURE_LOWRES 0x0008
#define FEATURE_TRIGOUT 0x0010
#define FEATURE_PROG_TD 0x0020
#define FEATURE_EXT_FPGA 0x0040
#define FEATURE_PROG_HYST 0x0080
#define FEATURE_EVNT_FILT 0x0100
#define FEATURE_INPT_MODE 0x0200

/* ---- flag bits (TS770_GetFlags) ------------------------------------------- */
#define FLAG_OVERFLOW 0x0001
/* These bits combine in one word. TS770_GetFlags sets FLAG_CNTS_DROPPED from the status register,
   sets FLAG_OVERFLOW only in MODE_HIST, and sets FLAG_SOFTERROR or FLAG_SYSERROR from how the last
   thread ended. */
#define FLAG_FIFOFULL 0x0002
#define FLAG_SYNC_LOST 0x0004
#define FLAG_REF_LOST 0x0008
#define FLAG_SYSERROR 0x0010
#define FLAG_ACTIVE 0x0020
#define FLAG_CNTS_DROPPED 0x0040
#define FLAG_SOFTERROR 0x0080

/* ---- warning bits (TS770_GetWarnings) ------------------------------------- */
#define WARNING_SYNC_RATE_ZERO 0x0001
/* Warning bits combine by OR; 0x0008, 0x0020 and 0x0080 are unused. TS770_GetWarningsText writes
   one text for each set bit, in its table's order. */
#define WARNING_SYNC_RATE_VERY_LOW 0x0002
#define WARNING_SYNC_RATE_TOO_HIGH 0x0004
#define WARNING_INPT_RATE_ZERO 0x0010
#define WARNING_INPT_RATE_TOO_HIGH 0x0040
#define WARNING_INPT_RATE_RATIO 0x0100
#define WARNING_DIVIDER_GREATER_ONE 0x0200
#define WARNING_TIME_SPAN_TOO_SMALL 0x0400
#define WARNING_OFFSET_UNNECESSARY 0x0800
#define WARNING_DIVIDER_TOO_SMALL 0x1000
/* Also ORed into the warnings word whenever TS770_GetFlags reads dropped counts from the
   registers. */
#define WARNING_COUNTS_DROPPED 0x2000
#define WARNING_USB20_SPEED_ONLY 0x4000

/* ---- argument ranges ------------------------------------------------------ */
#define SYNCDIVMIN 1
/* The limits are inclusive: a value equal to MIN or MAX passes a `value < MIN || value > MAX`
   test. */
#define SYNCDIVMAX 8

#define TRGLVLMIN -1500 /* mV */
#define TRGLVLMAX 1500  /* mV */

#define CFDLVLMIN -1500 /* mV */
/* CFD levels lie from -1500 to 0 mV, so a positive level fails. The zero-cross level lies from
   -100 to 0 mV. */
#define CFDLVLMAX 0     /* mV */
#define CFDZCMIN -100   /* mV */
#define CFDZCMAX 0      /* mV */

/* Up to ±99,999 ps, just under ±100 ns. */
#define CHANOFFSMIN -99999 /* ps */
#define CHANOFFSMAX 99999  /* ps */

/* 800 ps to 160,000 ps, that is 0.8 ns to 160 ns. */
#define EXTDEADMIN 800    /* ps */
#define EXTDEADMAX 160000 /* ps */

#define HYSTCODEMIN 0
#define HYSTCODEMAX 1

#define OFFSETMIN 0         /* ns */
/* 100,000,000 ns is 0.1 s. */
#define OFFSETMAX 100000000 /* ns */

#define ACQTMIN 1         /* ms */
/* 100 h × 3,600 s × 1,000 ms gives 360,000,000 ms. That still fits a 32-bit int, whose maximum is
   2,147,483,647. */
#define ACQTMAX 360000000 /* ms, 100 hours */

#define STOPCNTMIN 1
/* 4294967295 is 2^32 - 1, the largest 32-bit unsigned value. The U suffix keeps the literal
   unsigned, matching stopcount's type. */
#define STOPCNTMAX 4294967295U

#define TRIGOUTMIN 0        /* units of 100 ns, 0 = off */
/* 16,777,215 is 2^24 - 1; at 100 ns per unit the longest period is about 1.68 s. */
#define TRIGOUTMAX 16777215 /* units of 100 ns */

#define HOLDOFFMAX 25500 /* ns */

#define HOLDTIMEMIN 0   /* ms */
/* The bounds of TS770_SetOflCompression's holdtime, 0 to 255 ms. */
#define HOLDTIMEMAX 255 /* ms */

#define TIMERANGEMAX 160000 /* time-range code of the event filter */
#define MATCHCNTMIN 1
#define MATCHCNTMAX 6
#define INVERSEMIN 0
#define INVERSEMAX 1
#define USECHANSMIN 0x000
/* Used as inclusive bounds, so every value from 0x000 to 0x10F passes the range test, not only
   combinations of the bits set in 0x10F. */
#define USECHANSMAX 0x10F
#define PASSCHANSMIN 0x000
#define PASSCHANSMAX 0x10F

/* ---- error codes ---------------------------------------------------------- */
#define TS770_ERROR_NONE 0
/* Error codes are negative and not contiguous: -13 to -15, -31, -39, -61 to -63, -79 and -84 to
   -200 are unassigned. TS770_GetErrorString turns a code into its name. */
#define TS770_ERROR_DEVICE_OPEN_FAIL -1
#define TS770_ERROR_DEVICE_BUSY -2
#define TS770_ERROR_DEVICE_HEVENT_FAIL -3
#define TS770_ERROR_DEVICE_CALLBSET_FAIL -4
#define TS770_ERROR_DEVICE_BARMAP_FAIL -5
#define TS770_ERROR_DEVICE_CLOSE_FAIL -6
#define TS770_ERROR_DEVICE_RESET_FAIL -7
#define TS770_ERROR_DEVICE_GETVERSION_FAIL -8
#define TS770_ERROR_DEVICE_VERSION_MISMATCH -9
#define TS770_ERROR_DEVICE_NOT_OPEN -10
#define TS770_ERROR_DEVICE_LOCKED -11
#define TS770_ERROR_DEVICE_DRIVERVER_MISMATCH -12
#define TS770_ERROR_INSTANCE_RUNNING -16
#define TS770_ERROR_INVALID_ARGUMENT -17
#define TS770_ERROR_INVALID_MODE -18
#define TS770_ERROR_INVALID_OPTION -19
#define TS770_ERROR_INVALID_MEMORY -20
#define TS770_ERROR_INVALID_RDATA -21
#define TS770_ERROR_NOT_INITIALIZED -22
#define TS770_ERROR_NOT_CALIBRATED -23
#define TS770_ERROR_DMA_FAIL -24
#define TS770_ERROR_XTDEVICE_FAIL -25
#define TS770_ERROR_FPGACONF_FAIL -26
#define TS770_ERROR_IFCONF_FAIL -27
#define TS770_ERROR_FIFORESET_FAIL -28
#define TS770_ERROR_THREADSTATE_FAIL -29
#define TS770_ERROR_THREADLOCK_FAIL -30
#define TS770_ERROR_USB_GETDRIVERVER_FAIL -32
#define TS770_ERROR_USB_DRIVERVER_MISMATCH -33
#define TS770_ERROR_USB_GETIFINFO_FAIL -34
#define TS770_ERROR_USB_HISPEED_FAIL -35
#define TS770_ERROR_USB_VCMD_FAIL -36
#define TS770_ERROR_USB_BULKRD_FAIL -37
#define TS770_ERROR_USB_RESET_FAIL -38
#define TS770_ERROR_LANEUP_TIMEOUT -40
#define TS770_ERROR_DONEALL_TIMEOUT -41
#define TS770_ERROR_MB_ACK_TIMEOUT -42
#define TS770_ERROR_MACTIVE_TIMEOUT -43
#define TS770_ERROR_MEMCLEAR_FAIL -44
#define TS770_ERROR_MEMTEST_FAIL -45
#define TS770_ERROR_CALIB_FAIL -46
#define TS770_ERROR_REFSEL_FAIL -47
#define TS770_ERROR_STATUS_FAIL -48
#define TS770_ERROR_MODNUM_FAIL -49
#define TS770_ERROR_DIGMUX_FAIL -50
#define TS770_ERROR_MODMUX_FAIL -51
#define TS770_ERROR_MODFWPCB_MISMATCH -52
#define TS770_ERROR_MODFWVER_MISMATCH -53
#define TS770_ERROR_MODPROPERTY_MISMATCH -54
#define TS770_ERROR_INVALID_MAGIC -55
#define TS770_ERROR_INVALID_LENGTH -56
#define TS770_ERROR_RATE_FAIL -57
#define TS770_ERROR_MODFWVER_TOO_LOW -58
#define TS770_ERROR_MODFWVER_TOO_HIGH -59
#define TS770_ERROR_MB_ACK_FAIL -60
#define TS770_ERROR_EEPROM_F01 -64
#define TS770_ERROR_EEPROM_F02 -65
#define TS770_ERROR_EEPROM_F03 -66
#define TS770_ERROR_EEPROM_F04 -67
#define TS770_ERROR_EEPROM_F05 -68
#define TS770_ERROR_EEPROM_F06 -69
#define TS770_ERROR_EEPROM_F07 -70
#define TS770_ERROR_EEPROM_F08 -71
#define TS770_ERROR_EEPROM_F09 -72
#define TS770_ERROR_EEPROM_F10 -73
#define TS770_ERROR_EEPROM_F11 -74
#define TS770_ERROR_EEPROM_F12 -75
#define TS770_ERROR_EEPROM_F13 -76
#define TS770_ERROR_EEPROM_F14 -77
#define TS770_ERROR_EEPROM_F15 -78
#define TS770_ERROR_UNSUPPORTED_FUNCTION -80
#define TS770_ERROR_WRONG_TRGMODE -81
#define TS770_ERROR_BULKRDINIT_FAIL -82
#define TS770_ERROR_CREATETHREAD_FAIL -83
/* Each code is -200 minus the argument's position, the same rule as InvalidArgument. Argument 1 is
   the device index in every device function. */
#define TS770_ERROR_INVALID_ARGUMENT_1 -201
#define TS770_ERROR_INVALID_ARGUMENT_2 -202
#define TS770_ERROR_INVALID_ARGUMENT_3 -203
#define TS770_ERROR_INVALID_ARGUMENT_4 -204
#define TS770_ERROR_INVALID_ARGUMENT_5 -205
#define TS770_ERROR_INVALID_ARGUMENT_6 -206
#define TS770_ERROR_INVALID_ARGUMENT_7 -207
#define TS770_ERROR_INVALID_ARGUMENT_8 -208

/* ---- library information and errors --------------------------------------- */
TS770_API int TS770_GetLibraryVersion(char* vers);                /* 4 bytes */
TS770_API int TS770_GetErrorString(char* errstring, int errcode); /* 40 bytes */
/* Takes no device lock, so it works while another call holds the device's API lock. */
TS770_API int TS770_GetDebugInfo(int devidx, char* debuginfo);    /* 16,384 bytes */

/* ---- opening, initialising and identifying -------------------------------- */
TS770_API int TS770_OpenDevice(int devidx, char* serial); /* 8 bytes */
TS770_API int TS770_CloseDevice(int devidx);
/* Device functions that run the full Enter fail with TS770_ERROR_NOT_INITIALIZED until the
   device's initialised flag is 1. */
TS770_API int TS770_Initialize(int devidx, int mode, int refsource);
TS770_API int TS770_GetHardwareInfo(int devidx, char* model, char* partno,
                                    char* version);            /* 24, 8, 8 bytes */
TS770_API int TS770_GetSerialNumber(int devidx, char* serial); /* 8 bytes */
TS770_API int TS770_GetFeatures(int devidx, int* features);
TS770_API int TS770_GetBaseResolution(int devidx, double* resolution, int* binsteps);
TS770_API int TS770_GetNumOfInputChannels(int devidx, int* nchannels);
TS770_API int TS770_GetModuleInfo(int devidx, int* modelcode, int* versioncode);

/* ---- input and measurement settings --------------------------------------- */
TS770_API int TS770_SetSyncDiv(int devidx, int div);
TS770_API int TS770_SetSyncTrgMode(int devidx, int mode);
TS770_API int TS770_SetSyncEdgeTrg(int devidx, int level, int edge);
TS770_API int TS770_SetSyncCFD(int devidx, int level, int zerocross);
TS770_API int TS770_SetSyncChannelOffset(int devidx, int offset);
TS770_API int TS770_SetSyncChannelEnable(int devidx, int enable);
TS770_API int TS770_SetSyncDeadTime(int devidx, int on, int deadtime);
TS770_API int TS770_SetInputTrgMode(int devidx, int channel, int mode);
TS770_API int TS770_SetInputEdgeTrg(int devidx, int channel, int level, int edge);
TS770_API int TS770_SetInputCFD(int devidx, int channel, int level, int zerocross);
TS770_API int TS770_SetInputChannelOffset(int devidx, int channel, int offset);
TS770_API int TS770_SetInputDeadTime(int devidx, int channel, int on, int deadtime);
TS770_API int TS770_SetInputHysteresis(int devidx, int hystcode);
TS770_API int TS770_SetInputChannelEnable(int devidx, int channel, int enable);
TS770_API int TS770_SetStopOverflow(int devidx, int stop_ovfl, unsigned int stopcount);
TS770_API int TS770_SetBinning(int devidx, int binning);
TS770_API int TS770_SetOffset(int devidx, int offset);
/* lencode must lie from MINLENCODE to MAXLENCODE. */
TS770_API int TS770_SetHistoLen(int devidx, int lencode, int* actuallen);
TS770_API int TS770_SetMeasControl(int devidx, int control, int startedge, int stopedge);
TS770_API int TS770_SetTriggerOutput(int devidx, int period);

/* ---- measurement control -------------------------------------------------- */
TS770_API int TS770_ClearHistMem(int devidx);
TS770_API int TS770_StartMeas(int devidx, int tacq);
TS770_API int TS770_StopMeas(int devidx);
TS770_API int TS770_CTCStatus(int devidx, int* ctcstatus);
TS770_API int TS770_GetElapsedMeasTime(int devidx, double* elapsed);

/* ---- read-out of histograms, rates, flags and warnings -------------------- */
TS770_API int TS770_GetHistogram(int devidx, unsigned int* chcount, int channel);
TS770_API int TS770_GetAllHistograms(int devidx, unsigned int* chcount);
TS770_API int TS770_GetResolution(int devidx, double* resolution);
TS770_API int TS770_GetSyncPeriod(int devidx, double* period);
TS770_API int TS770_GetSyncRate(int devidx, int* syncrate);
TS770_API int TS770_GetCountRate(int devidx, int channel, int* cntrate);
TS770_API int TS770_GetAllCountRates(int devidx, int* syncrate, int* cntrates);
/* While a histogramming thread runs, the answer comes from the thread's flag word, followed by a
   10 ms sleep before returning. */
TS770_API int TS770_GetFlags(int devidx, int* flags);
/* Returns the warnings gathered since the last call and clears them in one atomic exchange, so
   each warning is reported once. */
TS770_API int TS770_GetWarnings(int devidx, int* warnings);
/* warnings is a bit word as returned by TS770_GetWarnings. A negative word fails with
   TS770_ERROR_INVALID_ARGUMENT_3; zero returns success and leaves text untouched. */
TS770_API int TS770_GetWarningsText(int devidx, char* text, int warnings); /* 16,384 bytes */

/* ---- time-tagged read-out, markers and event filter ----------------------- */
TS770_API int TS770_SetOflCompression(int devidx, int holdtime);
TS770_API int TS770_SetMarkerHoldoffTime(int devidx, int holdofftime);
TS770_API int TS770_SetMarkerEdges(int devidx, int me1, int me2, int me3, int me4);
TS770_API int TS770_SetMarkerEnable(int devidx, int en1, int en2, int en3, int en4);
TS770_API int TS770_ReadFiFo(int devidx, unsigned int* buffer, int* nactual);
TS770_API int TS770_SetEventFilterParams(int devidx, int timerange, int matchcnt, int inverse);
TS770_API int TS770_SetEventFilterChannels(int devidx, int usechannels, int passchannels);
TS770_API int TS770_EnableEventFilter(int devidx, int enable);
TS770_API int TS770_SetFilterTestMode(int devidx, int testmode);
TS770_API int TS770_GetFilterInputRates(int devidx, int* syncrate, int* cntrates);
TS770_API int TS770_GetFilterOutputRates(int devidx, int* syncrate, int* cntrates);

#endif /* TS770LIB_H */
