// Keeps a run's writes off what it reads: nothing is written inside the
// Eudora directory, or onto a file the run reads, under any name or through
// any link.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "platform/file_system.h"

namespace core {

class WriteGuard {
  public:
    explicit WriteGuard(std::string_view eudoraDirectory) : eudoraDirectory_(eudoraDirectory) {}

    // Remembers a file the run reads (one that does not exist is passed over)
    // and gives its size; 0 when it cannot be told.
    uint64_t AddSource(std::string_view path);
    // True when writing path, links followed, would land inside the Eudora
    // directory or on a file the run reads.
    bool Forbids(std::string_view path) const;
    // True when an open handle writes a file the run reads: checked after
    // opening, so that a link swapped in meanwhile is caught.
    bool ForbidsOpen(platform::FileHandle handle) const;

  private:
    bool IsSource(const platform::EntryIdentity& identity) const;

    std::string eudoraDirectory_;                      // empty: none
    std::set<std::pair<uint64_t, uint64_t>> sources_;  // device and inode
};

}  // namespace core
