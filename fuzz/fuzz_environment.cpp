#include "fuzz/fuzz_environment.h"

#include <cstdio>
#include <cstdlib>
#include <iterator>

#include "core/resources.h"
#include "platform/drive_map.h"
#include "platform/message_box.h"
#include "platform/resource_store.h"
#include "resources/program_resources.h"
#include "tests/support/allocation_budget.h"

namespace testing_support {
namespace {

// Messages are part of the behaviour under test, but showing thousands of
// them per second would only slow the run down.
class DroppingPresenter : public platform::MessagePresenter {
  public:
    void Present(std::string_view /*caption*/, std::string_view /*text*/) override {}
};

// No host directory of this name exists; the memory file system never asks.
constexpr const char* kDriveRoot = "/nonexistent/primport-fuzz/c";

constexpr size_t kReadChunkLimits[] = {0, 1, 2, 3, 7, 64, 511, 4096};

// Installs the program's resources and loads its texts, installs a drive
// map of C: (and Z: as the host root, as always) with C:\WINDOWS as the
// Windows directory, and a presenter that drops every message; aborts when
// the texts cannot be loaded.
void PrepareFuzzing() {
    static DroppingPresenter presenter;
    platform::SetMessagePresenter(&presenter);
    platform::InstallResources(&resources::ProgramResources());
    Require(core::LoadProgramTexts(), "the program texts load");
    platform::InstallDriveMap(platform::DriveMap::FromDrives(
        {{'C', kDriveRoot, platform::DriveType::fixed}}, "C:\\WINDOWS"));
}

}  // namespace

void Require(bool condition, const char* what) {
    if (condition)
        return;
    std::fprintf(stderr, "fuzz property broken: %s\n", what);
    std::abort();
}

FuzzScope::FuzzScope() : previous_(platform::SetFileSystem(&files_)) {
    testing_support::SetAllocationBudget(std::nullopt);
}

FuzzScope::~FuzzScope() {
    testing_support::SetAllocationBudget(std::nullopt);
    platform::SetFileSystem(previous_);
}

void FuzzScope::AddFile(std::string_view path, std::string_view bytes) {
    Require(files_.AddFile(path, bytes), "the fixture's files can be laid out");
}

void FuzzScope::RequireAllClosed() const {
    Require(files_.OpenHandleCount() == 0, "every file handle is closed");
    Require(files_.OpenListingCount() == 0, "every directory listing is closed");
}

size_t ReadChunkLimitOf(uint8_t selector) {
    return kReadChunkLimits[selector % std::size(kReadChunkLimits)];
}

}  // namespace testing_support

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    testing_support::PrepareFuzzing();
    return 0;
}
