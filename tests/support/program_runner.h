// Running the built program as a batch user does, through the shell, on the
// drive map of a scratch drive.
#pragma once

#include <string>

#include "tests/support/temp_drive.h"

namespace testing_support {

struct Outcome {
    int status = -1;
    std::string output;  // what the script printed before its "exit=N" line
};

// Lays out a profile Bob (the current user) with an empty mail directory
// and prefs.js, and an Eudora directory with eudora.ini giving a real name.
void WriteSimpleProfile(const TempDrive& drive);

// The built program.
std::string ProgramPath();

// The command that starts the program (the built one, or a copy at program)
// with drive as drive C and C:\WINDOWS as the Windows directory, followed
// by arguments.
std::string ProgramCommand(const TempDrive& drive, const std::string& arguments,
                           const std::string& program = ProgramPath());

// Runs a shell script; its last output "exit=N" becomes the status.
Outcome RunScript(const std::string& script);

// Whether scripts can run in a process namespace of their own (root, or a
// host that allows namespaces to anyone).
bool CanRunAlone();

// Runs a script as RunScript does, in a process namespace of its own when
// CanRunAlone: what it starts is seen by no other program on the machine, no
// other test's stand-in suite is seen by it, and all of it ends with the
// script. Elsewhere the script runs as it is.
Outcome RunScriptAlone(const TempDrive& drive, const std::string& script);

// The script that runs the program with arguments after the shell commands
// of before, standard output and standard error together, then says its
// status.
std::string ProgramScript(const TempDrive& drive, const std::string& arguments,
                          const std::string& before = "");

// What goes before the program's command so that file modes bind it: for
// root, setpriv to the user "nobody", with everything on the drive opened to
// all (modes a test sets afterwards then hold); for anyone else, nothing.
// False when root has no setpriv, or nobody may not run the built program
// (a build below a directory only root may enter).
bool UnprivilegedPrefix(const TempDrive& drive, std::string& prefix);

// Runs the program with arguments (after the shell commands of before),
// standard output and standard error together.
Outcome RunProgram(const TempDrive& drive, const std::string& arguments,
                   const std::string& before = "");

}  // namespace testing_support
