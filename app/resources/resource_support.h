/* Resource identifiers of the software update check and the support information. */
#ifndef TS770_RESOURCE_SUPPORT_H
#define TS770_RESOURCE_SUPPORT_H

/* "Software Update Check". */
#define IDD_SWURQ 235
#define IDC_SWURQ_DOWNLOAD 3
#define IDC_SWURQ_STATUS 1363
#define IDC_SWURQ_NOTES 1367
#define IDC_SWURQ_MESSAGE 1368
#define IDC_SWURQ_PROGRESS 1369

/* "Support Info". */
#define IDD_SUPPORT_REQUEST 237
#define IDC_OPEN_SUPPORT_PAGE 1320
#define IDC_SUPPORT_TEXT 1325
#define IDC_SUPPORT_NOTICE 1326
#define IDC_SUPPORT_BUTTON_NOTICE 1327

#endif
