#include "app/attachment_copy.h"

#include <set>
#include <unordered_set>
#include <utility>

#include "core/buffers.h"
#include "core/char_tables.h"
#include "core/file_utils.h"
#include "core/owned_file.h"
#include "core/path_utils.h"
#include "core/progress_task.h"
#include "core/temporary_file.h"
#include "core/temporary_target.h"
#include "core/text_file_reader.h"
#include "core/text_ids.h"
#include "platform/code_page.h"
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
// failed write or create in the destination; failure() says why); a source
// that cannot be opened or read is noted and passed over. A dry run opens
// the source and creates nothing.
class FileCopier {
  public:
    // Each copy, passed-over source and failure goes to outcome.
    FileCopier(std::string_view destination, core::CollisionAnswer answer, char* buffer,
               bool dryRun, uint64_t total, core::ProgressMeter* meter,
               AttachmentCopyOutcome& outcome)
        : total_(total),
          destination_(destination),
          answer_(answer),
          buffer_(buffer),
          dryRun_(dryRun),
          meter_(meter),
          outcome_(outcome) {}

    bool Copy(std::string_view source) {
        if (meter_ != nullptr)
            meter_->Show(core::TextId::kCopyingAttachments, core::PercentOf(handled_++, total_));
        if (!FirstTimeOf(source))
            return true;
        std::string target = destination_;
        // Named in UTF-8 before names are compared: a Windows-1252 name and
        // its UTF-8 spelling are one name on the host.
        core::AppendPathComponent(target,
                                  FreeName(platform::TextAsUtf8(core::FileNameOf(source, false),
                                                                platform::CodePage::windows1252)));
        // A target that cannot be examined fails as one that cannot be made.
        bool exists = false;
        const platform::FsResult examined = core::FileExistence(target, exists);
        if (examined != platform::FsResult::ok)
            return Fail(core::TextId::kUnableToCreateFile, target, examined);
        // A copy onto its own source would empty an Eudora attachment.
        if (exists &&
            (core::IsSameFile(source, target) || answer_ == core::CollisionAnswer::skip)) {
            Report(source, target, core::TargetAction::skipped);
            return true;
        }
        core::OwnedFile input;
        const platform::FsResult opened = core::FileOpenRead(source, input.Reset());
        if (opened != platform::FsResult::ok) {
            outcome_.passedOver.push_back(
                {core::TextId::kAttachmentOpenError, std::string(source), opened});
            return true;
        }
        const core::TargetAction action =
            exists ? core::TargetAction::replaced : core::TargetAction::created;
        if (dryRun_) {
            const platform::FsResult creatable = core::CheckCanCreate(target);
            if (creatable != platform::FsResult::ok)
                return Fail(core::TextId::kUnableToCreateFile, target, creatable);
            Report(source, target, action);
            return true;
        }
        // The copy replaces an older one only once it is whole.
        core::TemporaryTarget output;
        if (!output.Open(target, {std::string(source)}))
            return Fail(core::TextId::kUnableToCreateFile, target);
        const bool ok = Transfer(input.get(), output.handle(), source);
        input.Close();
        // Kept as cp -p keeps them; a file system that cannot take the
        // times still gets the whole copy.
        if (transferComplete_)
            (void)core::FileCopyTimes(output.handle(), source);
        if (transferComplete_ && !output.Commit())
            return Fail(core::TextId::kAttachmentDiskError, source);
        if (transferComplete_)
            Report(source, target, action);
        return ok;
    }

