#pragma once
// What the sequencer needs of the operating system: what kind of entry a path names,
// a detached thread for each step, and a program run to its end. The Windows build
// uses CreateThread and CreateProcess (process_runner_win.cpp); tests pass a fake.

#include <functional>
#include <string>

enum class PathKind { Missing, RegularFile, Folder, Other };

// One start of the step program, as prepared by BuildLaunch (program_launch.h).
struct ProgramLaunch {
    std::string application;  // the program started (never searched for)
    std::string commandLine;  // as the program receives it
    std::string folder;       // its working folder
    bool hide = false;        // ask for its window to be hidden
};

class ProcessRunner {
  public:
    virtual ~ProcessRunner() = default;
    virtual PathKind Probe(const std::string& path) = 0;
    // The folder of the system's own programs (where the command interpreter is).
    virtual std::string SystemFolder() = 0;
    // Starts body on a thread of its own that nobody joins; false with the system's
    // error text ("CreateThread failed with error ...") when it could not start.
    virtual bool StartThread(std::function<void()> body, std::string* errorText) = 0;
    // Runs the program and waits for its end: 0 with its exit code; -1 when it could
    // not be started, -2 when its exit code could not be read, each with the system's
    // error text.
    virtual int RunAndWait(const ProgramLaunch& launch, int* exitCode, std::string* errorText) = 0;
};
