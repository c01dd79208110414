// A large mailbox read through its table of contents, cut at the table's
// entries into parts of bounded size. Free workers convert parts ahead,
// each into a buffer of its own, while the mailbox's own conversion (the
// writer) writes them into the target in order, with no copy to join them;
// a part no worker took, or whose output did not fit its buffer, the
// writer converts itself, straight into the target. A part is converted as
// if the messages before it had been (see MailboxSource::StreamEntries), so
// the target is byte for byte that of a conversion not cut.
//
// Memory: one buffer of CutSizes::partBuffer (768 KiB) per worker that
// helps, held from the part's hand-out until the writer has written it, so
// no more parts are ahead of the writer than there are buffers; and a few
// bytes per part for the plan.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/byte_sink.h"
#include "mailbox/mailbox_conversion.h"
#include "mailbox/mailbox_source.h"
#include "platform/memory.h"

namespace mailbox {

// A part's output, held in memory; full, it takes no more. A writer may
// collect its bytes in place (in space()): they are taken, once, when it
// flushes them, and any flush after that means they did not fit.
class PartBuffer final : public core::ByteSink {
  public:
    bool Allocate(uint32_t size);
    void Clear();
    [[nodiscard]] bool Take(const char* bytes, uint32_t count) override;
    char* space() { return block_.data(); }
    uint32_t capacity() const { return static_cast<uint32_t>(block_.size()); }
    const char* data() const { return block_.data(); }
    uint32_t size() const { return used_; }
    bool overflowed() const { return overflowed_; }

  private:
    platform::ByteBlock block_;
    uint32_t used_ = 0;
    bool overflowed_ = false;
    bool takenInPlace_ = false;
};

// What a worker's conversion of a part came to.
struct PartResult {
    ConversionFindings findings;
    uint64_t inputBytes = 0;  // of the mailbox file
    bool overflowed = false;  // its output did not fit its buffer
    bool stopped = false;     // not converted to its end
};

class MailboxParts {
  public:
    // wake tells the import that a part may be handed out.
    explicit MailboxParts(std::function<void()> wake);
    // Returns once no worker converts a part.
    ~MailboxParts();
    MailboxParts(const MailboxParts&) = delete;
    MailboxParts& operator=(const MailboxParts&) = delete;

    // Cuts the mailbox whose check chose its table, called name and written
    // to outputPath, where each part holds at least sizes.partInput bytes (a
    // message with attachments counting more) and the next one's first line
    // is short enough (within the line limit) to end the part before it;
    // buffers for up to helpers workers. False when it makes fewer than two
    // parts or there is no memory for a buffer.
    bool Plan(MailboxSource& source, const CutSizes& sizes, uint32_t lineLimit, size_t helpers,
              std::string_view name, std::string_view outputPath);

    struct Range {
        uint64_t first = 0;  // entries [first, end)
        uint64_t end = 0;
        uint64_t bytes = 0;  // of its messages
    };
    size_t count() const { return ranges_.size(); }
    const Range& range(size_t part) const { return ranges_[part]; }
    const MailboxSource::CheckedTable& table() const { return table_; }
    const std::string& name() const { return name_; }
    const std::string& outputPath() const { return outputPath_; }

    // The import's: the next part for a worker and the buffer it writes
    // into; none while none waits, or no buffer is free.
    std::optional<size_t> HandOut(PartBuffer*& buffer);
    // The worker's: the part is converted, or stopped.
    void Converted(size_t part, PartResult result);
    // The writer failed or ended: workers stop their parts.
    bool stopped() const { return stopped_.load(std::memory_order_relaxed); }

    // The writer's part in hand: its own to convert (no worker took it, or
    // its output did not fit), converted (result and buffer to write), or
    // still with its worker after a short wait.
    enum class Turn { convert, write, wait };
    Turn TakeTurn(size_t part, PartResult*& result, const PartBuffer*& buffer);
    // The part is in the target: its buffer is free.
    void Written(size_t part);
    // No part is handed out any more.
    void Stop();

  private:
    enum class State : uint8_t { waiting, worker, converted, writer, written };
    static constexpr uint32_t kNoHolder = UINT32_MAX;
    struct Holder {
        PartBuffer buffer;
        PartResult result;
        bool free = true;
    };

    void FreeHolder(size_t part);

    std::function<void()> wake_;
    MailboxSource::CheckedTable table_;
    std::string name_;
    std::string outputPath_;
    uint64_t largestHandedOut_ = 0;  // a part of more input bytes stays the writer's
    std::vector<Range> ranges_;
    std::vector<Holder> holders_;

    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<State> states_;       // under mutex_
    std::vector<uint32_t> holderOf_;  // of each part handed out, under mutex_
    size_t firstWaiting_ = 1;         // no part before it waits for a worker
    size_t working_ = 0;              // parts with their workers
    std::atomic<bool> stopped_{false};
};

}  // namespace mailbox
