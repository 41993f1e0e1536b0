/* Resource identifiers of the firmware-update dialog, the service test dialogs and
   the T3 record-range dialog. */
#ifndef TS770_RESOURCE_SERVICE_H
#define TS770_RESOURCE_SERVICE_H

/* "Tessarin 770 - Firmware Update". */
#define IDD_MODFW_UPDATE 234
#define IDC_MODFW_START_UPDATE 1321
#define IDC_MODFW_ACCEPT_RISKS 1228
#define IDC_MODFW_ACCEPT_LABEL 1371
#define IDC_MODFW_DO_NOT_ASK 1229
#define IDC_MODFW_DO_NOT_ASK_LABEL 1372
#define IDC_MODFW_LOG 1364
#define IDC_MODFW_WARNING 1365
#define IDC_MODFW_PROGRESS 1366

/* Service tests. The dead-time test's template is not among the program's resources. */
#define IDD_DEADTIME 216
#define IDD_MARKER_TEST 220
#define IDC_SERVICE_START 1263
#define IDC_DEADTIME_RATE0 1266
#define IDC_DEADTIME_RATE1 1267
#define IDC_DEADTIME_INTERVAL0 1268
#define IDC_DEADTIME_INTERVAL1 1269
#define IDC_MARKER_COUNT1 1316
#define IDC_MARKER_COUNT2 1317
#define IDC_MARKER_COUNT3 1318
#define IDC_MARKER_COUNT4 1315

/* "Load TTTR Mode File". */
#define IDD_HIST_T3R 151
#define IDC_HIST_T3R_RECORDS 1142
#define IDC_HIST_T3R_FROM 1143
#define IDC_HIST_T3R_FROM_SPIN 1144
#define IDC_HIST_T3R_TO 1115
#define IDC_HIST_T3R_TO_SPIN 1116

#endif
