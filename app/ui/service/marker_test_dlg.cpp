/*
 * Prepares the instrument under a wait cursor when the dialog opens. Start runs the one-second
 * marker count and fills the four count fields with its result.
 */
#include "marker_test_dlg.h"

#include <string>

#include "marker_test_run.h"
#include "resource.h"
#include "wait_cursor.h"

namespace {

constexpr int kCountFields[4] = {IDC_MARKER_COUNT1, IDC_MARKER_COUNT2, IDC_MARKER_COUNT3,
                                 IDC_MARKER_COUNT4};

}  // namespace

CMarkerTest::CMarkerTest(InstrumentApi& api, CWnd* parent)
    : CDialog(IDD_MARKER_TEST, parent), m_api(api) {
    AddCommand(IDC_SERVICE_START, [this] { OnStart(); });
}

BOOL CMarkerTest::OnInitDialog() {
    CDialog::OnInitDialog();
    ServiceWaitCursor wait;
    service::PrepareMarkerTest(m_api);
    return TRUE;
}

void CMarkerTest::OnStart() {
    // The counts are cleared first, so the old values are not shown during the blocking run.
    for (int id : kCountFields) SetDlgItemText(id, "");
    service::MarkerTestResult result;
    {
        ServiceWaitCursor wait;
        result = service::RunMarkerTest(m_api);
    }
    // Told after the measurement has stopped.
    if (!result.message.empty()) AfxMessageBox(result.message);
    for (int i = 0; i < 4; ++i) SetDlgItemText(kCountFields[i], std::to_string(result.markers[i]));
}
