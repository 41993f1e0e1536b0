#pragma once
// Raises the calling thread to the highest normal priority where the system allows it
// without privileges (Windows); elsewhere it leaves the priority alone.
void RaiseCurrentThreadPriority();
