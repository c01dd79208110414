// One mailbox at a time converted into its target, on whichever thread the
// import hands it to: the source with its blocks, the converter, the
// attachment encoder, the modern form's rewriter and the target's handles.
// The import's own thread opens the source and the target and, once the
// conversion is done, places the target; what the conversion found waits
// here until then, so that the run's outcome grows in the catalogue's order.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/append_record.h"
#include "core/failure.h"
#include "core/owned_file.h"
#include "core/sinks.h"
#include "core/temporary_target.h"
#include "mailbox/attachment_encoder.h"
#include "mailbox/mailbox_import.h"
#include "mailbox/mailbox_source.h"
#include "mailbox/message_converter.h"
#include "mailbox/modern_counts.h"
#include "mailbox/modern_rewriter.h"
#include "platform/memory.h"

namespace mailbox {

class MimeTypeMap;
class MailboxParts;
class PartBuffer;
struct PartResult;

// What one mailbox's conversion found, for its line in the outcome.
struct ConversionFindings {
    bool counted = false;  // the conversion reached its end: the counts below hold
    uint32_t messages = 0;
    uint32_t attachmentsMissing = 0;
    uint32_t attachmentsEmbedded = 0;
    std::vector<core::Failure> unreadableAttachments;  // when they are passed over
    std::vector<std::string> attachmentFiles;          // found, in order, for the run's sink
    ModernCounts modern;
    std::optional<core::Failure> failure;  // why the conversion stopped
};

// The settings every conversion of a run shares; types and names outlive it.
struct ConversionSettings {
    std::string eudoraDir;
    std::string attachmentFolder;
    const MimeTypeMap* types = nullptr;
    bool modern = false;
    eudora::LabelNames labelNames = eudora::DefaultLabelNames();  // the modern form's
    bool listAttachments = false;  // the run has a sink for the attachment files
    bool passOverUnreadable = false;
    CutSizes cut;
    // A finished target starts on its way to the disk at once, on the
    // thread that converted it, so that the sync before it is placed finds
    // little left to write. Only worth a call where workers convert: on the
    // caller it waits for the disk's queue.
    bool startWriteBack = false;
};

class MailboxConversion {
  public:
    explicit MailboxConversion(const ConversionSettings& settings);
    ~MailboxConversion();
    MailboxConversion(const MailboxConversion&) = delete;
    MailboxConversion& operator=(const MailboxConversion&) = delete;

    // The work buffers: a pair of lineLimit bytes (0: the largest there is
    // memory for), and large blocks when there is memory for them. False
    // when even the pair cannot be had.
    bool Allocate(uint32_t lineLimit);
    // The line limit the output depends on: every conversion of a run has
    // the same.
    uint32_t lineLimit() const { return lineLimit_; }

    // The mailbox file of the next conversion; its table is checked by
    // source().CheckStep.
    void StartSource(const std::string& path);
    MailboxSource& source() { return source_; }
    // The target's handles, opened by the import before Begin.
    core::OwnedFile& appended() { return appended_; }
    core::TemporaryTarget& replacement() { return replacement_; }
    core::AppendRecord& appendRecord() { return appendRecord_; }
    void SetAppending(bool appending) { appending_ = appending; }
    bool appending() const { return appending_; }
    uint32_t messagesBegun() const { return converter_.messagesBegun(); }

    // The next Begin cuts the mailbox into parts (see MailboxParts) that up
    // to helpers workers may convert ahead, when its table was chosen and it
    // makes more than one part; wake tells the import a part may be handed
    // out.
    void AllowCut(size_t helpers, std::function<void()> wake);
    // The parts of the mailbox in hand; nullptr: it is not cut.
    MailboxParts* parts() { return parts_.get(); }
    // A worker's: converts the part of parts into buffer, through this
    // conversion's blocks, as the writer would have.
    void BeginPart(MailboxParts& parts, size_t part, PartBuffer& buffer);
    // What the part came to; the conversion is closed.
    PartResult EndPart(const PartBuffer& buffer);

