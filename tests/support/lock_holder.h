// Another process that holds the lock of a host file, as a run still writing
// it does, until the object goes: it shows the lock across processes, where
// process ids say nothing.
#pragma once

#include <sys/types.h>

#include <string>

namespace testing_support {

class LockHolder {
  public:
    explicit LockHolder(const std::string& hostPath);
    // Ends the process, and with it the lock.
    ~LockHolder();
    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;

    // Whether the process opened the file and took its lock.
    bool holding() const { return holding_; }

  private:
    pid_t child_ = -1;
    bool holding_ = false;
};

}  // namespace testing_support
