#include "corr_thread_priority.h"

// A higher priority than the default needs privileges on Linux; the counting threads
// run at the normal priority there.
void RaiseCurrentThreadPriority() {}
