// Properties of the mailbox import over generated Eudora mailboxes: for a
// fixed set of seeds, two generated mailboxes (with or without a table of
// contents, which may leave messages out, reorder them, or not fit at all)
// are imported by the real run on an in-memory drive, once for each of
// several buffer sizes and read splits. The generator knows what it built,
// so each converted mailbox must equal, byte for byte, what it expects: every
// byte of every converted message, apart from the documented rewrites. On
// top of that, checked independently of the model: every line break written
// is CR LF (but the inner ones of folded header lines), only separators
// begin with "From ", the output is the same for every split, and the
// Eudora files are left as they were, with no copy beside them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/resources.h"
#include "core/string_pair_list.h"
#include "mailbox/mailbox_import_task.h"
#include "platform/resource_store.h"
#include "resources/program_resources.h"
#include "tests/support/allocation_budget.h"
#include "tests/support/eudora_mailbox_generator.h"
#include "tests/support/fault_file_system.h"
#include "tests/support/memory_file_system.h"

namespace {

using testing_support::GeneratedMailbox;
using testing_support::MailboxGenerator;
using testing_support::MailboxShape;
using testing_support::MemoryFileSystem;
using testing_support::ScopedFileSystem;
using testing_support::TocShape;

constexpr int kSeedCount = 100;
constexpr uint64_t kFirstSeed = 0x5EED0000;
constexpr size_t kStepLimit = 50'000'000;

// A buffer size of the run (set through the allocation budget) and the most
// bytes one read of the file system returns (0: all that is asked for).
struct ReadSplit {
    uint32_t bufferSize;
    size_t readChunk;
};
// Reading the extension mappings takes a buffer of its own, so the smallest
// run buffers are tried on mailboxes whose Eudora directory has none.
struct SplitFamily {
    bool extensionMappings;
    std::vector<ReadSplit> splits;
};
const SplitFamily kFamilies[] = {
    {true, {{16384, 0}, {2048, 0}, {4096, 1021}, {16384, 97}, {8192, 5}}},
    {false, {{16384, 0}, {512, 0}, {1024, 7}}},
};

// Where the two generated mailboxes lie, and where the run writes them.
struct MailboxPlace {
    const char* name;
    const char* mbx;
    const char* toc;
    const char* mbz;
    const char* target;
};
constexpr MailboxPlace kPlaces[] = {
    {"In", "C:\\EUDORA\\IN.MBX", "C:\\EUDORA\\IN.TOC", "C:\\EUDORA\\IN.MBZ", "C:\\MAIL\\In"},
    {"WORK\\BUDGET", "C:\\EUDORA\\WORK.FOL\\BUDGET.MBX", "C:\\EUDORA\\WORK.FOL\\BUDGET.TOC",
     "C:\\EUDORA\\WORK.FOL\\BUDGET.MBZ", "C:\\MAIL\\WORK.sbd\\BUDGET"},
};
constexpr size_t kPlaceCount = std::size(kPlaces);

std::string DosOf(std::string relative) {
    std::replace(relative.begin(), relative.end(), '/', '\\');
    return "C:\\" + relative;
}

// Bytes around a position, with control and high bytes written as \xNN.
std::string Excerpt(const std::string& text, size_t at) {
    const size_t from = at < 40 ? 0 : at - 40;
    std::string shown;
    for (size_t i = from; i < std::min(text.size(), at + 40); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c < 0x7F) {
            shown += static_cast<char>(c);
        } else {
            static constexpr char kHex[] = "0123456789ABCDEF";
            shown += std::string("\\x") + kHex[c >> 4] + kHex[c & 0xF];
        }
    }
    return shown;
}

// Empty when equal; else where and how the two first differ.
std::string Difference(const std::string& actual, const std::string& expected) {
    if (actual == expected)
        return {};
    const auto mismatch =
        std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end());
    const size_t at = static_cast<size_t>(mismatch.first - actual.begin());
    return "sizes " + std::to_string(actual.size()) + " and " + std::to_string(expected.size()) +
           ", first difference at " + std::to_string(at) + "\n  written:  " + Excerpt(actual, at) +
           "\n  expected: " + Excerpt(expected, at);
}

// Every CR is followed by LF and every LF follows a CR, except a lone one
// that a blank or tab follows: the inner line break of a folded header line.
std::optional<size_t> FirstStrayLineBreak(const std::string& text) {
    auto foldFollows = [&](size_t i) {
        return i + 1 < text.size() && (text[i + 1] == ' ' || text[i + 1] == '\t');
    };
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            ++i;
        } else if ((text[i] == '\r' || text[i] == '\n') && !foldFollows(i)) {
            return i;
        }
    }
    return std::nullopt;
}

