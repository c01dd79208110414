// The host's read and write calls as the POSIX side of the platform makes
// them, through replaceable pointers: a test swaps one for a function that is
// interrupted, transfers less than asked or fails with a chosen errno, and
// puts the original back. Only platform/ and its tests include this.
#pragma once

#include <sys/types.h>

#include <cstddef>

namespace platform {

struct PosixCalls {
    ssize_t (*read)(int fd, void* buffer, size_t count);         // ::read by default
    ssize_t (*write)(int fd, const void* buffer, size_t count);  // ::write by default
};

// The calls in use, shared by the file system and standard-error output.
PosixCalls& HostCalls();

}  // namespace platform
