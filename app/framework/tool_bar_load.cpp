// CToolBar from a TOOLBAR resource, and gaps that hold controls.
#include "controls.h"
#include "tool_bar.h"

namespace {
constexpr WORD kToolBarType = 241;  // RT_TOOLBAR

struct ToolBarLayout {
    int width = 0;
    int height = 0;
    std::vector<UINT> ids;  // 0 for a gap
};

// Two layouts of the TOOLBAR resource exist: WORD fields (version 1, image width and
// height, item count, items) as the class library's compiler writes them, and DWORD
// fields without a version (image width and height, item count, items) as windres
// writes them. The size tells them apart.
bool ParseToolBar(const BYTE* data, DWORD size, ToolBarLayout* out) {
    auto word = [&](size_t i) { return static_cast<UINT>(data[2 * i] | data[2 * i + 1] << 8); };
    auto dword = [&](size_t i) {
        return static_cast<UINT>(data[4 * i] | data[4 * i + 1] << 8 | data[4 * i + 2] << 16 |
                                 static_cast<UINT>(data[4 * i + 3]) << 24);
    };
    if (size >= 12) {
        const UINT count = dword(2);
        if (count < 1000 && size == 12u + 4u * count) {
            out->width = static_cast<int>(dword(0));
            out->height = static_cast<int>(dword(1));
            for (UINT i = 0; i < count; ++i) out->ids.push_back(dword(3 + i));
            return true;
        }
    }
    if (size >= 8 && word(0) == 1) {
        const UINT count = word(3);
        if (size < 8u + 2u * count) return false;
        out->width = static_cast<int>(word(1));
        out->height = static_cast<int>(word(2));
        for (UINT i = 0; i < count; ++i) out->ids.push_back(word(4 + i));
        return true;
    }
    return false;
}
}  // namespace

BOOL CToolBar::LoadToolBar(UINT id) {
    HINSTANCE instance = ::GetModuleHandleA(nullptr);
    HRSRC found = ::FindResourceA(instance, MAKEINTRESOURCEA(id), MAKEINTRESOURCEA(kToolBarType));
    if (!found) return FALSE;
    HGLOBAL loaded = ::LoadResource(instance, found);
    const auto* data = loaded ? static_cast<const BYTE*>(::LockResource(loaded)) : nullptr;
    ToolBarLayout layout;
    if (!data || !ParseToolBar(data, ::SizeofResource(instance, found), &layout)) return FALSE;
    int images = 0;
    for (UINT item : layout.ids) images += item != ID_SEPARATOR;
    SendMessage(TB_SETBITMAPSIZE, 0, MAKELPARAM(layout.width, layout.height));
    SendMessage(TB_SETBUTTONSIZE, 0, MAKELPARAM(layout.width + 7, layout.height + 7));
    // The grey 0xC0C0C0 is the pictures' background: masked out, so that enabled buttons
    // show the button colour and disabled ones their embossed shape.
    HIMAGELIST list = ImageList_LoadImageA(instance, MAKEINTRESOURCEA(id), layout.width, 0,
                                           RGB(192, 192, 192), IMAGE_BITMAP, LR_CREATEDIBSECTION);
    if (!list || ImageList_GetImageCount(list) < images) {
        if (list) ImageList_Destroy(list);
        return FALSE;
    }
    if (m_images) ImageList_Destroy(m_images);
    m_images = list;
    SendMessage(TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(list));
    return SetButtons(layout.ids.data(), static_cast<int>(layout.ids.size()));
}

CToolBar::~CToolBar() {
    if (m_hWnd && ::IsWindow(m_hWnd)) ::SendMessageA(m_hWnd, TB_SETIMAGELIST, 0, 0);
    if (m_images) ImageList_Destroy(m_images);
}

void CToolBar::SetButtonSeparator(int index, UINT id, int width) {
    if (index < 0 || index >= GetCount()) return;
    SendMessage(TB_DELETEBUTTON, static_cast<WPARAM>(index));
    TBBUTTON gap{};
    gap.iBitmap = width;  // a gap's width in pixels
    gap.idCommand = static_cast<int>(id);
    gap.fsState = TBSTATE_ENABLED;
    gap.fsStyle = BTNS_SEP;
    SendMessage(TB_INSERTBUTTONA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&gap));
    m_ids[static_cast<size_t>(index)] = id;
    m_gaps[static_cast<size_t>(index)] = true;
}

void CToolBar::GetItemRect(int index, RECT* rect) const {
    *rect = RECT{};
    ::SendMessageA(m_hWnd, TB_GETITEMRECT, static_cast<WPARAM>(index),
                   reinterpret_cast<LPARAM>(rect));
}

int CToolBar::CommandToIndex(UINT id) const {
    for (size_t i = 0; i < m_ids.size(); ++i) {
        if (m_ids[i] == id) return static_cast<int>(i);
    }
    return -1;
}
