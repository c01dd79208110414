// Scoped changes to the test process's host state, each undone at the end of
// its scope: an environment variable, the current directory, the effective
// user, and one of the replaceable host calls.
#pragma once

#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <optional>
#include <string>

#include "platform/drive_map.h"
#include "platform/posix_calls.h"

namespace testing_support {

// Sets (or, with nothing, unsets) a variable; restores it and rereads the
// drive map at the end.
class ScopedEnvironment {
  public:
    ScopedEnvironment(const char* name, std::optional<std::string> value) : name_(name) {
        if (const char* old = getenv(name))
            previous_ = old;
        Apply(value);
    }
    ~ScopedEnvironment() {
        Apply(previous_);
        platform::ReloadDriveMap();
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

  private:
    void Apply(const std::optional<std::string>& value) {
        if (value) {
            setenv(name_, value->c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }

    const char* name_;
    std::optional<std::string> previous_;
};

class ScopedCurrentDirectory {
  public:
    explicit ScopedCurrentDirectory(const std::string& directory) {
        char buffer[PATH_MAX];
        if (getcwd(buffer, sizeof buffer) != nullptr)
            previous_ = buffer;
        changed_ = chdir(directory.c_str()) == 0;
    }
    ~ScopedCurrentDirectory() {
        if (!previous_.empty() && chdir(previous_.c_str()) != 0)
            abort();
    }
    ScopedCurrentDirectory(const ScopedCurrentDirectory&) = delete;
    ScopedCurrentDirectory& operator=(const ScopedCurrentDirectory&) = delete;
    bool changed() const { return changed_; }

  private:
    std::string previous_;
    bool changed_ = false;
};

// Permission checks only bite below root: a test run as root acts as the
// user "nobody" (65534) for the scope; anyone else stays who they are.
// Files the scope must reach need world permissions.
class ScopedUnprivileged {
  public:
    ScopedUnprivileged() {
        if (geteuid() != 0)
            return;
        switched_ = setegid(kNobody) == 0 && seteuid(kNobody) == 0;
        if (!switched_)
            Restore();
        ok_ = switched_;
    }
    ~ScopedUnprivileged() {
        if (switched_)
            Restore();
    }
    ScopedUnprivileged(const ScopedUnprivileged&) = delete;
    ScopedUnprivileged& operator=(const ScopedUnprivileged&) = delete;
    // False when root could not give up its rights; the test should skip.
    bool ok() const { return ok_; }

  private:
    static constexpr uid_t kNobody = 65534;
    static void Restore() {
        if (seteuid(0) != 0 || setegid(0) != 0)
            abort();
    }

    bool switched_ = false;
    bool ok_ = true;
};

// Sends standard error into an unnamed temporary file for the scope, so a
// test can read what was written there.
class ScopedStandardError {
  public:
    ScopedStandardError()
        : saved_(dup(STDERR_FILENO)), file_(open("/tmp", O_TMPFILE | O_RDWR, 0600)) {
        if (saved_ >= 0 && file_ >= 0)
            dup2(file_, STDERR_FILENO);
    }
    ~ScopedStandardError() {
        if (saved_ >= 0)
            dup2(saved_, STDERR_FILENO);
        if (saved_ >= 0)
            close(saved_);
        if (file_ >= 0)
            close(file_);
    }
    ScopedStandardError(const ScopedStandardError&) = delete;
    ScopedStandardError& operator=(const ScopedStandardError&) = delete;

    // Everything written to standard error so far.
    std::string Text() const {
        std::string text;
        char buffer[512];
        ssize_t got;
        for (off_t at = 0; (got = pread(file_, buffer, sizeof buffer, at)) > 0; at += got) {
            text.append(buffer, static_cast<size_t>(got));
        }
        return text;
    }

  private:
    int saved_;
    int file_;
};

// Replaces the host's read or write call for the scope.
class ScopedHostCalls {
  public:
    ScopedHostCalls() : saved_(platform::HostCalls()) {}
    ~ScopedHostCalls() { platform::HostCalls() = saved_; }
    ScopedHostCalls(const ScopedHostCalls&) = delete;
    ScopedHostCalls& operator=(const ScopedHostCalls&) = delete;

  private:
    platform::PosixCalls saved_;
};

}  // namespace testing_support
