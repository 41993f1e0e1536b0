#pragma once
// CCmdTarget and CCmdUI: commands (menu items, tool-bar buttons, accelerators) and
// their update handlers.
//
// A command target registers, usually in its constructor, what it does for a command
// id and how that command looks:
//     AddCommand(ID_FILE_SAVE, [this] { Save(); });
//     AddUpdate(ID_FILE_SAVE, [this](CCmdUI& ui) { ui.Enable(IsModified()); });
// A window routes a command through OnCmdMsg: the frame asks the active view, the view
// its document, then the frame itself, then the application (frame_wnd.h, view.h).
// The first target that has a handler runs it.
//
// Update handlers run when a menu pops up and, for tool-bar buttons and status panes,
// whenever the program becomes idle. A command for which no target has an update
// handler is enabled when some target has a command handler and disabled otherwise;
// a disabled command never runs (not even by its accelerator).

#include <windows.h>

#include <functional>
#include <map>
#include <string>

class CCmdUI;

// What a routed command asks of a target.
enum class CmdRequest {
    Execute,  // run the command handler
    Update,   // run the update handler on the CCmdUI
    Query,    // only tell whether a command handler exists
};

class CCmdTarget {
  public:
    CCmdTarget() = default;
    CCmdTarget(const CCmdTarget&) = delete;
    CCmdTarget& operator=(const CCmdTarget&) = delete;
    virtual ~CCmdTarget() = default;

    // Routes the request; true when this target or one it routes to has the handler.
    // The base looks at this target's own handlers only.
    virtual bool OnCmdMsg(UINT id, CmdRequest request, CCmdUI* ui);

  protected:
    void AddCommand(UINT id, std::function<void()> handler);
    void AddUpdate(UINT id, std::function<void(CCmdUI&)> handler);
    // For a contiguous range of ids; the handler gets the id.
    void AddCommandRange(UINT first, UINT last, std::function<void(UINT)> handler);
    void AddUpdateRange(UINT first, UINT last, std::function<void(CCmdUI&)> handler);

  private:
    struct Handlers {
        std::function<void(UINT)> command;
        std::function<void(CCmdUI&)> update;
    };
    Handlers* Find(UINT id);
    std::map<UINT, Handlers> m_single;
    struct Range {
        UINT first, last;
        Handlers handlers;
    };
    std::map<UINT, Range> m_ranges;  // keyed by the first id
};

// One user-interface element of a command being updated: a menu item, a tool-bar
// button or a status-bar pane. The base records what the handler asked for; the
// element kinds apply it to their element.
class CCmdUI {
  public:
    virtual ~CCmdUI() = default;

    virtual void Enable(BOOL on = TRUE);
    // 0 unchecked, 1 checked, 2 indeterminate.
    virtual void SetCheck(int check = 1);
    virtual void SetText(const std::string& text);

    // Asks target (with its routing) to update this element; with disableIfNoHandler a
    // command that nobody handles shows disabled.
    void DoUpdate(CCmdTarget* target, bool disableIfNoHandler);

    UINT m_nID = 0;
    BOOL m_bEnabled = TRUE;  // as last set through Enable
    bool m_bEnableChanged = false;

    // The menu item (menu pop-up updates).
    HMENU m_hMenu = nullptr;
    UINT m_nIndex = 0;
};

// Tells whether a command is enabled now, without touching any element (used before a
// menu or accelerator command runs).
bool IsCommandEnabled(CCmdTarget* target, UINT id);