size_t LinesStartingWithFrom(const std::string& text) {
    size_t count = text.rfind("From ", 0) == 0 ? 1 : 0;
    for (size_t at = text.find("\nFrom "); at != std::string::npos;
         at = text.find("\nFrom ", at + 1))
        ++count;
    return count;
}

// The mailboxes of run number s, one per place; most with binary bytes.
std::vector<GeneratedMailbox> GenerateBoxes(MailboxGenerator& generator, int s) {
    std::vector<GeneratedMailbox> boxes;
    for (size_t i = 0; i < kPlaceCount; ++i) {
        MailboxShape shape;
        shape.binaryBytes = s % 10 < 8;
        boxes.push_back(generator.Generate(shape));
    }
    return boxes;
}

std::string SplitTrace(uint64_t seed, const ReadSplit& split) {
    return "seed " + std::to_string(seed) + ", buffer " + std::to_string(split.bufferSize) +
           ", reads of at most " + std::to_string(split.readChunk);
}

struct ImportResult {
    bool succeeded = false;
    std::vector<std::string> targets;      // per place
    std::optional<core::Failure> failure;  // why the run stopped
    size_t openHandles = 0;
    bool copyLeft = false;  // a table-of-contents copy was left behind
    bool sourcesChanged = false;
};

class ConversionPropertiesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::InstallResources(&resources::ProgramResources());
        ASSERT_TRUE(core::LoadProgramTexts());
        const core::ProgramTexts& texts = core::Texts();
        for (const std::string& marker : texts.attachmentMarkers)
            sourceTexts.markers.push_back(marker);
        sourceTexts.attachmentKey = texts.attachmentKey;
    }
    void TearDown() override { testing_support::SetAllocationBudget(std::nullopt); }

    // Imports the mailboxes with the files beside them, as the run does.
    // With modern, in the modern form, whose buffers come on top of the run's.
    ImportResult Import(const std::vector<testing_support::GeneratedFile>& files,
                        const std::vector<GeneratedMailbox>& boxes, const ReadSplit& split,
                        mailbox::ModernCounts* modern = nullptr) {
        MemoryFileSystem memory;
        ScopedFileSystem installed(memory);
        core::StringPairList list;
        for (const auto& file : files)
            memory.AddFile(DosOf(file.relative), file.bytes);
        for (size_t i = 0; i < boxes.size(); ++i) {
            memory.AddFile(kPlaces[i].mbx, boxes[i].mbx);
            if (boxes[i].tocShape != TocShape::none)
                memory.AddFile(kPlaces[i].toc, boxes[i].toc);
            list.Add(kPlaces[i].name, kPlaces[i].mbx);
        }
        memory.AddDirectory("C:\\MAIL");
        memory.SetReadChunkLimit(split.readChunk);

        ImportResult result;
        mailbox::MailboxImportRequest request;
        request.eudoraDir = "C:\\EUDORA";
        request.mailDirectory = "C:\\";
        request.mailboxes = list;
        request.collision = core::CollisionAnswer::replace;
        request.modern = modern != nullptr;
        auto task = std::make_unique<mailbox::MailboxImportTask>(std::move(request), "C:\\MAIL\\");
        const size_t modernBytes = modern != nullptr ? mailbox::ModernRewriter::kBufferBytes : 0;
        testing_support::SetAllocationBudget(2 * size_t{split.bufferSize} + modernBytes);
        task->Start();
        testing_support::SetAllocationBudget(std::nullopt);
        const bool started = !task->outcome().failure;
        bool done = false;
        bool stepped = started;
        for (size_t steps = 0; stepped && !done && steps < kStepLimit; ++steps)
            stepped = task->Step(done);
        const mailbox::MailboxImportOutcome outcome = task->TakeOutcome();
        result.failure = outcome.failure;
        if (modern != nullptr)
            *modern = outcome.modern;
        task.reset();

        result.succeeded = started && stepped && done;
        result.openHandles = memory.OpenHandleCount();
        for (size_t i = 0; i < boxes.size(); ++i) {
            result.targets.push_back(memory.Contents(kPlaces[i].target).value_or("<none>"));
            result.copyLeft = result.copyLeft || memory.Exists(kPlaces[i].mbz);
            result.sourcesChanged = result.sourcesChanged ||
                                    memory.Contents(kPlaces[i].mbx) != boxes[i].mbx ||
                                    (boxes[i].tocShape != TocShape::none &&
                                     memory.Contents(kPlaces[i].toc) != boxes[i].toc);
        }
        return result;
    }

    testing_support::SourceTexts sourceTexts;
};

