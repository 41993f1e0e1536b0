#pragma once
// Process-wide values of the acquisition program that every part calling the
// library reads.

#include <atomic>
#include <string>

// Device index passed to every library call of the program; -1 while none is open.
// Read by worker threads, written by the discovery on the user-interface thread.
extern std::atomic<int> CurrentDeviceIndex;
// Serial number text of the open instrument; "nodev" from start and before each
// open attempt of an index.
extern std::string DeviceSerialText;
// Model text of the initialised instrument; empty from start.
extern std::string DeviceModelText;

// Main window placement from the profile; all four 0: the system places the window.
struct WindowPlacement {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};
extern WindowPlacement MainWindowPlacement;
