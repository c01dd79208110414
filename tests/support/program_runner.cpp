/*
 * Builds shell command lines as strings, runs them through popen and splits what comes back into
 * output and status. ProgramScript makes the shell print the exit=N marker that RunScript looks
 * for and cuts off, so a script without it yields its output but no status.
 */
#include "tests/support/program_runner.h"

#include <array>
#include <cstdio>
#include <cstdlib>

#include <unistd.h>

namespace testing_support {

void WriteSimpleProfile(const TempDrive& drive) {
    drive.Write("WINDOWS/lmvd.ini",
                "[Users]\r\nBob=C:\\BOB\r\n[Users Additional Info]\r\nCurrentUser=Bob\r\n");
    drive.Write("BOB/prefs.js", "user_pref(\"a\", 1);\r\n");
    drive.MakeDirectory("BOB/Mail");
    drive.Write("EUDORA/eudora.ini", "[Settings]\r\nRealName=Ann\r\n");
}

std::string ProgramPath() {
    return PRIMPORT_BINARY_DIR "/postrider-import";
}

std::string ProgramCommand(const TempDrive& drive, const std::string& arguments,
                           const std::string& program) {
    return "PRIMPORT_DRIVES='C=" + drive.root() + "' PRIMPORT_WINDIR='C:\\WINDOWS' '" + program +
           "' " + arguments;
}

Outcome RunScript(const std::string& script) {
    Outcome outcome;
    FILE* pipe = popen(script.c_str(), "r");
    // The outcome keeps its initial status of -1, which no exit code can equal.
    if (pipe == nullptr)
        return outcome;
    std::array<char, 4096> chunk;
    size_t count;
    while ((count = fread(chunk.data(), 1, chunk.size(), pipe)) > 0) {
        outcome.output.append(chunk.data(), count);
    }
    pclose(pipe);
    // Searching from the end leaves an earlier "exit=" printed by the program in the output:
    // "done\nexit=3\n" gives output "done\n" and status 3.
    size_t mark = outcome.output.rfind("exit=");
    if (mark != std::string::npos) {
        outcome.status = std::atoi(outcome.output.c_str() + mark + 5);
        outcome.output.erase(mark);
    }
    return outcome;
}

bool CanRunAlone() {
    return std::system("unshare -fp --mount-proc true >/dev/null 2>&1") == 0;
}

Outcome RunScriptAlone(const TempDrive& drive, const std::string& script) {
    if (!CanRunAlone())
        return RunScript(script);
    // Going through a file keeps the script's own quotes out of the quoted sh command.
    drive.Write("alone.sh", script + "\n");
    return RunScript("unshare -fp --mount-proc sh '" + drive.Host("alone.sh") + "'");
}

std::string ProgramScript(const TempDrive& drive, const std::string& arguments,
                          const std::string& before) {
    // Nothing is put between before and the command, so before must end with its own separator or
    // be a prefix ending in a space.
    return before + ProgramCommand(drive, arguments) + " 2>&1; echo \"exit=$?\"";
}

bool UnprivilegedPrefix(const TempDrive& drive, std::string& prefix) {
    prefix.clear();
    if (geteuid() != 0)
        return true;
    if (std::system("command -v setpriv >/dev/null") != 0)
        return false;
    const std::string open = "chmod -R a+rwX '" + drive.root() + "'";
    if (std::system(open.c_str()) != 0)
        return false;
    const std::string asNobody = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
    // A build in a directory only root may enter cannot be run as nobody.
    const std::string reachable = asNobody + "test -x '" + ProgramPath() + "'";
    if (std::system(reachable.c_str()) != 0)
        return false;
    // The program's command starts with variable assignments, which the shell accepts only in
    // front; after setpriv, env has to apply them.
    prefix = asNobody + "env ";
    return true;
}

Outcome RunProgram(const TempDrive& drive, const std::string& arguments,
                   const std::string& before) {
    return RunScript(ProgramScript(drive, arguments, before));
}

}  // namespace testing_support
