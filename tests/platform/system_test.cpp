/*
 * Exercises the platform functions against the running system: real processes, raised signals, the
 * open file limit and bytes sent to standard error. Much of this state belongs to the whole
 * process, so the signal and limit tests save it first and put it back in their last lines, while
 * the environment and write tests use scope objects.
 */
#include "platform/system.h"

#include <errno.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <iterator>

#include "tests/platform/host_scopes.h"

extern char** environ;

namespace platform {
namespace {

using testing_support::ScopedEnvironment;

// Returning false ends the walk at the first match. If it went on, the next name would overwrite
// found and the match would be lost.
bool IsRunning(std::string_view program) {
    bool found = false;
    ForEachRunningProgram([&](std::string_view name) {
        found = name == program;
        return !found;
    });
    return found;
}

TEST(SystemTest, GetEnvironment) {
    ScopedEnvironment set("PRIMPORT_TEST_VALUE", "a value");
    EXPECT_EQ(GetEnvironment("PRIMPORT_TEST_VALUE"), "a value");
    ScopedEnvironment unset("PRIMPORT_TEST_VALUE", std::nullopt);
    EXPECT_EQ(GetEnvironment("PRIMPORT_TEST_VALUE"), std::nullopt);
}

TEST(SystemTest, FindsItsOwnProgram) {
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").filename().string();
    EXPECT_TRUE(IsRunning(self)) << self;
    EXPECT_FALSE(IsRunning("no-such-program-is-running.exe"));
}

TEST(SystemTest, StopsWhenTheVisitorSaysSo) {
    int visits = 0;
    ForEachRunningProgram([&](std::string_view) {
        ++visits;
        return false;
    });
    EXPECT_EQ(visits, 1);
}

// A program run under Wine shows its Windows path as argv[0].
TEST(SystemTest, FindsAProgramByTheLastPartOfAWindowsPath) {
    const char* sleep = "/bin/sleep";
    if (access(sleep, X_OK) != 0)
        GTEST_SKIP() << "no /bin/sleep";
    // argv[0] need not name the file being run, so /bin/sleep can carry a Windows path here.
    char argument0[] = "C:\\Program Files\\Lumivard\\lumivard.exe";
    char argument1[] = "30";
    char* arguments[] = {argument0, argument1, nullptr};
    pid_t child = 0;
    ASSERT_EQ(posix_spawn(&child, sleep, nullptr, nullptr, arguments, environ), 0);
    bool found = false;
    // At most 500 tries 10 ms apart, about 5 seconds of waiting. The child sleeps for 30, so it
    // does not end by itself while it is looked for.
    for (int attempt = 0; attempt < 500 && !found; ++attempt) {
        found = IsRunning("lumivard.exe");
        if (!found)
            SleepMilliseconds(10);
    }
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    EXPECT_TRUE(found);
}

// Every stopping signal sets the flag and the first one is kept; a hang-up
// that nohup ignores stays ignored, and SIGPIPE is ignored.
TEST(SystemTest, InterruptSignalsSetTheFlagAndTheFirstSignalIsKept) {
    constexpr int kSignals[] = {SIGINT, SIGTERM, SIGQUIT, SIGHUP, SIGPIPE};
    struct sigaction previous[std::size(kSignals)];
    for (size_t i = 0; i < std::size(kSignals); ++i)
        sigaction(kSignals[i], nullptr, &previous[i]);
    InstallInterruptHandler();
    for (int first : {SIGINT, SIGTERM, SIGQUIT, SIGHUP}) {
        SCOPED_TRACE(first);
        ForgetInterrupt();
        EXPECT_FALSE(InterruptRequested());
        EXPECT_EQ(InterruptSignal(), 0);
        raise(first);
        // The second signal differs from the first in each round: SIGTERM after SIGINT, SIGINT
        // after the other three.
        raise(first == SIGINT ? SIGTERM : SIGINT);
        EXPECT_TRUE(InterruptRequested());
        EXPECT_EQ(InterruptSignal(), first);
    }
    ForgetInterrupt();
    raise(SIGPIPE);
    EXPECT_FALSE(InterruptRequested());

    // The ignore must be set before the handler is installed again, since it is the installation
    // that has to notice it.
    signal(SIGHUP, SIG_IGN);
    InstallInterruptHandler();
    raise(SIGHUP);
    EXPECT_FALSE(InterruptRequested());
    for (size_t i = 0; i < std::size(kSignals); ++i)
        sigaction(kSignals[i], &previous[i], nullptr);
}

int writesLeftToInterrupt = 0;

// Fails with EINTR while the counter lasts, then takes at most two bytes a call. The 29-byte
// message below thus needs two retries and 15 writes, the last of one byte.
ssize_t TwoBytesAtATime(int fd, const void* buffer, size_t count) {
    if (writesLeftToInterrupt > 0) {
        --writesLeftToInterrupt;
        errno = EINTR;
        return -1;
    }
    return ::write(fd, buffer, std::min<size_t>(count, 2));
}

// The soft limit rises to what was asked, never past the hard limit, and
// never falls.
TEST(SystemTest, TheOpenFileLimitRisesAsFarAsTheSystemLets) {
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &before), 0);
    if (before.rlim_max != RLIM_INFINITY && before.rlim_max < 64)
        GTEST_SKIP() << "a hard limit below 64 open files";
    // Only the soft limit is lowered. The hard limit stays, so the soft one can be raised again
    // without privileges.
    rlimit lowered = before;
    lowered.rlim_cur = 32;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &lowered), 0);
    const size_t hard =
        before.rlim_max == RLIM_INFINITY ? SIZE_MAX : static_cast<size_t>(before.rlim_max);
    EXPECT_EQ(RaiseOpenFileLimit(48), 48u);
    EXPECT_EQ(RaiseOpenFileLimit(16), 16u);  // what it may hold of the 16 asked for
    rlimit now{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &now), 0);
    EXPECT_EQ(now.rlim_cur, 48u);
    // Asks for more than the system is likely to allow, so the result is the hard limit unless
    // that is larger still.
    EXPECT_EQ(RaiseOpenFileLimit(SIZE_MAX / 2), std::min(hard, SIZE_MAX / 2));
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &before), 0);
}

TEST(SystemTest, WriteStandardErrorWritesEverything) {
    testing_support::ScopedStandardError standardError;
    {
        testing_support::ScopedHostCalls calls;
        HostCalls().write = TwoBytesAtATime;
        writesLeftToInterrupt = 2;
        WriteStandardError("postrider-import: odd length\n");
    }
    EXPECT_EQ(standardError.Text(), "postrider-import: odd length\n");
}

}  // namespace
}  // namespace platform
