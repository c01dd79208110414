/*
 * Runs the proof of an import one item a step, and turns a run's report into the request that
 * drives it. RequestOfReport builds the request, StartProof wraps it in a ProofTask, and Step
 * hands the next item to the prover of its kind and appends the result to the outcome the caller
 * takes at the end. Attachment copies are compared here byte by byte; the other kinds go to
 * provers of their own. One running index picks the item, so Step and ItemName must walk the
 * groups in the same order.
 */
#include "verify/proof.h"

#include <string>
#include <vector>

#include "core/file_utils.h"
#include "core/owned_file.h"
#include "core/text_ids.h"
#include "verify/address_book_proof.h"
#include "verify/attachment_files.h"
#include "verify/mailbox_proof.h"
#include "verify/settings_proof.h"

namespace verify {
namespace {

constexpr uint32_t kCopyBlock = 64 * 1024;

// Where a copy stops matching its source: the source could not be read, or
// the first byte that differs.
ProofResult Mismatch(const CopyItem& item, const FileMatcher& source, ProofResult& result) {
    // A failed Feed or AtFileEnd can have either cause, so the read failure is looked at first;
    // otherwise an unreadable source would be reported as differing bytes.
    if (source.failure() != platform::FsResult::ok)
        return result.Unreadable(item.source, source.failure());
    result.verdict = Verdict::differs;
    result.difference = Difference::bytes;
    // Positions count from 1: after 10 equal bytes the first difference is byte 11.
    result.position = source.matched() + 1;
    return result;
}

ProofResult ProveCopy(const CopyItem& item) {
    ProofResult result;
    result.kind = ItemKind::attachmentCopy;
    result.item = item.source;
    result.target = item.target;
    if (result.LeftAlone(item.action))
        return result;
    FileMatcher source;
    if (source.Open(item.source) != platform::FsResult::ok)
        return result.Unreadable(item.source, source.failure());
    core::OwnedFile target;
    platform::FsResult read = core::FileOpenRead(item.target, target.Reset());
    std::vector<char> block(kCopyBlock);
    while (read == platform::FsResult::ok) {
        // The count goes in as the room in the block and comes back as the bytes read, so it is
        // set afresh each round and only that much of the block is fed.
        uint32_t count = kCopyBlock;
        read = core::FileReadBlock(target.get(), block.data(), count);
        if (read != platform::FsResult::ok)
            break;
        if (!source.Feed(std::string_view(block.data(), count)))
            return Mismatch(item, source, result);
    }
    // Only endOfFile means the whole target was read. A failed open arrives here too, because it
    // skips the loop.
    if (read != platform::FsResult::endOfFile)
        return result.Unreadable(item.target, read);
    // The target may be just the beginning of the source: if it ends after 100 equal bytes of 150,
    // every Feed succeeded and this check reports byte 101.
    if (!source.AtFileEnd())
        return Mismatch(item, source, result);
    result.verdict = Verdict::proven;
    result.proven = source.matched();
    return result;
}

}  // namespace

// For any other action the verdict keeps its initial value, proven, so a prover that gets false
// must set the verdict itself on each way out.
bool ProofResult::LeftAlone(core::TargetAction action) {
    if (action == core::TargetAction::skipped)
        verdict = Verdict::skipped;
    else if (action == core::TargetAction::notWritten)
        verdict = Verdict::notImported;
    else
        return false;
    return true;
}

ProofResult& ProofResult::Unreadable(std::string_view failedPath, platform::FsResult failure) {
    verdict = Verdict::unreadable;
    path = failedPath;
    cause = failure;
    return *this;
}

// The subject is not touched here; a prover that has one sets it separately.
ProofResult& ProofResult::Differs(Difference what, uint64_t at, std::string_view expectedLine,
                                  std::string_view foundLine) {
    verdict = Verdict::differs;
    difference = what;
    position = at;
    expected = expectedLine;
    found = foundLine;
    return *this;
}

// An item not imported breaks the proof while a skipped one does not, and an outcome without
// results holds.
bool ProofOutcome::Holds() const {
    for (const ProofResult& result : results) {
        if (result.verdict != Verdict::proven && result.verdict != Verdict::skipped)
            return false;
    }
    return true;
}

ProofTask::ProofTask(ProofRequest request) : request_(std::move(request)) {}

// Defined here because the header only declares MailboxProof, and deleting it through the
// unique_ptr needs the complete type.
ProofTask::~ProofTask() = default;

size_t ProofTask::ItemCount() const {
    return request_.mailboxes.size() + request_.copies.size() + request_.addressBooks.size() +
           (request_.settings ? 1 : 0);
}

// Mailboxes, attachment copies, address books, then the settings.
bool ProofTask::Step(bool& done) {
    // Each test that fails takes its group's size off the index, which leaves the place within the
    // next group. With 2 mailboxes and 3 copies, index 4 becomes 2, the third copy; index 5
    // becomes 3 and then 0, the first address book.
    size_t index = next_++;
    if (index < request_.mailboxes.size()) {
        // Made at the first mailbox and kept for the later ones, so a request without mailboxes
        // never builds it.
        if (!mailboxes_)
            mailboxes_ = std::make_unique<MailboxProof>(request_.eudoraDir, request_.modernForm);
        outcome_.results.push_back(mailboxes_->Prove(request_.mailboxes[index]));
    } else if ((index -= request_.mailboxes.size()) < request_.copies.size()) {
        outcome_.results.push_back(ProveCopy(request_.copies[index]));
    } else if ((index -= request_.copies.size()) < request_.addressBooks.size()) {
        outcome_.results.push_back(ProveAddressBook(request_.addressBooks[index]));
    } else if (request_.settings && index == request_.addressBooks.size()) {
        outcome_.results.push_back(ProveSettings(*request_.settings));
    }
    // A request without items is done after one step that adds no result. The step returns true
    // even when an item differs or cannot be read, since that is told by its result.
    done = next_ >= ItemCount();
    return true;
}

int ProofTask::GetPercent() {
    return core::PercentOf(next_, ItemCount());
}

// In the order Step proves them.
std::string ProofTask::ItemName(size_t index) const {
    if (index < request_.mailboxes.size())
        return request_.mailboxes[index].name;
    if ((index -= request_.mailboxes.size()) < request_.copies.size())
        return request_.copies[index].target;
    if ((index -= request_.copies.size()) < request_.addressBooks.size())
        return request_.addressBooks[index].target;
    return request_.settings ? request_.settings->prefsPath : std::string();
}

core::ProgressItem ProofTask::CurrentItem() const {
    if (next_ >= ItemCount())
        return {};
    return {ItemName(next_), next_ + 1, ItemCount(), core::TextId::kProofItemCount};
}

std::unique_ptr<ProofTask> StartProof(ProofRequest request) {
    return std::make_unique<ProofTask>(std::move(request));
}

ProofRequest RequestOfReport(const core::RunReport& report, const std::string& eudoraDir,
                             bool modernForm) {
    ProofRequest request;
    request.eudoraDir = eudoraDir;
    request.modernForm = modernForm;
    for (const core::MailboxReport& box : report.mailboxes)
        request.mailboxes.push_back(
            {box.name, box.source, box.target, box.action, box.appendedFrom, box.tableUnusable});
    for (const core::AttachmentCopyReport& copy : report.attachmentCopies)
        request.copies.push_back({copy.source, copy.target, copy.action});
    for (const core::AddressBookReport& book : report.addressBooks) {
        // Only neighbours in the report are joined: sources a and b into x, then c into y, make
        // two items, the first with sources a and b in that order. The joined item keeps the
        // action of its first book.
        if (!request.addressBooks.empty() && request.addressBooks.back().target == book.target) {
            request.addressBooks.back().sources.push_back(book.source);
            continue;
        }
        request.addressBooks.push_back({{book.source}, book.target, book.action, modernForm});
    }
    if (report.settings.written) {
        // The report gives no digest of the previous file, so ProveSettings leaves out its backup
        // check and takes the backup as it stands.
        request.settings = SettingsItem{report.settings.prefsPath, report.settings.backupPath,
                                        report.settings.lines, std::nullopt};
    }
    return request;
}

}  // namespace verify
