// The host services of system.h on Linux: the environment, the process list
// under /proc, sleeping, the stopping signals, and the standard streams.
#include "platform/system.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/random.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <string>

#include "platform/posix_calls.h"

namespace platform {
namespace {

// Enough for the program path that starts a process's command line; a longer
// argv[0] is cut, which leaves only its last component unreliable.
constexpr size_t kCommandLineBytes = 4096;

// The first stopping signal, 0 for none; read by the import's workers too.
std::atomic<int> interruptSignal{0};
static_assert(std::atomic<int>::is_always_lock_free, "set from a signal handler");

void OnInterruptSignal(int signalNumber) {
    int none = 0;
    interruptSignal.compare_exchange_strong(none, signalNumber);
}

bool IsProcessDirectory(const char* name) {
    if (*name == '\0')
        return false;
    for (const char* c = name; *c != '\0'; ++c) {
        if (*c < '0' || *c > '9')
            return false;
    }
    return true;
}

// The last component of a program path, after the last '/' or '\' (a program
// run under Wine shows its Windows path).
std::string_view LastComponent(std::string_view path) {
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// argv[0] of a process: its command line up to the first NUL.
std::string ReadProgramArgument(const std::string& processDirectory) {
    const int fd = open((processDirectory + "/cmdline").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    std::array<char, kCommandLineBytes> buffer;
    ssize_t count;
    do {
        count = read(fd, buffer.data(), buffer.size());
    } while (count < 0 && errno == EINTR);
    close(fd);
    if (count <= 0)
        return {};
    const std::string_view text(buffer.data(), static_cast<size_t>(count));
    return std::string(text.substr(0, text.find('\0')));
}

// The program file of a process (the /proc/PID/exe link), without the mark
// the kernel adds once the file has been deleted.
std::string ReadProgramFile(const std::string& processDirectory) {
    std::array<char, kCommandLineBytes> buffer;
    const ssize_t length =
        readlink((processDirectory + "/exe").c_str(), buffer.data(), buffer.size());
    if (length <= 0)
        return {};
    std::string target(buffer.data(), static_cast<size_t>(length));
    constexpr std::string_view kDeleted = " (deleted)";
    if (target.ends_with(kDeleted))
        target.resize(target.size() - kDeleted.size());
    return target;
}

// Offers both names of one process; false when visit asked to stop.
bool VisitProcess(const std::string& processDirectory,
                  const std::function<bool(std::string_view)>& visit) {
    const std::string argument = ReadProgramArgument(processDirectory);
    const std::string_view fromArgument = LastComponent(argument);
    if (!fromArgument.empty() && !visit(fromArgument))
        return false;
    const std::string file = ReadProgramFile(processDirectory);
    const std::string_view fromFile = LastComponent(file);
    if (fromFile.empty() || fromFile == fromArgument)
        return true;
    return visit(fromFile);
}

// A process directory belongs to the effective user of its process.
bool IsOwnedBy(const std::string& processDirectory, uid_t user) {
    struct stat status;
    return stat(processDirectory.c_str(), &status) == 0 && status.st_uid == user;
}

}  // namespace

std::optional<std::string> GetEnvironment(const char* name) {
    const char* value = getenv(name);
    if (value == nullptr)
        return std::nullopt;
    return std::string(value);
}

void ForEachRunningProgram(const std::function<bool(std::string_view programName)>& visit) {
    DIR* proc = opendir("/proc");
    if (proc == nullptr)
        return;
    const uid_t self = geteuid();
    while (const dirent* entry = readdir(proc)) {
        if (!IsProcessDirectory(entry->d_name))
            continue;
        const std::string processDirectory = std::string("/proc/") + entry->d_name;
        if (!IsOwnedBy(processDirectory, self))
            continue;
        if (!VisitProcess(processDirectory, visit))
            break;
    }
    closedir(proc);
}

// Sleeps the whole time across signals, unless one of them asked the
// program to stop.
void SleepMilliseconds(unsigned milliseconds) {
    timespec remaining{static_cast<time_t>(milliseconds / 1000),
                       static_cast<long>(milliseconds % 1000) * 1000000L};
    while (nanosleep(&remaining, &remaining) != 0 && errno == EINTR) {
        if (InterruptRequested())
            return;
    }
}

// The program never forks without exec, so its id stays what it was.
unsigned long CurrentProcessId() {
    static const unsigned long id = static_cast<unsigned long>(getpid());
    return id;
}

// Without a random source the rest of the name stays "0"s: guessable, but the
// files are created exclusively, so a guessed name can make a creation fail,
// never expose a file.
std::string RandomName(size_t length) {
    static constexpr std::string_view kAlphabet =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string name(length, '0');
    size_t filled = 0;
    while (filled < length) {
        unsigned char bytes[64];
        const ssize_t got = getrandom(bytes, std::min(sizeof bytes, length - filled), 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        for (ssize_t i = 0; i < got; ++i)
            name[filled++] = kAlphabet[bytes[i] % kAlphabet.size()];
    }
    return name;
}

void InstallInterruptHandler() {
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = OnInterruptSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int stopping : {SIGINT, SIGTERM, SIGQUIT})
        sigaction(stopping, &action, nullptr);
    // Started under nohup, the run is meant to outlive its terminal.
    struct sigaction hangup;
    if (sigaction(SIGHUP, nullptr, &hangup) == 0 && hangup.sa_handler != SIG_IGN)
        sigaction(SIGHUP, &action, nullptr);
    // A reader of standard error that went away must not end the run before
    // it has cleaned up; the failed write is simply lost.
    signal(SIGPIPE, SIG_IGN);
}

bool InterruptRequested() {
    return interruptSignal != 0;
}

int InterruptSignal() {
    return interruptSignal;
}

void ForgetInterrupt() {
    interruptSignal = 0;
}

unsigned UsableProcessors() {
    cpu_set_t processors;
    CPU_ZERO(&processors);
    if (sched_getaffinity(0, sizeof processors, &processors) != 0)
        return 1;
    return static_cast<unsigned>(std::max(CPU_COUNT(&processors), 1));
}

size_t RaiseOpenFileLimit(size_t limit) {
    rlimit files{};
    if (getrlimit(RLIMIT_NOFILE, &files) != 0)
        return 0;
    const rlim_t wanted = files.rlim_max == RLIM_INFINITY
                              ? static_cast<rlim_t>(limit)
                              : std::min(files.rlim_max, static_cast<rlim_t>(limit));
    if (files.rlim_cur != RLIM_INFINITY && files.rlim_cur < wanted) {
        rlimit raised = files;
        raised.rlim_cur = wanted;
        if (setrlimit(RLIMIT_NOFILE, &raised) == 0)
            files = raised;
    }
    return files.rlim_cur == RLIM_INFINITY
               ? limit
               : static_cast<size_t>(std::min(files.rlim_cur, static_cast<rlim_t>(limit)));
}

bool StandardErrorIsTerminal() {
    return isatty(STDERR_FILENO) == 1;
}

bool StandardOutputIsTerminal() {
    return isatty(STDOUT_FILENO) == 1;
}

namespace {

// Writes everything, across interruptions and partial writes; the errno of
// the write that failed, 0 when all was written.
int WriteAll(int descriptor, std::string_view text) {
    const char* next = text.data();
    size_t left = text.size();
    while (left > 0) {
        const ssize_t written = HostCalls().write(descriptor, next, left);
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0)
            return errno;
        if (written == 0)
            return EIO;
        next += written;
        left -= static_cast<size_t>(written);
    }
    return 0;
}

}  // namespace

// There is nowhere left to report a failure of standard error.
void WriteStandardError(std::string_view text) {
    (void)WriteAll(STDERR_FILENO, text);
}

std::optional<std::string> WriteStandardOutput(std::string_view text) {
    const int error = WriteAll(STDOUT_FILENO, text);
    if (error == 0)
        return std::nullopt;
    return std::string(std::strerror(error));
}

}  // namespace platform