    // Starts converting the opened source, the mailbox called name, into
    // outputPath (the appended target or the replacement; nothing is
    // written in a dry run). False when the line break before an appended
    // mailbox cannot be written.
    bool Begin(std::string_view name, const std::string& outputPath, bool dryRun);
    // One bounded piece of the conversion; done once the target is flushed.
    // False when it failed (findings().failure says why).
    bool Step(bool& done);
    const ConversionFindings& findings() const { return findings_; }
    ConversionFindings TakeFindings();

    // Bytes of work done, and added to the run's total (attachment files),
    // since the last take; safe to read from another thread.
    uint64_t workDone() const { return workDone_.load(std::memory_order_relaxed); }
    uint64_t workAdded() const { return workAdded_.load(std::memory_order_relaxed); }
    void TakeWork(uint64_t& done, uint64_t& added);

    // Ends the mailbox in hand: what was not committed leaves its target as
    // it was (a replacement is deleted, an append undone).
    void Close();

  private:
    enum class Stage { converting, nextAttachment, encoding, finish, nextPart, ended };

    // Keeps the attachment files found, for the run's sink.
    class FileList : public AttachmentFileSink {
      public:
        explicit FileList(std::vector<std::string>& files) : files_(files) {}
        void OnAttachmentFile(std::string_view path) override { files_.emplace_back(path); }

      private:
        std::vector<std::string>& files_;
    };

    void StartConverter();
    core::ByteSink* PassOn();
    bool Convert();
    bool Finish();
    void Count();
    bool NextPart();
    bool ConvertPartHere();
    bool WritePart(PartResult& result, const PartBuffer& buffer);
    bool WriteOut(const char* bytes, uint32_t count);
    bool NextAttachment();
    bool EncodeAttachment();
    bool Fail(core::Failure failure);
    bool FailConversion();
    void AddSourceWork();
    platform::FileHandle targetFile() const {
        return appending_ ? appended_.get() : replacement_.handle();
    }

    const ConversionSettings& settings_;
    platform::ByteBlock readBlock_;
    platform::ByteBlock writeBlock_;
    // The mailbox read ahead of the converter, and the table: only when
    // there is memory for large blocks.
    platform::ByteBlock aheadBlock_;
    platform::ByteBlock tableBlock_;
    uint32_t lineLimit_ = 0;
    uint32_t blockSize_ = 0;
    core::OwnedFile appended_;           // an existing target appended to
    core::TemporaryTarget replacement_;  // a new or replaced target, renamed in once whole
    core::AppendRecord appendRecord_;    // of the appended target: undone unless finished
    bool appending_ = false;

    MailboxSource source_;
    MessageConverter converter_;
    AttachmentEncoder encoder_;
    ConversionFindings findings_;
    FileList files_{findings_.attachmentFiles};
    std::unique_ptr<ModernRewriter> modern_;
    core::DiscardingSink discard_;  // a dry run's text
    Stage stage_ = Stage::ended;
    std::string name_;  // of the mailbox in hand, for messages
    std::string outputPath_;
    bool dryRun_ = false;
    size_t cutHelpers_ = 0;  // the next Begin may cut, for this many workers
    std::function<void()> wake_;
    std::unique_ptr<MailboxParts> parts_;  // of the mailbox in hand, when it is cut
    size_t part_ = 0;                      // the writer's part in hand
    PartBuffer* partBuffer_ = nullptr;     // a worker's part goes there
    // What the parts written from workers' buffers found.
    uint32_t partMessages_ = 0;
    uint32_t partsMissing_ = 0;
    uint64_t partWork_ = 0;
    // The converter's counts when the mailbox in hand began.
    uint32_t messagesBefore_ = 0;
    uint32_t notFoundBefore_ = 0;
    uint64_t sourceWorkAdded_ = 0;
    std::atomic<uint64_t> workDone_{0};
    std::atomic<uint64_t> workAdded_{0};
};

}  // namespace mailbox
