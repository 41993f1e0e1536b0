/*
 * Maps command ids to execute and update handlers, with single ids looked up before ranges.
 * OnCmdMsg answers Execute, Update and Query requests from them. CCmdUI::DoUpdate asks for Update
 * first and, when no update handler exists, can enable the element by whether a command handler
 * exists. IsCommandEnabled runs this with a probe that has no menu.
 */
#include "cmd_target.h"

CCmdTarget::Handlers* CCmdTarget::Find(UINT id) {
    auto single = m_single.find(id);
    if (single != m_single.end()) return &single->second;
    // Ranges are keyed by their first id, so the walk goes back from the first range starting
    // above id. With ranges 100-110 and 105-106 and id 108, it checks 105-106 and then matches
    // 100-110.
    auto range = m_ranges.upper_bound(id);
    while (range != m_ranges.begin()) {
        --range;
        if (id >= range->second.first && id <= range->second.last) return &range->second.handlers;
    }
    return nullptr;
}

bool CCmdTarget::OnCmdMsg(UINT id, CmdRequest request, CCmdUI* ui) {
    Handlers* handlers = Find(id);
    if (!handlers) return false;
    switch (request) {
        case CmdRequest::Execute:
            if (!handlers->command) return false;
            handlers->command(id);
            return true;
        case CmdRequest::Update:
            if (!handlers->update || !ui) return false;
            handlers->update(*ui);
            return true;
        case CmdRequest::Query:
            // Query only reports whether a command handler exists.
            return static_cast<bool>(handlers->command);
    }
    return false;
}

void CCmdTarget::AddCommand(UINT id, std::function<void()> handler) {
    m_single[id].command = [h = std::move(handler)](UINT) { h(); };
}

void CCmdTarget::AddUpdate(UINT id, std::function<void(CCmdUI&)> handler) {
    m_single[id].update = std::move(handler);
}

void CCmdTarget::AddCommandRange(UINT first, UINT last, std::function<void(UINT)> handler) {
    // A range with the same first id reuses its entry, and last is overwritten, so the new extent
    // holds for both of its handlers.
    Range& range = m_ranges.try_emplace(first, Range{first, last, {}}).first->second;
    range.last = last;
    range.handlers.command = std::move(handler);
}

void CCmdTarget::AddUpdateRange(UINT first, UINT last, std::function<void(CCmdUI&)> handler) {
    Range& range = m_ranges.try_emplace(first, Range{first, last, {}}).first->second;
    range.last = last;
    range.handlers.update = std::move(handler);
}

void CCmdUI::Enable(BOOL on) {
    m_bEnabled = on;
    m_bEnableChanged = true;
    if (m_hMenu) {
        ::EnableMenuItem(m_hMenu, m_nIndex, MF_BYPOSITION | (on ? MF_ENABLED : MF_GRAYED));
    }
}

void CCmdUI::SetCheck(int check) {
    if (m_hMenu) {
        ::CheckMenuItem(m_hMenu, m_nIndex, MF_BYPOSITION | (check ? MF_CHECKED : MF_UNCHECKED));
    }
}

void CCmdUI::SetText(const std::string& text) {
    if (!m_hMenu) return;
    MENUITEMINFOA info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_STRING;
    info.dwTypeData = const_cast<char*>(text.c_str());
    ::SetMenuItemInfoA(m_hMenu, m_nIndex, TRUE, &info);
}

void CCmdUI::DoUpdate(CCmdTarget* target, bool disableIfNoHandler) {
    // Reset so that a call to Enable by an update handler shows up.
    m_bEnableChanged = false;
    if (target && target->OnCmdMsg(m_nID, CmdRequest::Update, this)) return;
    // Reached only when there is no update handler; the element is then enabled exactly when a
    // command handler exists.
    if (disableIfNoHandler && !m_bEnableChanged) {
        Enable(target && target->OnCmdMsg(m_nID, CmdRequest::Query, nullptr));
    }
}

bool IsCommandEnabled(CCmdTarget* target, UINT id) {
    // Without a menu, Enable only records the state in m_bEnabled.
    CCmdUI probe;  // no element: only records what the handlers ask for
    probe.m_nID = id;
    probe.DoUpdate(target, true);
    return probe.m_bEnabled != FALSE;
}
