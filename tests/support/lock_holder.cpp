#include "tests/support/lock_holder.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testing_support {
namespace {

// The writer's lock as the program takes it.
bool HoldLock(const std::string& hostPath) {
    const int descriptor = open(hostPath.c_str(), O_RDWR | O_CLOEXEC);
    struct flock lock = {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    return descriptor >= 0 && fcntl(descriptor, F_OFD_SETLK, &lock) == 0;
}

}  // namespace

LockHolder::LockHolder(const std::string& hostPath) {
    int ready[2];
    if (pipe2(ready, O_CLOEXEC) != 0)
        return;
    child_ = fork();
    if (child_ == 0) {
        const char answer = HoldLock(hostPath) ? '1' : '0';
        if (write(ready[1], &answer, 1) == 1) {
            for (;;)
                pause();
        }
        _exit(0);
    }
    close(ready[1]);
    char answer = '0';
    holding_ = child_ > 0 && read(ready[0], &answer, 1) == 1 && answer == '1';
    close(ready[0]);
}

// Killed, as a run can be: the lock goes with the process.
LockHolder::~LockHolder() {
    if (child_ <= 0)
        return;
    kill(child_, SIGKILL);
    int status;
    while (waitpid(child_, &status, 0) < 0 && errno == EINTR) {
    }
}

}  // namespace testing_support
