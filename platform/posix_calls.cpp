/*
 * Keeps one table, returned by reference so that swaps last.
 */
#include "platform/posix_calls.h"

#include <unistd.h>

namespace platform {

PosixCalls& HostCalls() {
    static PosixCalls calls = {::read, ::write};
    return calls;
}

}  // namespace platform
