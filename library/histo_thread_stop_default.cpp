// Stand-in for StopHistoThread while the library has no histogramming thread: with no
// thread there is nothing to stop. The measurement code's own StopHistoThread replaces
// this file in the library's sources.

#include "histo_thread_stop.h"

int StopHistoThread(int /*devidx*/) {
    return 0;
}
