#include "wine_binding.h"

#include <cstdio>

void FormatWineRefusal(char* text, int size, int code) {
    std::snprintf(text, static_cast<size_t>(size),
                  "The Tessarin software appears to be running under Wine,\n"
                  "however, bvusbhost.dll.so reported error code %1d.",
                  code);
}

int BindWineTransportWith(TransportTable* table, const WineBindingOps& ops) {
    // On real Windows the module does not exist: never look for it there, so that no
    // file of that name elsewhere on the search path can be loaded into the process.
    if (!ops.runningUnderWine()) return -1;
    void* module = ops.loadFromOwnFolder();
    if (module == nullptr) module = ops.loadByName();
    if (module == nullptr) return -1;
    WineHostEntryFn entry = ops.findEntry(module);
    if (entry == nullptr) return 0;  // the module stays loaded, the table unchanged
    const int code = entry(table);
    if (code >= 0) return 0;
    char text[160];
    FormatWineRefusal(text, sizeof text, code);
    if (ops.message != nullptr) ops.message(text, kWineMessageCaption);
    return -2;
}

int WineBindingOnce::Run(TransportTable* table, const WineBindingOps& ops) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!probePending_) return 0;
    probePending_ = false;
    return BindWineTransportWith(table, ops);
}

void WineBindingOnce::Reset() {
    std::lock_guard<std::mutex> lock(mutex_);
    probePending_ = true;
}
