// Linux: the platform shows in the report only through the "Lib path" line.
#include "debug_report.h"

void AppendPlatformReportLines(ReportWriter&) {}
