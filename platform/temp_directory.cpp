/*
 * Picks a host directory, maps it to a DOS path through the current drive map, and adds a
 * backslash only where needed; an empty mapping yields a lone backslash.
 */
#include "platform/temp_directory.h"

#include "platform/dos_path.h"
#include "platform/system.h"

namespace platform {

std::string TemporaryDirectory() {
    std::string host = "/tmp";
    if (auto fromEnvironment = GetEnvironment("TMPDIR");
        fromEnvironment && !fromEnvironment->empty() && fromEnvironment->front() == '/') {
        host = *fromEnvironment;
    }
    std::string dos = HostToDosPath(CurrentDriveMap(), host);
    if (dos.empty() || dos.back() != '\\')
        dos += '\\';
    return dos;
}

}  // namespace platform
