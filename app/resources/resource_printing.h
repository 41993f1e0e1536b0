/* Resource identifiers of page setup and text printing. */
#ifndef TS770_RESOURCE_PRINTING_H
#define TS770_RESOURCE_PRINTING_H

/* "Page Setup": one check box per print option. */
#define IDD_PAGE_SETUP 170
#define IDC_PRINT_COMMENT 1176
#define IDC_PRINT_LEGEND 1177
#define IDC_PRINT_DATE 1178
#define IDC_PRINT_FILE_DATE 1179
#define IDC_PRINT_FILE_NAME 1180
#define IDC_PRINT_CURVE_DETAILS 1181
#define IDC_EDIT_COMMENT 1208

/* Print preview: its bar (buttons 58112-58118 and Page Setup 1177) and the page's logo. */
#define IDD_PREVIEW_BAR 103
#define IDB_PRINT_LOGO 188
#define IDC_PREVIEW_CLOSE 58112
#define IDC_PREVIEW_NUMPAGE 58113
#define IDC_PREVIEW_NEXT 58114
#define IDC_PREVIEW_PREV 58115
#define IDC_PREVIEW_PRINT 58116
#define IDC_PREVIEW_ZOOMIN 58117
#define IDC_PREVIEW_ZOOMOUT 58118

#endif
