#include "app/attachment_copy.h"

#include <set>
#include <unordered_set>
#include <utility>

#include "core/buffers.h"
#include "core/char_tables.h"
#include "core/file_utils.h"
#include "core/messages.h"
#include "core/owned_file.h"
#include "core/path_utils.h"
#include "core/progress_task.h"
#include "core/temporary_file.h"
#include "core/temporary_target.h"
#include "core/text_file_reader.h"
#include "core/text_ids.h"
#include "platform/system.h"
#include "platform/temp_directory.h"

namespace app {
namespace {

constexpr uint32_t kListWriteBufferSize = 2048;
constexpr uint32_t kListReadBufferSize = 4096;
constexpr uint32_t kCopyBufferSize = 16384;
constexpr std::string_view kListNameStem = "primport-attachments";
constexpr std::string_view kListNameExtension = ".lst";

}  // namespace

// Copies one attachment file. False only when the step cannot go on (a
// failed write or create in the destination); a source that cannot be
// opened or read is reported and passed over. A dry run opens the source
// and creates nothing.
class FileCopier {
  public:
    FileCopier(std::string_view destination, core::CollisionAnswer answer, char* buffer,
               bool dryRun, std::vector<core::AttachmentCopyReport>* report, uint64_t total)
        : total_(total),
          destination_(destination),
          answer_(answer),
          buffer_(buffer),
          dryRun_(dryRun),
          report_(report) {}

    bool Copy(std::string_view source) {
        core::ReportProgress(core::TextId::kCopyingAttachments,
                             core::PercentOf(handled_++, total_));
        if (!FirstTimeOf(source))
            return true;
        std::string target = destination_;
        core::AppendPathComponent(target, FreeName(core::FileNameOf(source, false)));
        // A target that cannot be examined fails as one that cannot be made.
        bool exists = false;
        if (core::FileExistence(target, exists) != platform::FsResult::ok) {
            core::ShowMessage(core::TextId::kUnableToCreateFile, target);
            return false;
        }
        // A copy onto its own source would empty an Eudora attachment.
        if (exists &&
            (core::IsSameFile(source, target) || answer_ == core::CollisionAnswer::skip)) {
            Report(source, target, core::TargetAction::skipped);
            return true;
        }
        core::OwnedFile input;
        if (core::FileOpenRead(source, input.Reset()) != platform::FsResult::ok) {
            core::ShowMessage(core::TextId::kAttachmentOpenError, source);
            ++passedOver_;
            return true;
        }
        const core::TargetAction action =
            exists ? core::TargetAction::replaced : core::TargetAction::created;
        if (dryRun_) {
            Report(source, target, action);
            return true;
        }
        // The copy replaces an older one only once it is whole.
        core::TemporaryTarget output;
        if (!output.Open(target, {std::string(source)})) {
            core::ShowMessage(core::TextId::kUnableToCreateFile, target);
            return false;
        }
        const bool ok = Transfer(input.get(), output.handle(), source);
        input.Close();
        if (transferComplete_ && !output.Commit()) {
            core::ShowMessage(core::TextId::kAttachmentDiskError, source);
            return false;
        }
        if (transferComplete_)
            Report(source, target, action);
        return ok;
    }

    uint64_t passedOver() const { return passedOver_; }

  private:
    // False for a source this run has met before (the same file, under any
    // spelling or link): it is copied once.
    bool FirstTimeOf(std::string_view source) {
        platform::EntryIdentity identity;
        if (platform::Files().Identify(source, identity) != platform::FsResult::ok)
            return true;
        return copiedSources_.insert({identity.device, identity.inode}).second;
    }

    // The file's own name, unless an earlier copy of this run took it
    // (compared ignoring case): then "name(1).ext", "name(2).ext", ... the
    // first one free. The list's order decides, so a rerun picks the same.
    std::string FreeName(const std::string& name) {
        if (usedNames_.insert(KeyOf(name)).second)
            return name;
        const size_t dot = name.rfind('.');
        const bool hasExtension = dot != std::string::npos && dot > 0;
        const std::string stem = hasExtension ? name.substr(0, dot) : name;
        const std::string extension = hasExtension ? name.substr(dot) : std::string();
        for (unsigned number = 1;; ++number) {
            std::string candidate = stem + "(" + std::to_string(number) + ")" + extension;
            if (usedNames_.insert(KeyOf(candidate)).second)
                return candidate;
        }
    }

    static std::string KeyOf(std::string name) {
        for (char& c : name)
            c = core::CharTables::UpperCase(c);
        return name;
    }

    void Report(std::string_view source, const std::string& target, core::TargetAction action) {
        if (report_ != nullptr)
            report_->push_back({std::string(source), target, action});
    }

    // Streams input into output; sets transferComplete_ when all bytes went.
    bool Transfer(core::FileHandle input, core::FileHandle output, std::string_view source) {
        transferComplete_ = false;
        while (!core::FileAtEnd(input)) {
            uint32_t count = kCopyBufferSize;
            if (core::FileReadBlock(input, buffer_, count) != platform::FsResult::ok) {
                core::ShowMessageId(core::TextId::kAttachmentReadError);
                ++passedOver_;
                return true;
            }
            if (core::FileWriteBlock(output, buffer_, count) != platform::FsResult::ok) {
                core::ShowMessage(core::TextId::kAttachmentDiskError, source);
                return false;
            }
        }
        transferComplete_ = true;
        return true;
    }