TEST_F(ConversionPropertiesTest, GeneratedMailboxesConvertExactlyForEveryReadSplit) {
    size_t tocShapesSeen[4] = {};
    size_t partsSeen = 0;
    for (int s = 0; s < 2 * kSeedCount; ++s) {
        const uint64_t seed = kFirstSeed + static_cast<uint64_t>(s / 2);
        const SplitFamily& family = kFamilies[s % 2];
        MailboxGenerator generator(seed, sourceTexts, "EUDORA", family.extensionMappings);
        const std::vector<GeneratedMailbox> boxes = GenerateBoxes(generator, s);
        for (const GeneratedMailbox& box : boxes) {
            ++tocShapesSeen[static_cast<int>(box.tocShape)];
            for (const auto& message : box.messages)
                partsSeen += message.parts.size();
        }
        std::vector<std::string> firstTargets;
        for (const ReadSplit& split : family.splits) {
            SCOPED_TRACE(SplitTrace(seed, split));
            const ImportResult result = Import(generator.files(), boxes, split);
            ASSERT_TRUE(result.succeeded);
            EXPECT_FALSE(result.failure) << result.failure->argument;
            EXPECT_EQ(result.openHandles, 0u);
            EXPECT_FALSE(result.copyLeft);
            EXPECT_FALSE(result.sourcesChanged);
            for (size_t i = 0; i < kPlaceCount; ++i) {
                SCOPED_TRACE(kPlaces[i].name);
                const std::string& written = result.targets[i];
                const std::string difference = Difference(written, boxes[i].converted);
                EXPECT_TRUE(difference.empty()) << difference;
                const std::optional<size_t> stray = FirstStrayLineBreak(written);
                EXPECT_FALSE(stray.has_value()) << "stray line break: " << Excerpt(written, *stray);
                EXPECT_EQ(LinesStartingWithFrom(written), boxes[i].messages.size());
            }
            if (firstTargets.empty())
                firstTargets = result.targets;
            EXPECT_TRUE(result.targets == firstTargets) << "the output depends on the read split";
            if (HasFailure())
                return;
        }
    }
    // The seeds reach every kind of table and rebuilt messages with parts.
    for (size_t count : tocShapesSeen)
        EXPECT_GT(count, 0u);
    EXPECT_GT(partsSeen, 0u);
}

// The modern form too is the same for every read split: the rewriter sees
// the converted text in pieces of another size each time. Every line ends in
// LF, and only separators, each after an empty line, begin with "From ".
TEST_F(ConversionPropertiesTest, ModernFormIsTheSameForEveryReadSplit) {
    for (int s = 0; s < kSeedCount / 2; ++s) {
        const uint64_t seed = kFirstSeed + static_cast<uint64_t>(s);
        const SplitFamily& family = kFamilies[s % 2];
        MailboxGenerator generator(seed, sourceTexts, "EUDORA", family.extensionMappings);
        const std::vector<GeneratedMailbox> boxes = GenerateBoxes(generator, s);
        std::vector<std::string> firstTargets;
        for (const ReadSplit& split : family.splits) {
            SCOPED_TRACE(SplitTrace(seed, split));
            mailbox::ModernCounts counts;
            const ImportResult result = Import(generator.files(), boxes, split, &counts);
            ASSERT_TRUE(result.succeeded);
            EXPECT_FALSE(result.failure) << result.failure->argument;
            EXPECT_EQ(result.openHandles, 0u);
            for (size_t i = 0; i < kPlaceCount; ++i) {
                SCOPED_TRACE(kPlaces[i].name);
                const std::string& written = result.targets[i];
                EXPECT_EQ(written.find('\r'), std::string::npos);
                const size_t separators = LinesStartingWithFrom(written);
                EXPECT_EQ(separators, boxes[i].messages.size());
                size_t spaced = written.rfind("From ", 0) == 0 ? 1 : 0;
                for (size_t at = written.find("\n\nFrom "); at != std::string::npos;
                     at = written.find("\n\nFrom ", at + 1))
                    ++spaced;
                EXPECT_EQ(spaced, separators);
            }
            if (firstTargets.empty())
                firstTargets = result.targets;
            EXPECT_TRUE(result.targets == firstTargets) << "the output depends on the read split";
            if (HasFailure())
                return;
        }
    }
}

}  // namespace
