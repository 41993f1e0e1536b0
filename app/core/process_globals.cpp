/*
 * Defines the process-wide device state and the window placement with their start values.
 */
#include "process_globals.h"

std::atomic<int> CurrentDeviceIndex{-1};
std::string DeviceSerialText = "nodev";
std::string DeviceModelText;
WindowPlacement MainWindowPlacement;
