// What every fuzz target shares: the program's resources and texts loaded
// once (LLVMFuzzerInitialize is defined here), a drive map that never reaches
// the host, messages dropped instead of shown; and for each input a fresh
// in-memory file system and no allocation limit, so that no input depends on
// the ones before it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "tests/support/memory_file_system.h"

namespace testing_support {

// Stops the run (a crash libFuzzer reports, with the input) when a property
// every run must keep does not hold.
void Require(bool condition, const char* what);

// The world of one input. While the object lives, Files() is its own empty
// MemoryFileSystem; the allocation budget is lifted on entry and on exit, so
// that a limit an input set cannot reach the next. The file system before it
// is put back on exit.
class FuzzScope {
  public:
    FuzzScope();
    ~FuzzScope();
    FuzzScope(const FuzzScope&) = delete;
    FuzzScope& operator=(const FuzzScope&) = delete;

    MemoryFileSystem& files() { return files_; }

    // Adds a file; aborts when the memory file system refuses the path.
    void AddFile(std::string_view path, std::string_view bytes);
    // Every handle and listing the code under test opened is closed again.
    void RequireAllClosed() const;

  private:
    MemoryFileSystem files_;
    platform::FileSystem* previous_;
};

// The read-chunk limits an input may pick for the file it is read from (0:
// whole reads), so that the readers' refill paths are covered too.
size_t ReadChunkLimitOf(uint8_t selector);

}  // namespace testing_support
