/*
 * Moves a radio group's state to or from an index. Saving reads the position of the first checked
 * button, or -1 when none is checked. Loading checks only the button at that position.
 */
#include "data_exchange_radio.h"

#include "wnd.h"

void DDX_Radio(CDataExchange* dx, std::initializer_list<int> ids, int& value) {
    if (dx->Failed() || ids.size() == 0) return;
    // The first id of the group stands for the whole group when the exchange prepares its control.
    dx->PrepareCtrl(*ids.begin());
    HWND dialog = dx->m_pDlgWnd->m_hWnd;
    int index = 0;
    if (dx->m_bSaveAndValidate) {
        value = -1;
        for (int id : ids) {
            if (::IsDlgButtonChecked(dialog, id) == BST_CHECKED) {
                value = index;
                break;
            }
            ++index;
        }
        return;
    }
    for (int id : ids) {
        ::CheckDlgButton(dialog, id, index == value ? BST_CHECKED : BST_UNCHECKED);
        ++index;
    }
}
