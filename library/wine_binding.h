#pragma once
// Binding of the Wine host module: when a Windows build of the library runs under Wine,
// the module "bvusbhost.dll" (a Linux shared object that Wine loads) takes over the
// transport table with its libusb functions. Tried once per process, at the first open.
//
// The decision logic is portable and takes its system calls from WineBindingOps, so that
// it is tested natively; wine_binding_win.cpp supplies the real operations.

#include <mutex>

#include "transport/transport_table.h"

// Entry of the host module: returns 0 after taking over the table, negative when refusing.
using WineHostEntryFn = int (*)(TransportTable* table);

// Shows the refusal message; replaceable so that tests do not block on a message box.
using WineMessageFn = void (*)(const char* text, const char* caption);

struct WineBindingOps {
    // True when the process runs under Wine (ntdll exports wine_get_version).
    bool (*runningUnderWine)();
    // Loads the host module from the library's own folder; null when it is not there.
    void* (*loadFromOwnFolder)();
    // Loads "bvusbhost.dll" by name through the Windows DLL search (a Wine user may
    // install the module once per prefix, as system32\bvusbhost.dll); null when it is not
    // found.
    void* (*loadByName)();
    // The module's export "bvusbhostentry", or null.
    WineHostEntryFn (*findEntry)(void* module);
    WineMessageFn message;
};

constexpr const char* kWineHostModuleName = "bvusbhost.dll";
constexpr const char* kWineHostEntryName = "bvusbhostentry";
constexpr const char* kWineMessageCaption = "Tessarin 770";

// The refusal text for a module result code.
void FormatWineRefusal(char* text, int size, int code);

// One binding attempt, only under Wine (on Windows the module does not exist and no file
// of its name is ever loaded): the library's own folder first, then the module by name.
// 0 (bound, or the module has no entry), -1 (not under Wine, or the module is missing),
// -2 (the module refused; the message was shown).
int BindWineTransportWith(TransportTable* table, const WineBindingOps& ops);

// The once-per-process guard. The first Run makes the attempt; a caller arriving
// meanwhile (the first open of another device) waits until the table is settled, so that
// no slot is called while the module rewrites them. Later calls return 0 and touch nothing.
class WineBindingOnce {
  public:
    int Run(TransportTable* table, const WineBindingOps& ops);
    void Reset();  // tests only

  private:
    std::mutex mutex_;
    bool probePending_ = true;
};

#ifdef _WIN32
// The Windows builds' binding (wine_binding_win.cpp), called by TS770_OpenDevice.
int BindWineTransport(TransportTable* table);
// Replaces the message shown on a refusal; null restores the message box.
void SetWineMessageHook(WineMessageFn hook);
// Tests only: makes the next BindWineTransport try again.
void ResetWineBindingForTests();
#endif
