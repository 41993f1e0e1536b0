#pragma once
// The step program of the sequencer: which paths it accepts, how its path is shown,
// and the exact start it gets.

#include <string>

#include "process_runner.h"

// Longest accepted program path (characters); longer ones are refused, never cut.
constexpr std::size_t kMaxProgramPath = 3999;

bool IsBatchFile(const std::string& path);
// A full path (drive and backslash, or a network path) of acceptable length; a batch
// file's path must not contain '%', which its interpreter would expand.
bool ProgramPathAcceptable(const std::string& path);
// An acceptable path that names an existing regular file.
bool ProgramUsable(ProcessRunner& runner, const std::string& path);
// The folder part of a full path ("C:\" for a program in the root).
std::string FolderOfPath(const std::string& path);
// The path as the dialog's label shows it: whole up to 42 characters, else its first
// 3, " ... " and its last 32.
std::string PathLabel(const std::string& path);

// The start of path with the argument text (" <index> <auxiliary>"): the program
// itself as the application, quoted on the command line, started in its own folder;
// a batch file through the system's command interpreter, named by its full path.
ProgramLaunch BuildLaunch(const std::string& path, const std::string& arguments, bool hide,
                          const std::string& systemFolder);