    uint64_t total_;  // files listed
    uint64_t handled_ = 0;
    uint64_t passedOver_ = 0;  // sources that could not be opened or read
    std::string destination_;
    core::CollisionAnswer answer_;
    char* buffer_;
    bool transferComplete_ = false;
    std::set<std::pair<uint64_t, uint64_t>> copiedSources_;  // device and inode of each source
    std::unordered_set<std::string> usedNames_;              // upper-cased names given so far
    bool dryRun_;
    std::vector<core::AttachmentCopyReport>* report_;
};

namespace {

// Reads the list file line by line and copies each listed file.
class ListReader : public core::LineReader {
  public:
    explicit ListReader(FileCopier& copier) : copier_(copier) {}

    bool OnLine(const char* line, uint32_t length, bool& /*done*/) override {
        if (!platform::InterruptRequested() && copier_.Copy(std::string_view(line, length)))
            return true;
        stopped_ = true;
        return false;
    }
    bool stopped() const { return stopped_; }

  private:
    FileCopier& copier_;
    bool stopped_ = false;
};

}  // namespace

// Deleted before it is closed: its lock keeps other runs' sweeps away until
// then.
AttachmentCopy::~AttachmentCopy() {
    if (!listPath_.empty())
        core::FileDelete(listPath_);
    listFile_.Close();
}

bool AttachmentCopy::StartList() {
    if (dryRun_)
        return true;
    if (!core::AllocateBuffer(listBuffer_, kListWriteBufferSize)) {
        core::ShowMessageId(core::TextId::kNoMemoryForAttachments);
        return false;
    }
    const std::string directory = platform::TemporaryDirectory();
    // Lists that killed runs left behind go first.
    core::RemoveStaleTemporaryFiles(directory, kListNameStem, kListNameExtension);
    std::string candidate;
    listFile_ = core::CreateTemporaryFile(directory, kListNameStem, kListNameExtension, candidate);
    if (!listFile_.isOpen()) {
        core::ShowMessage(core::TextId::kAttachmentListBuildError, candidate);
        return false;
    }
    listPath_ = candidate;
    listWriter_.Init(listFile_.get(), listBuffer_.data(), kListWriteBufferSize);
    return true;
}

void AttachmentCopy::OnAttachmentFile(std::string_view path) {
    ++listed_;
    if (dryRun_) {
        dryRunList_.emplace_back(path);
        return;
    }
    if (!listFile_.isOpen() || !listBuffer_ || listFailed_)
        return;
    listFailed_ = !listWriter_.WriteBytes(path) || !listWriter_.WriteBytes("\r\n");
}

// The list stays open, and so locked, until it has been read.
bool AttachmentCopy::FinishList() {
    if (!listFile_.isOpen() || !listBuffer_)
        return false;
    if (!listFailed_)
        listFailed_ = !listWriter_.Flush();
    listBuffer_.Reset();
    if (!listFailed_)
        return true;
    core::ShowMessage(core::TextId::kAttachmentListBuildError, listPath_);
    return false;
}

bool AttachmentCopy::CopyAll(std::string_view destination, core::CollisionAnswer answer) {
    if (!dryRun_ && !FinishList())
        return false;
    std::string directory(destination);
    core::AddTrailingBackslash(directory);
    if (!dryRun_ && core::MakeDirectory(directory, false) != platform::FsResult::ok) {
        core::ShowMessage(core::TextId::kUnableToCreateDirectory, directory);
        return false;
    }
    // A dry run removes nothing, not even what killed runs left.
    if (!dryRun_)
        core::RemoveStaleTemporaryTargets(directory);
    platform::ByteBlock copyBuffer;
    if (!core::AllocateBuffer(copyBuffer, kCopyBufferSize)) {
        core::ShowMessageId(core::TextId::kNoMemoryForAttachments);
        return false;
    }
    FileCopier copier(directory, answer, copyBuffer.data(), dryRun_, report_, listed_);
    bool copied = true;
    if (dryRun_) {
        for (const std::string& source : dryRunList_) {
            copied = !platform::InterruptRequested();
            if (!copied)
                break;
            (void)copier.Copy(source);
        }
    } else {
        copied = ReadList(copier);
    }
    passedOver_ = copier.passedOver();
    if (copied)
        core::ReportProgress(core::TextId::kCopyingAttachments, 100);
    core::FinishProgress();
    return copied;
}

bool AttachmentCopy::ReadList(FileCopier& copier) {
    ListReader reader(copier);
    if (!reader.Open(listPath_, kListReadBufferSize)) {
        core::ShowMessageId(core::TextId::kNoMemoryForAttachments);
        return false;
    }
    bool done = false;
    while (!done && reader.ReadStep(done)) {
    }
    reader.Close();
    if (done)
        return true;
    if (!reader.stopped())
        core::ShowMessageId(core::TextId::kAttachmentListReadError);
    return false;
}

}  // namespace app
