// The rest of what the program needs from its host: the environment, running
// programs, time, interruption and the terminal.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The value of an environment variable, or nothing when it is not set.
std::optional<std::string> GetEnvironment(const char* name);

// Calls visit with the program-file name of each running process (the last
// component of its program path, as Linux or a Windows compatibility layer
// started it: "lumivard.exe", "LUMIVARD.EXE", "lumivard"), until visit returns
// false. Only processes of this program's own user are visited; those that
// cannot be read are passed over.
void ForEachRunningProgram(const std::function<bool(std::string_view programName)>& visit);

void SleepMilliseconds(unsigned milliseconds);

// This process's id, so that temporary files can name their writer.
unsigned long CurrentProcessId();
// length letters and digits from the host's random source, for file names
// nobody can guess.
std::string RandomName(size_t length);

// From now on SIGINT, SIGTERM, SIGQUIT and SIGHUP (a closed terminal; unless
// nohup ignores it) set the interrupt flag instead of ending the process,
// and SIGPIPE is ignored.
void InstallInterruptHandler();
// The interrupt flag is set.
bool InterruptRequested();
// The first signal that set the flag; 0 for none.
int InterruptSignal();
// Clears the flag, once the interrupt has been dealt with.
void ForgetInterrupt();

// The processors this process may run on (its affinity mask), at least 1.
unsigned UsableProcessors();

// True when standard error, or standard output, is a terminal.
// The files the process may hold open at once, first raised as far as the
// system lets it (at most limit): the soft limit is often far below the hard one.
size_t RaiseOpenFileLimit(size_t limit);

bool StandardErrorIsTerminal();
bool StandardOutputIsTerminal();
// Write bytes to standard error or standard output as they are. When
// standard error fails (closed, or a pipe nobody reads) the text is lost and
// nothing else happens; for standard output the system's reason is returned
// ("No space left on device"), nothing when all was written.
void WriteStandardError(std::string_view text);
[[nodiscard]] std::optional<std::string> WriteStandardOutput(std::string_view text);

}  // namespace platform
