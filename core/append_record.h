// An append in place that survives a kill: before the first byte goes onto
// the target, a small hidden record beside it (synced, and locked for as
// long as its writer lives) names the target's identity and old length, and
// at each sync of the target its length and modification time then. A later
// run that finds a record whose writer is gone cuts the target back to its
// old length, but only while the file is still the one recorded and nothing
// but the dead writer's own unsynced tail has changed it since its last
// recorded sync; otherwise both stay for the user to look at.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/byte_sink.h"
#include "core/owned_file.h"
#include "platform/file_system.h"

namespace core {

class AppendRecord final : public ByteSink {
  public:
    // The target is synced and its state recorded at least this often, so
    // a dead writer's tail past its last recorded sync is never longer.
    static constexpr uint64_t kSyncInterval = uint64_t{32} << 20;

    AppendRecord() = default;
    // A record still open is left for a later run (Undo and Finish are the
    // ways to end one).
    ~AppendRecord() = default;
    AppendRecord(const AppendRecord&) = delete;
    AppendRecord& operator=(const AppendRecord&) = delete;

    // Records the append to target, open as file (positioned at its end,
    // whose length is its old length) and durably so, before the first byte.
    // The caller keeps the file open until Finish or Undo.
    platform::FsResult Begin(std::string_view target, platform::FileHandle file);
    // Appends to the target; every kSyncInterval bytes the target is synced
    // and its state recorded first.
    [[nodiscard]] bool Take(const char* bytes, uint32_t count) override;
    // After the last byte: the target is synced, then the record goes.
    platform::FsResult Finish();
    // The append failed: the target is cut back to its old length and
    // synced, and the record goes; when the cut fails the record stays, so
    // that a later run tries again.
    platform::FsResult Undo();
    bool isActive() const { return record_.isOpen(); }
    // The target's length before the append.
    uint64_t oldLength() const { return oldLength_; }

  private:
    platform::FsResult RecordSync();
    void Drop();

    OwnedFile record_;
    std::string recordPath_;
    platform::FileHandle target_ = platform::kNoFile;
    uint64_t oldLength_ = 0;
    uint64_t unsynced_ = 0;  // bytes taken since the last recorded sync
};

// What a later run made of a record it found.
struct AppendRecovery {
    std::string target;  // the appended mailbox
    std::string record;  // the record's path
    bool restored;       // cut back and the record removed; else both left as they are
};

// Looks for the records of appends into directory whose writers are gone,
// and deals with each (see the file's comment). Records of live writers, and
// files that are no records, are left alone.
std::vector<AppendRecovery> RecoverAppends(std::string_view directory);

}  // namespace core