  private:
    bool Fail(uint16_t text, std::string_view argument,
              platform::FsResult cause = platform::FsResult::ok) {
        outcome_.failure = core::Failure{text, std::string(argument), cause};
        return false;
    }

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
        outcome_.copies.push_back({std::string(source), target, action});
    }

    // Streams input into output; sets transferComplete_ when all bytes went.
    bool Transfer(core::FileHandle input, core::FileHandle output, std::string_view source) {
        transferComplete_ = false;
        while (!core::FileAtEnd(input)) {
            uint32_t count = kCopyBufferSize;
            const platform::FsResult read = core::FileReadBlock(input, buffer_, count);
            if (read != platform::FsResult::ok) {
                outcome_.passedOver.push_back(
                    {core::TextId::kAttachmentReadError, std::string(source), read});
                return true;
            }
            const platform::FsResult written = core::FileWriteBlock(output, buffer_, count);
            if (written != platform::FsResult::ok)
                return Fail(core::TextId::kAttachmentDiskError, source, written);
        }
        transferComplete_ = true;
        return true;
    }

    uint64_t total_;  // files listed
    uint64_t handled_ = 0;
    std::string destination_;
    core::CollisionAnswer answer_;
    char* buffer_;
    bool transferComplete_ = false;
    std::set<std::pair<uint64_t, uint64_t>> copiedSources_;  // device and inode of each source
    std::unordered_set<std::string> usedNames_;              // upper-cased names given so far
    bool dryRun_;
    core::ProgressMeter* meter_;
    AttachmentCopyOutcome& outcome_;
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

std::optional<core::Failure> AttachmentCopy::StartList() {
    if (dryRun_)
        return std::nullopt;
    if (!core::AllocateBuffer(listBuffer_, kListWriteBufferSize))
        return core::Failure{core::TextId::kNoMemoryForAttachments, {}};
    const std::string directory = platform::TemporaryDirectory();
    // Lists that killed runs left behind go first.
    core::RemoveStaleTemporaryFiles(directory, kListNameStem, kListNameExtension);
    std::string candidate;
    listFile_ = core::CreateTemporaryFile(directory, kListNameStem, kListNameExtension, candidate);
    if (!listFile_.isOpen())
        return core::Failure{core::TextId::kAttachmentListBuildError, candidate};
    listPath_ = candidate;
    listWriter_.Init(listFile_.get(), listBuffer_.data(), kListWriteBufferSize);
    return std::nullopt;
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
    return Fail(core::TextId::kAttachmentListBuildError, listPath_);
}

bool AttachmentCopy::Fail(uint16_t text, std::string_view argument, platform::FsResult cause) {
    outcome_.failure = core::Failure{text, std::string(argument), cause};
    return false;
}

AttachmentCopyOutcome AttachmentCopy::CopyAll(std::string_view destination,
                                              core::CollisionAnswer answer,
                                              core::ProgressMeter* meter) {
    outcome_.finished = CopyListed(destination, answer, meter);
    if (meter != nullptr && outcome_.finished)
        meter->Show(core::TextId::kCopyingAttachments, 100);
    if (meter != nullptr)
        meter->Finish();
    return std::move(outcome_);
}

// A dry run stops where the copies would.
bool AttachmentCopy::CopyListed(std::string_view destination, core::CollisionAnswer answer,
                                core::ProgressMeter* meter) {
    if (!dryRun_ && !FinishList())
        return false;
    std::string directory(destination);
    core::AddTrailingBackslash(directory);
    const platform::FsResult made =
        dryRun_ ? core::CheckCanCreate(directory) : core::MakeDirectory(directory, false);
    if (made != platform::FsResult::ok)
        return Fail(core::TextId::kUnableToCreateDirectory, directory, made);
    // A dry run removes nothing, not even what killed runs left.
    if (!dryRun_)
        core::RemoveStaleTemporaryTargets(directory);
    platform::ByteBlock copyBuffer;
    if (!core::AllocateBuffer(copyBuffer, kCopyBufferSize))
        return Fail(core::TextId::kNoMemoryForAttachments, {});
    FileCopier copier(directory, answer, copyBuffer.data(), dryRun_, listed_, meter, outcome_);
    if (!dryRun_)
        return ReadList(copier);
    for (const std::string& source : dryRunList_) {
        if (platform::InterruptRequested() || !copier.Copy(source))
            return false;
    }
    return true;
}

bool AttachmentCopy::ReadList(FileCopier& copier) {
    ListReader reader(copier);
    if (!reader.Open(listPath_, kListReadBufferSize))
        return Fail(core::TextId::kNoMemoryForAttachments, {});
    bool done = false;
    while (!done && reader.ReadStep(done)) {
    }
    reader.Close();
    if (done)
        return true;
    if (!reader.stopped())
        return Fail(core::TextId::kAttachmentListReadError, listPath_);
    return false;
}

}  // namespace app
