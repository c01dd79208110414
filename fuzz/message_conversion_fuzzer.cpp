// The message converter and its attachment hooks, through a whole mailbox
// import: the input is a Eudora mailbox file. Its last two bytes pick the
// read-chunk limit and the size of the work buffers (through the allocation
// budget, 512 to 16384 bytes), whether the output is written in the modern
// form, and whether a table of contents lists the messages that begin at
// each line starting with "From" and a blank or a tab. Attachment files lie in Eudora's
// attachment folder and elsewhere on the drive, images in its "Embedded"
// folder, and the settings file maps some extensions to MIME types.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/progress_task.h"
#include "core/text_ids.h"
#include "fuzz/fuzz_environment.h"
#include "mailbox/mailbox_import.h"
#include "mailbox/mailbox_import_task.h"
#include "mailbox/modern_rewriter.h"
#include "quillpost/prefs_file.h"
#include "tests/support/allocation_budget.h"

namespace {

constexpr const char* kMailbox = "C:\\EUDORA\\IN.MBX";
constexpr const char* kTable = "C:\\EUDORA\\IN.TOC";
constexpr const char* kMailDirectory = "C:\\PROFILE\\Mail\\";
// Beyond this the output disk is full: an input that attaches its own mailbox
// in many lines would otherwise take hundreds of megabytes.
constexpr size_t kDiskCapacity = 64 << 20;

// Budgets that leave the pair of work buffers 16384 (none), 8192 (with room
// for the attachment encoder's buffer), or 4096, 1024 and 512 bytes (without:
// a message to encode then fails for lack of memory).
const std::optional<size_t> kBudgets[] = {std::nullopt, 3 * 8192, 2 * 4096, 2 * 1024, 2 * 512};

class CountingSink : public mailbox::AttachmentFileSink {
  public:
    void OnAttachmentFile(std::string_view /*path*/) override { ++count; }
    size_t count = 0;
};

void Append32(std::string& bytes, size_t value) {
    for (int shift = 0; shift < 32; shift += 8)
        bytes += static_cast<char>((value >> shift) & 0xFF);
}

bool StartsMessage(const std::string& mailbox, size_t at) {
    return (at == 0 || mailbox[at - 1] == '\n' || mailbox[at - 1] == '\r') &&
           mailbox.compare(at, 4, "From") == 0 && at + 4 < mailbox.size() &&
           (mailbox[at + 4] == ' ' || mailbox[at + 4] == '\t');
}

// A table whose entries run from each message start to the next, every
// other one flagged as having attachments.
std::string TableOf(const std::string& mailbox) {
    std::string table(104, '\0');
    size_t start = std::string::npos;
    for (size_t at = 0; at <= mailbox.size(); ++at) {
        if (at < mailbox.size() && !StartsMessage(mailbox, at))
            continue;
        if (start != std::string::npos) {
            std::string entry;
            Append32(entry, start);
            Append32(entry, at - start);
            entry.resize(218, '\0');
            entry[15] = (table.size() / 218) % 2 == 0 ? '\x80' : '\0';
            table += entry;
        }
        start = at;
    }
    return table;
}

void LayOutDrive(testing_support::FuzzScope& scope, const std::string& mailbox) {
    scope.AddFile(kMailbox, mailbox);
    scope.AddFile("C:\\EUDORA\\eudora.ini",
                  "[Settings]\r\nRealName=Ann\r\n[Mappings]\r\n"
                  "both=txt,TEXT,ttxt,text,plain\r\nboth=gif,GIFf,ogle,image,gif\r\n"
                  "in=doc,WDBN,MSWD,application,msword\r\n");
    std::string gif = "GIF89a";
    for (int i = 0; i < 250; ++i)
        gif += static_cast<char>(i);
    scope.AddFile("C:\\EUDORA\\attach\\logo.gif", gif);
    scope.AddFile("C:\\EUDORA\\attach\\Report.txt", "Quarterly figures\r\n");
    scope.AddFile("C:\\EUDORA\\attach\\empty", "");
    scope.AddFile("C:\\DOCS\\budget.doc", "doc bytes");
    scope.AddFile("C:\\EUDORA\\Embedded\\photo.jpg", gif);
    scope.files().AddDirectory(kMailDirectory);
    scope.files().SetCapacity(kDiskCapacity + mailbox.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    testing_support::FuzzScope scope;
    const size_t chunkLimit = testing_support::ReadChunkLimitOf(input.ConsumeIntegral<uint8_t>());
    const uint8_t choice = input.ConsumeIntegral<uint8_t>();
    const bool modern = (choice & 0x80) != 0;
    const bool withTable = (choice & 0x40) != 0;
    std::optional<size_t> budget = kBudgets[(choice & 0x3F) % std::size(kBudgets)];
    if (budget && modern)
        *budget += mailbox::ModernRewriter::kBufferBytes;
    const std::string mailbox = input.ConsumeRemainingBytesAsString();
    LayOutDrive(scope, mailbox);
    const std::string table = withTable ? TableOf(mailbox) : std::string();
    if (withTable)
        scope.AddFile(kTable, table);
    scope.files().SetReadChunkLimit(chunkLimit);

    quillpost::PrefsFile prefs;
    prefs.SetProfileDirectory("C:\\PROFILE\\");
    prefs.FindMailDirectory();
    CountingSink sink;
    mailbox::MailboxImportRequest request;
    request.collision = core::CollisionAnswer::replace;
    prefs.GetMailDirectory(request.mailDirectory);
    request.attachments = &sink;
    request.modern = modern;
    request.eudoraDir = "C:\\EUDORA\\";
    request.folderName = "Eudora";
    request.mailboxes.Add("IN", kMailbox);
    request.mailboxes.Add("WORK\\", "");
    testing_support::SetAllocationBudget(budget);
    {
        const std::unique_ptr<mailbox::MailboxImportTask> task =
            mailbox::StartMailboxImport(std::move(request));
        (void)core::RunToEnd(*task, core::TextId::kImportingMailboxes, nullptr);
    }
    testing_support::SetAllocationBudget(std::nullopt);

    scope.RequireAllClosed();
    testing_support::Require(scope.files().Contents(kMailbox) == mailbox,
                             "the Eudora mailbox is only read");
    testing_support::Require(!withTable || scope.files().Contents(kTable) == table,
                             "the table is only read");
    testing_support::Require(scope.files().List("C:\\EUDORA").size() == (withTable ? 5u : 4u),
                             "no temporary copy is left beside the mailbox");
    return 0;
}
