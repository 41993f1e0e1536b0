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

#endif
