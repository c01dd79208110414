#include "mailbox/mailbox_conversion.h"

#include <algorithm>
#include <iterator>
#include <new>
#include <utility>

#include "core/buffers.h"
#include "core/file_utils.h"
#include "core/path_utils.h"
#include "core/text_file_writer.h"
#include "core/text_ids.h"
#include "mailbox/mailbox_parts.h"

namespace mailbox {
namespace {

// The table is read this many entries at a time, when there is memory.
constexpr size_t kTableBlockSize = 218 * 256;
// Where Eudora keeps the images of HTML mail.
constexpr std::string_view kEmbeddedFolder = "Embedded";

}  // namespace

MailboxConversion::MailboxConversion(const ConversionSettings& settings) : settings_(settings) {
    converter_.attachments().SetEudoraDirectory(settings.eudoraDir);
    converter_.attachments().SetAttachmentFolder(settings.attachmentFolder);
    if (settings.listAttachments)
        converter_.attachments().SetSink(&files_);
    if (settings.passOverUnreadable)
        converter_.attachments().SetPassedOver(&findings_.unreadableAttachments);
    encoder_.EncodeEightBitNames(settings.modern);
}

MailboxConversion::~MailboxConversion() {
    Close();
}

// The pair's size is the line limit the output depends on; larger blocks,
// when there is memory for them, only mean fewer reads and writes.
bool MailboxConversion::Allocate(uint32_t lineLimit) {
    if (settings_.modern) {
        modern_.reset(new (std::nothrow) ModernRewriter(findings_.modern, settings_.labelNames));
        if (!modern_ || !modern_->Allocate())
            return false;
    }
    if (lineLimit == 0) {
        lineLimit_ = core::AllocateBufferPair(readBlock_, writeBlock_);
    } else if (core::AllocateBuffer(readBlock_, lineLimit) &&
               core::AllocateBuffer(writeBlock_, lineLimit)) {
        lineLimit_ = lineLimit;
    }
    blockSize_ = lineLimit_;
    if (lineLimit_ == 0) {
        core::FreeBufferPair(readBlock_, writeBlock_);
        return false;
    }
    platform::ByteBlock read = platform::AllocateBlock(core::kLargeBlockSize);
    platform::ByteBlock write = platform::AllocateBlock(core::kLargeBlockSize);
    aheadBlock_ = platform::AllocateBlock(core::kLargeBlockSize);
    tableBlock_ = platform::AllocateBlock(kTableBlockSize);
    if (read && write && aheadBlock_ && tableBlock_) {
        readBlock_ = std::move(read);
        writeBlock_ = std::move(write);
        blockSize_ = core::kLargeBlockSize;
    } else {
        core::FreeBufferPair(aheadBlock_, tableBlock_);
    }
    return true;
}

void MailboxConversion::StartSource(const std::string& path) {
    source_.Start(path, tableBlock_.data(), static_cast<uint32_t>(tableBlock_.size()),
                  aheadBlock_.data(), static_cast<uint32_t>(aheadBlock_.size()));
    sourceWorkAdded_ = 0;
}

void MailboxConversion::AllowCut(size_t helpers, std::function<void()> wake) {
    cutHelpers_ = helpers;
    wake_ = std::move(wake);
}

// An appended mailbox begins with a line break; a cut one with its first
// part, converted here.
bool MailboxConversion::Begin(std::string_view name, const std::string& outputPath, bool dryRun) {
    name_ = name;
    outputPath_ = outputPath;
    dryRun_ = dryRun;
    partBuffer_ = nullptr;
    messagesBefore_ = converter_.messagesBegun();
    notFoundBefore_ = converter_.attachments().filesNotFound();
    partMessages_ = 0;
    partsMissing_ = 0;
    partWork_ = 0;
    part_ = 0;
    if (cutHelpers_ > 0 && source_.usesTable()) {
        parts_ = std::make_unique<MailboxParts>(std::move(wake_));
        if (parts_->Plan(source_, settings_.cut, lineLimit_, cutHelpers_, name, outputPath))
            source_.StreamEntries(0, parts_->range(0).end, parts_->range(0).bytes);
        else
            parts_.reset();
    }
    cutHelpers_ = 0;
    wake_ = nullptr;
    StartConverter();
    if (appending_ && !dryRun && !converter_.writer().WriteBytes(core::kCrLf))
        return FailConversion();
    return true;
}

void MailboxConversion::BeginPart(MailboxParts& parts, size_t part, PartBuffer& buffer) {
    const MailboxParts::Range& range = parts.range(part);
    source_.StartEntries(parts.table(), range.first, range.end, range.bytes, tableBlock_.data(),
                         static_cast<uint32_t>(tableBlock_.size()), aheadBlock_.data(),
                         static_cast<uint32_t>(aheadBlock_.size()));
    name_ = parts.name();
    outputPath_ = parts.outputPath();
    dryRun_ = false;
    partBuffer_ = &buffer;
    messagesBefore_ = converter_.messagesBegun();
    notFoundBefore_ = converter_.attachments().filesNotFound();
    partMessages_ = 0;
    partsMissing_ = 0;
    StartConverter();
}

PartResult MailboxConversion::EndPart(const PartBuffer& buffer) {
    PartResult result;
    result.overflowed = buffer.overflowed();
    result.stopped = stage_ != Stage::ended;
    result.inputBytes = source_.processed();
    result.findings = TakeFindings();
    Close();
    partBuffer_ = nullptr;
    return result;
}

// The converted text goes through the modern form's rewriter on its way to
// the target (or to discard, in a dry run, so that its counts are the real
// run's); an append goes through its record, which syncs it as it grows. A
// worker's part is collected straight in its buffer unless the rewriter
// takes it first.
void MailboxConversion::StartConverter() {
    const platform::FileHandle file =
        dryRun_ || partBuffer_ != nullptr ? platform::kNoFile : targetFile();
    const bool inPlace = partBuffer_ != nullptr && modern_ == nullptr;
    converter_.StartConversion(source_, readBlock_.data(), blockSize_, lineLimit_, file,
                               inPlace ? partBuffer_->space() : writeBlock_.data(),
                               inPlace ? partBuffer_->capacity() : blockSize_);
    converter_.attachments().SetOutputPath(outputPath_);
    core::ByteSink* passOn = PassOn();
    if (modern_ != nullptr) {
        std::string embedded = settings_.eudoraDir;
        core::AppendPathComponent(embedded, kEmbeddedFolder);
        modern_->Start(file, embedded, outputPath_, passOn);
        converter_.writer().Redirect(modern_.get());
        converter_.TellSeparatorsTo(modern_.get());
    } else if (passOn != nullptr) {
        converter_.writer().Redirect(passOn);
    }
    stage_ = Stage::converting;
}

core::ByteSink* MailboxConversion::PassOn() {
    if (partBuffer_ != nullptr)
        return partBuffer_;
    if (dryRun_)
        return &discard_;
    if (appending_)
        return &appendRecord_;
    return nullptr;
}

bool MailboxConversion::Step(bool& done) {
    switch (stage_) {
        case Stage::converting:
            return Convert();
        case Stage::nextAttachment:
            return NextAttachment();
        case Stage::encoding:
            return EncodeAttachment();
        case Stage::finish: {
            const bool finished = Finish();
            done = finished && stage_ == Stage::ended;
            return finished;
        }
        case Stage::nextPart:
            return NextPart();
        case Stage::ended:
            done = true;
            return !findings_.failure;
    }
    return false;
}

// One buffer of conversion.
bool MailboxConversion::Convert() {
    bool done = false;
    const bool converted = converter_.ReadStep(done);
    AddSourceWork();
    if (!converted)
        return FailConversion();
    if (converter_.HandoverPending()) {
        stage_ = Stage::nextAttachment;
        return true;
    }
    if (!done)
        return true;
    stage_ = Stage::finish;
    if (converter_.attachments().mimeMode() != MimeMode::preambleWritten)
        return true;
    bool handover = false;
    if (!converter_.FinishMessage(handover))
        return FailConversion();
    if (handover)
        stage_ = Stage::nextAttachment;
    return true;
}

// The counts stand even when the last bytes cannot be written. A part that
// ends before the next one leaves the rewriter in the next one's first
// message: only what it decided goes out.
bool MailboxConversion::Finish() {
    const bool partEnds = converter_.partEnded();
    const bool flushed =
        converter_.writer().Flush() &&
        (modern_ == nullptr || (partEnds ? modern_->FlushOutput() : modern_->Finish()));
    if (partEnds && parts_ != nullptr) {
        if (!flushed)
            return FailConversion();
        ++part_;
        stage_ = Stage::nextPart;
        return true;
    }
    stage_ = Stage::ended;
    Count();
    if (!flushed)
        return FailConversion();
    if (settings_.startWriteBack && targetFile() != platform::kNoFile)
        platform::Files().StartWriteBack(targetFile());
    return true;
}

void MailboxConversion::Count() {
    findings_.counted = true;
    findings_.messages = converter_.messagesBegun() - messagesBefore_ + partMessages_;
    findings_.attachmentsMissing =
        converter_.attachments().filesNotFound() - notFoundBefore_ + partsMissing_;
}

// The writer's next part: written from its worker's buffer, converted here,
// or waited for.
bool MailboxConversion::NextPart() {
    if (part_ == parts_->count()) {
        stage_ = Stage::ended;
        Count();
        return true;
    }
    PartResult* result = nullptr;
    const PartBuffer* buffer = nullptr;
    switch (parts_->TakeTurn(part_, result, buffer)) {
        case MailboxParts::Turn::wait:
            return true;
        case MailboxParts::Turn::convert:
            return ConvertPartHere();
        case MailboxParts::Turn::write:
            return WritePart(*result, *buffer);
    }
    return false;
}

bool MailboxConversion::ConvertPartHere() {
    const MailboxParts::Range& range = parts_->range(part_);
    source_.StreamEntries(range.first, range.end, range.bytes);
    StartConverter();
    return true;
}

// A part that failed on its worker fails the mailbox as it would have here,
// with what it found up to then.
bool MailboxConversion::WritePart(PartResult& result, const PartBuffer& buffer) {
    ConversionFindings& found = result.findings;
    std::move(found.unreadableAttachments.begin(), found.unreadableAttachments.end(),
              std::back_inserter(findings_.unreadableAttachments));
    std::move(found.attachmentFiles.begin(), found.attachmentFiles.end(),
              std::back_inserter(findings_.attachmentFiles));
    if (found.failure)
        return Fail(std::move(*found.failure));
    if (!WriteOut(buffer.data(), buffer.size()))
        return FailConversion();
    partMessages_ += found.messages;
    partsMissing_ += found.attachmentsMissing;
    findings_.attachmentsEmbedded += found.attachmentsEmbedded;
    AddCounts(findings_.modern, found.modern);
    partWork_ += result.inputBytes;
    AddSourceWork();
    parts_->Written(part_);
    ++part_;
    return true;
}

bool MailboxConversion::WriteOut(const char* bytes, uint32_t count) {
    if (dryRun_ || count == 0)
        return true;
    if (appending_)
        return appendRecord_.Take(bytes, count);
    return core::FileWriteBlock(replacement_.handle(), bytes, count) == platform::FsResult::ok;
}

// A queued file that has gone since its line was read is passed
// over (one whose status cannot be taken is tried: the encoder shows what
// fails); once all are taken the message gets its closing boundary.
bool MailboxConversion::NextAttachment() {
    std::string path;
    core::OwnedFile file;
    platform::EntryStatus status;
    if (!converter_.attachments().NextQueuedFile(path, file, status)) {
        stage_ = Stage::converting;
        converter_.attachments().EmptyQueue();
        bool handover = false;
        if (!converter_.attachments().EndMessage(handover))
            return FailConversion();
        return true;
    }
    const platform::FsResult found =
        file.isOpen() ? platform::FsResult::ok : core::FileStatus(path, status);
    if (found == platform::FsResult::notFound ||
        (found == platform::FsResult::ok && !status.isRegular))
        return true;
    workAdded_.fetch_add(status.size, std::memory_order_relaxed);
    ++findings_.attachmentsEmbedded;
    encoder_.BeginAttachment(path, std::move(file), converter_.writer(),
                             converter_.attachments().boundary(), *settings_.types);
    stage_ = Stage::encoding;
    return true;
}

// One buffer of an attachment file; the encoder says why it failed.
bool MailboxConversion::EncodeAttachment() {
    bool done = false;
    const bool encoded = encoder_.EncodeAttachmentStep(done);
    workDone_.fetch_add(encoder_.TakeBytesEncoded(), std::memory_order_relaxed);
    if (!encoded)
        return Fail(encoder_.failure());
    if (done)
        stage_ = Stage::nextAttachment;
    return true;
}

bool MailboxConversion::Fail(core::Failure failure) {
    stage_ = Stage::ended;
    if (parts_ != nullptr)
        parts_->Stop();
    if (!findings_.failure)
        findings_.failure = std::move(failure);
    return false;
}

bool MailboxConversion::FailConversion() {
    return Fail(core::Failure{core::TextId::kMailboxDiskError, name_});
}

ConversionFindings MailboxConversion::TakeFindings() {
    ConversionFindings taken = std::move(findings_);
    findings_ = ConversionFindings{};
    return taken;
}

void MailboxConversion::TakeWork(uint64_t& done, uint64_t& added) {
    done += workDone_.exchange(0, std::memory_order_relaxed);
    added += workAdded_.exchange(0, std::memory_order_relaxed);
}

// A worker's part counts once the writer has written it; the writer's
// count then takes the parts written from buffers.
void MailboxConversion::AddSourceWork() {
    if (partBuffer_ != nullptr)
        return;
    const uint64_t processed =
        std::min(source_.processed() + partWork_, source_.checkedTable().mailboxSize);
    if (processed > sourceWorkAdded_) {
        workDone_.fetch_add(processed - sourceWorkAdded_, std::memory_order_relaxed);
        sourceWorkAdded_ = processed;
    }
}

// The whole mailbox file then counts as done.
void MailboxConversion::Close() {
    stage_ = Stage::ended;
    encoder_.Abandon();
    parts_.reset();
    converter_.StopConversion();
    source_.Close();
    AddSourceWork();
    // Unless it was committed, a mailbox that did not end well leaves its
    // target as it was (or, when even that fails, its record for a later run).
    (void)appendRecord_.Undo();
    appended_.Close();
    replacement_.Abandon();
    appending_ = false;
}

}  // namespace mailbox
