#include "mailbox/mailbox_parts.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <utility>

namespace mailbox {
namespace {

// How long the writer waits for a worker's part before its step returns.
constexpr std::chrono::milliseconds kTurnWait{10};
// A message with attachments counts this much more towards a part's size:
// their encoded files grow its output beyond its own bytes, and a part whose
// output outgrows its buffer is converted again by the writer.
constexpr uint64_t kAttachmentWeight = 96 * 1024;

}  // namespace

bool PartBuffer::Allocate(uint32_t size) {
    block_ = platform::AllocateBlock(size);
    Clear();
    return static_cast<bool>(block_);
}

void PartBuffer::Clear() {
    used_ = 0;
    overflowed_ = false;
    takenInPlace_ = false;
}

bool PartBuffer::Take(const char* bytes, uint32_t count) {
    if (bytes == block_.data() && used_ == 0 && !takenInPlace_) {
        takenInPlace_ = true;
        used_ = count;
        return true;
    }
    if (takenInPlace_ || count > block_.size() - used_) {
        overflowed_ = true;
        return false;
    }
    std::memcpy(block_.data() + used_, bytes, count);
    used_ += count;
    return true;
}

MailboxParts::MailboxParts(std::function<void()> wake) : wake_(std::move(wake)) {}

MailboxParts::~MailboxParts() {
    Stop();
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return working_ == 0; });
}

// A table that cannot be read here is not cut: its conversion finds out.
bool MailboxParts::Plan(MailboxSource& source, const CutSizes& sizes, uint32_t lineLimit,
                        size_t helpers, std::string_view name, std::string_view outputPath) {
    table_ = source.checkedTable();
    name_ = name;
    outputPath_ = outputPath;
    const uint32_t firstLineLimit =
        std::min<uint32_t>(MailboxSource::kLongestFirstLine, lineLimit > 0 ? lineLimit - 1 : 0);
    Range current;
    uint64_t weight = 0;  // of the current part
    for (uint64_t entry = 0; entry < table_.entryCount; ++entry) {
        MailboxSource::EntrySpan span;
        if (!source.SpanOf(entry, span))
            return false;
        if (entry > current.first && weight >= sizes.partInput &&
            source.FirstLineEndsWithin(span.offset, firstLineLimit)) {
            current.end = entry;
            ranges_.push_back(current);
            current = Range{entry, entry, 0};
            weight = 0;
        }
        current.bytes += span.length;
        weight += span.length + (span.hasAttachments ? kAttachmentWeight : 0);
    }
    current.end = table_.entryCount;
    ranges_.push_back(current);
    if (ranges_.size() < 2)
        return false;
    holders_ = std::vector<Holder>(std::min(helpers, ranges_.size() - 1));
    for (size_t i = 0; i < holders_.size(); ++i) {
        if (!holders_[i].buffer.Allocate(sizes.partBuffer)) {
            holders_.resize(i);
            break;
        }
    }
    largestHandedOut_ = sizes.partBuffer;
    states_.assign(ranges_.size(), State::waiting);
    states_[0] = State::writer;
    holderOf_.assign(ranges_.size(), kNoHolder);
    return !holders_.empty();
}

// Parts go out in order; one whose messages alone exceed a buffer is left
// to the writer.
std::optional<size_t> MailboxParts::HandOut(PartBuffer*& buffer) {
    std::lock_guard lock(mutex_);
    if (stopped())
        return std::nullopt;
    const auto holder = std::find_if(holders_.begin(), holders_.end(),
                                     [](const Holder& held) { return held.free; });
    if (holder == holders_.end())
        return std::nullopt;
    while (firstWaiting_ < ranges_.size() && states_[firstWaiting_] != State::waiting)
        ++firstWaiting_;
    for (size_t part = firstWaiting_; part < ranges_.size(); ++part) {
        if (states_[part] != State::waiting || ranges_[part].bytes > largestHandedOut_)
            continue;
        states_[part] = State::worker;
        holder->free = false;
        holder->buffer.Clear();
        holderOf_[part] = static_cast<uint32_t>(holder - holders_.begin());
        ++working_;
        buffer = &holder->buffer;
        return part;
    }
    return std::nullopt;
}

// A part that did not come out whole frees its buffer at once. Told under
// the lock: the writer may end the parts as soon as the last one is back.
void MailboxParts::Converted(size_t part, PartResult result) {
    std::lock_guard lock(mutex_);
    Holder& holder = holders_[holderOf_[part]];
    const bool whole = !result.overflowed && !result.stopped;
    holder.result = std::move(result);
    states_[part] = State::converted;
    if (!whole)
        FreeHolder(part);
    --working_;
    changed_.notify_all();
}

MailboxParts::Turn MailboxParts::TakeTurn(size_t part, PartResult*& result,
                                          const PartBuffer*& buffer) {
    std::unique_lock lock(mutex_);
    State& state = states_[part];
    if (state == State::worker &&
        !changed_.wait_for(lock, kTurnWait, [&state] { return state != State::worker; }))
        return Turn::wait;
    if (state == State::converted && holderOf_[part] != kNoHolder) {
        Holder& holder = holders_[holderOf_[part]];
        result = &holder.result;
        buffer = &holder.buffer;
        return Turn::write;
    }
    state = State::writer;
    return Turn::convert;
}

void MailboxParts::Written(size_t part) {
    {
        std::lock_guard lock(mutex_);
        states_[part] = State::written;
        FreeHolder(part);
    }
    wake_();
}

void MailboxParts::Stop() {
    stopped_.store(true, std::memory_order_relaxed);
}

void MailboxParts::FreeHolder(size_t part) {
    Holder& holder = holders_[holderOf_[part]];
    holder.free = true;
    holder.result = PartResult{};
    holderOf_[part] = kNoHolder;
}

}  // namespace mailbox
