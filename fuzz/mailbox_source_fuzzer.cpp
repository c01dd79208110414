// The mailbox source: the input is split into a mailbox and its ".toc" (a
// leading length, from the end of the input, says where), checked and read
// to its end with or without the large blocks and with reads of a chosen
// room. The stream is the whole mailbox, or, when the table was chosen,
// ends with a line break; nothing is ever written.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_environment.h"
#include "mailbox/mailbox_source.h"

namespace {

constexpr const char* kMailbox = "C:\\EUDORA\\IN.MBX";
constexpr const char* kTable = "C:\\EUDORA\\IN.TOC";
constexpr uint32_t kRooms[] = {1, 7, 512, 16384, 1 << 20};
// Each check step takes a block of entries, and each read at least a byte
// of a stream no longer than the table allows; the bounds only turn a
// runaway into a report.
constexpr size_t kMostSteps = 1 << 22;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    testing_support::FuzzScope scope;
    const size_t chunkLimit = testing_support::ReadChunkLimitOf(input.ConsumeIntegral<uint8_t>());
    const uint8_t options = input.ConsumeIntegral<uint8_t>();
    const uint32_t room = kRooms[(options & 0x7F) % std::size(kRooms)];
    const bool blocks = (options & 0x80) != 0;
    const std::string mailbox = input.ConsumeBytesAsString(input.ConsumeIntegral<uint16_t>());
    const std::string table = input.ConsumeRemainingBytesAsString();
    scope.AddFile(kMailbox, mailbox);
    scope.AddFile(kTable, table);
    scope.files().SetReadChunkLimit(chunkLimit);

    std::vector<char> tableBlock(blocks ? 218 * 3 : 0), ahead(blocks ? 4096 : 0);
    std::vector<char> buffer(room);
    std::string stream;
    {
        mailbox::MailboxSource source;
        source.Start(kMailbox, blocks ? tableBlock.data() : nullptr,
                     static_cast<uint32_t>(tableBlock.size()), blocks ? ahead.data() : nullptr,
                     static_cast<uint32_t>(ahead.size()));
        size_t steps = 0;
        for (bool done = false; !done; ++steps) {
            testing_support::Require(steps < kMostSteps, "the check ends");
            source.CheckStep(done);
        }
        testing_support::Require(source.Open(), "the mailbox opens");
        bool failed = false;
        size_t messages = 0;
        while (!source.AtEnd() && !failed) {
            testing_support::Require(++steps < kMostSteps, "the stream ends");
            uint32_t count = room;
            failed = !source.Read(buffer.data(), count);
            if (!failed && source.messageStart() != mailbox::MailboxSource::kNoMessageStart) {
                ++messages;
                const std::string_view start =
                    std::string_view(buffer.data(), count).substr(source.messageStart());
                testing_support::Require(start.substr(0, 4) == "From" || start.size() < 4,
                                         "a message starts at its separator");
            }
            stream.append(buffer.data(), count);
        }
        testing_support::Require(messages == (source.usesTable() ? (table.size() - 104) / 218 : 0),
                                 "one start for each entry of the table, none without it");
        testing_support::Require(!failed, "the files do not change, so no read fails");
        if (source.usesTable()) {
            testing_support::Require(
                !stream.empty() && (stream.back() == '\r' || stream.back() == '\n'),
                "a table's stream ends with a line break");
        } else {
            testing_support::Require(stream == mailbox, "without the table, the mailbox as it is");
        }
        testing_support::Require(source.processed() == mailbox.size(),
                                 "the whole mailbox counts as processed");
    }
    scope.RequireAllClosed();
    testing_support::Require(
        scope.files().Contents(kMailbox) == mailbox && scope.files().Contents(kTable) == table,
        "the mailbox and its table are only read");
    testing_support::Require(scope.files().List("C:\\EUDORA").size() == 2, "nothing is written");
    return 0;
}
