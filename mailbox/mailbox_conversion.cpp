#include "mailbox/mailbox_conversion.h"

#include <new>
#include <utility>

#include "core/buffers.h"
#include "core/file_utils.h"
#include "core/path_utils.h"
#include "core/text_file_writer.h"
#include "core/text_ids.h"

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

// The converted text goes through the modern form's rewriter on its way to
// the target (or to discard, in a dry run, so that its counts are the real
// run's); an append goes through its record, which syncs it as it grows.
bool MailboxConversion::Begin(std::string_view name, const std::string& outputPath, bool dryRun) {
    name_ = name;
    messagesBefore_ = converter_.messagesBegun();
    notFoundBefore_ = converter_.attachments().filesNotFound();
    const platform::FileHandle file = dryRun ? platform::kNoFile : targetFile();
    converter_.StartConversion(source_, readBlock_.data(), blockSize_, lineLimit_, file,
                               writeBlock_.data(), blockSize_);
    converter_.attachments().SetOutputPath(outputPath);
    core::ByteSink* passOn = nullptr;
    if (dryRun)
        passOn = &discard_;
    else if (appending_)
        passOn = &appendRecord_;
    if (modern_ != nullptr) {
        std::string embedded = settings_.eudoraDir;
        core::AppendPathComponent(embedded, kEmbeddedFolder);
        modern_->Start(file, embedded, outputPath, passOn);
        converter_.writer().Redirect(modern_.get());
        converter_.TellSeparatorsTo(modern_.get());
    } else if (passOn != nullptr) {
        converter_.writer().Redirect(passOn);
    }
    stage_ = Stage::converting;
    if (appending_ && !dryRun && !converter_.writer().WriteBytes(core::kCrLf))
        return FailConversion();
    return true;
}

bool MailboxConversion::Step(bool& done) {
    switch (stage_) {
        case Stage::converting:
            return Convert();
        case Stage::nextAttachment:
            return NextAttachment();
        case Stage::encoding:
            return EncodeAttachment();
        case Stage::finish:
            done = Finish();
            return done;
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

// The counts stand even when the last bytes cannot be written.
bool MailboxConversion::Finish() {
    stage_ = Stage::ended;
    const bool flushed = converter_.writer().Flush() && (modern_ == nullptr || modern_->Finish());
    findings_.counted = true;
    findings_.messages = converter_.messagesBegun() - messagesBefore_;
    findings_.attachmentsMissing = converter_.attachments().filesNotFound() - notFoundBefore_;
    return flushed || FailConversion();
}

// A queued file that has gone since its line was read is passed
// over (one whose status cannot be taken is tried: the encoder shows what
// fails); once all are taken the message gets its closing boundary.
bool MailboxConversion::NextAttachment() {
    std::string path;
    core::OwnedFile file;
    if (!converter_.attachments().NextQueuedFile(path, file)) {
        stage_ = Stage::converting;
        converter_.attachments().EmptyQueue();
        bool handover = false;
        if (!converter_.attachments().EndMessage(handover))
            return FailConversion();
        return true;
    }
    platform::EntryStatus status;
    const platform::FsResult found = file.isOpen()
                                         ? platform::Files().StatusOpen(file.get(), status)
                                         : core::FileStatus(path, status);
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

void MailboxConversion::AddSourceWork() {
    const uint64_t processed = source_.processed();
    if (processed > sourceWorkAdded_) {
        workDone_.fetch_add(processed - sourceWorkAdded_, std::memory_order_relaxed);
        sourceWorkAdded_ = processed;
    }
}

// The whole mailbox file then counts as done.
void MailboxConversion::Close() {
    stage_ = Stage::ended;
    encoder_.Abandon();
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
