#include "addressbook/address_book_task.h"

#include <algorithm>
#include <new>
#include <utility>
#include <vector>

#include "addressbook/ldif_writer.h"
#include "core/buffers.h"
#include "core/char_tables.h"
#include "core/collision.h"
#include "core/file_utils.h"
#include "core/owned_file.h"
#include "core/path_utils.h"
#include "core/resources.h"
#include "core/temporary_target.h"
#include "core/text_ids.h"
#include "eudora/nickname_discovery.h"
#include "platform/code_page.h"

namespace addressbook {

namespace {

// Output names are made unique by a two-digit count: 01 to 99.
constexpr int kMostRenames = 99;
constexpr size_t kFirstRenameLength = 6;
constexpr size_t kDigitsPerRename = 2;

// Names are cut by characters, not bytes, so that no multi-byte character
// of a UTF-8 or code page 932 name is split.
enum class NameEncoding { singleByte, utf8, shiftJis };

NameEncoding EncodingOf(std::string_view name) {
    if (platform::IsValidUtf8(name)) {
        return NameEncoding::utf8;
    }
    if (platform::ToUtf8(name, platform::CodePage::shiftJis932)) {
        return NameEncoding::shiftJis;
    }
    return NameEncoding::singleByte;
}

size_t CharacterLength(unsigned char lead, NameEncoding encoding) {
    switch (encoding) {
        case NameEncoding::singleByte:
            return 1;
        case NameEncoding::utf8:
            return lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        case NameEncoding::shiftJis:
            return (lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xFC) ? 2 : 1;
    }
    return 1;
}

// The byte offset where each character of name starts.
std::vector<size_t> CharacterStarts(std::string_view name) {
    const NameEncoding encoding = EncodingOf(name);
    std::vector<size_t> starts;
    for (size_t pos = 0; pos < name.size();
         pos += CharacterLength(static_cast<unsigned char>(name[pos]), encoding)) {
        starts.push_back(pos);
    }
    return starts;
}

// The first rename keeps 6 characters of a name of 7 or more; later renames
// drop the 2 digits of the one before.
void CutForRename(std::string& name, int renames) {
    const std::vector<size_t> starts = CharacterStarts(name);
    if (renames == 0) {
        if (starts.size() > kFirstRenameLength) {
            name.resize(starts[kFirstRenameLength]);
        }
        return;
    }
    name.resize(starts.size() >= kDigitsPerRename ? starts[starts.size() - kDigitsPerRename] : 0);
}

void AppendTwoDigits(std::string& name, int count) {
    name += static_cast<char>('0' + count / 10);
    name += static_cast<char>('0' + count % 10);
}

bool HoldsName(const std::vector<std::string>& names, std::string_view name) {
    return std::any_of(names.begin(), names.end(), [name](const std::string& taken) {
        return core::CharTables::EqualsIgnoringCase(taken, name);
    });
}

bool EndsWithBackslash(std::string_view path) {
    return !path.empty() && path.back() == '\\';
}

uint64_t SumOfSizes(const std::vector<std::string>& paths) {
    uint64_t total = 0;
    for (const std::string& path : paths)
        total += core::FileSizeOrZero(path);
    return total;
}

}  // namespace

AddressBookTask::AddressBookTask(AddressBookRequest conversion) : request(std::move(conversion)) {}

AddressBookTask::~AddressBookTask() {
    CloseEverything();
}

AddressBookOutcome AddressBookTask::TakeOutcome() {
    CloseEverything();
    state = State::finished;
    return std::move(outcomeSoFar);
}

void AddressBookTask::Start() {
    state = State::finished;
    totalBytes = SumOfSizes(request.nicknameFiles);
    if (totalBytes == 0)
        return;
    if (request.destination.empty()) {
        state = State::failed;
        return;
    }
    // A directory that cannot be examined fails as a single file would.
    singleFile =
        !EndsWithBackslash(request.destination) && !core::KnownToBeDirectory(request.destination);
    switch (Prepare()) {
        case Prepared::ready:
            state = State::openNextFile;
            break;
        case Prepared::skipped:
            state = State::finished;
            break;
        case Prepared::failed:
            state = State::failed;
            break;
    }
}

AddressBookTask::Prepared AddressBookTask::Prepare() {
    bufferSize = core::AllocateBufferPair(inputBuffer, outputBuffer);
    if (bufferSize == 0) {
        (void)Fail(core::TextId::kNoMemoryForAddressBooks, {});
        return Prepared::failed;
    }
    StartOutputEntries();
    if (singleFile) {
        return PrepareSingleFile();
    }
    if (Guard().Forbids(request.destination)) {
        (void)Fail(core::TextId::kUnableToCreateDirectory, request.destination);
        return Prepared::failed;
    }
    // A dry run makes nothing, but fails where making it would.
    const platform::FsResult made = request.dryRun
                                        ? core::CheckCanCreate(request.destination)
                                        : core::MakeDirectory(request.destination, false);
    if (made != platform::FsResult::ok) {
        (void)Fail(core::TextId::kUnableToCreateDirectory, request.destination, made);
        return Prepared::failed;
    }
    return Prepared::ready;
}

// Nothing is written inside the Eudora directory or onto a nickname file
// being read.
core::WriteGuard AddressBookTask::Guard() const {
    core::WriteGuard guard(request.eudoraDir);
    for (const std::string& input : request.nicknameFiles)
        guard.AddSource(input);
    return guard;
}

// The one output file: asked about when it exists, then created.
AddressBookTask::Prepared AddressBookTask::PrepareSingleFile() {
    const std::string& destination = request.destination;
    if (Guard().Forbids(destination)) {
        (void)Fail(core::TextId::kUnableToCreateFile, destination);
        return Prepared::failed;
    }
    SweepFolderOf(destination);
    bool existed = false;
    if (!ExaminedTarget(destination, existed))
        return Prepared::failed;
    if (existed) {
        switch (core::AskAddressBookCollision(request.collision, request.prompter, destination)) {
            case core::CollisionAnswer::replace:
                break;
            case core::CollisionAnswer::skip:
                Report("", destination, true, true);
                return Prepared::skipped;
            case core::CollisionAnswer::append:
            case core::CollisionAnswer::cancel:
            case core::CollisionAnswer::ask:
                return Prepared::failed;
        }
    }
    // Made from all of them, it is kept from whoever cannot read one.
    if (!OpenOutput(destination, request.nicknameFiles))
        return Prepared::failed;
    Report("", destination, existed, false);
    return Prepared::ready;
}

// Whether an output is there; one that cannot be examined fails as one that
// cannot be created, never asked about nor written over unasked.
bool AddressBookTask::ExaminedTarget(const std::string& path, bool& existed) {
    const platform::FsResult examined = core::FileExistence(path, existed);
    if (examined == platform::FsResult::ok)
        return true;
    return Fail(core::TextId::kUnableToCreateFile, path, examined);
}

bool AddressBookTask::Fail(uint16_t text, std::string_view argument, platform::FsResult cause) {
    outcomeSoFar.failure = core::Failure{text, std::string(argument), cause};
    return false;
}

void AddressBookTask::Report(std::string_view source, const std::string& target, bool existed,
                             bool skipped) {
    core::AddressBookReport entry;
    entry.source = source;
    entry.target = target;
    entry.action = skipped   ? core::TargetAction::skipped
                   : existed ? core::TargetAction::replaced
                             : core::TargetAction::created;
    outcomeSoFar.addressBooks.push_back(std::move(entry));
}

// The records of the input just converted (and, at the end of an output,
// of its groups) go to the output's report.
void AddressBookTask::CountEntries() {
    for (const uint32_t line : converter.SkippedLines())
        outcomeSoFar.skippedLines.emplace_back(inputPath, line);
    if (outcomeSoFar.addressBooks.empty())
        return;
    outcomeSoFar.addressBooks.back().entries += converter.PersonsWritten();
    outcomeSoFar.addressBooks.back().notesWithoutAlias += converter.NotesWithoutAlias();
}

bool AddressBookTask::Step(bool& done) {
    switch (state) {
        case State::notStarted:
            return true;
        case State::openNextFile:
            return OpenNextFile();
        case State::converting:
            return ConvertBuffer();
        case State::finishing:
            return Finish(done);
        case State::finished:
            done = true;
            return true;
        case State::failed:
            return false;
    }
    return true;
}

// Opens the next input (and in directory mode its output); with no input
// left, moves on to finishing. A skipped address book leaves the state as it
// is, so the next step opens the next one.
bool AddressBookTask::OpenNextFile() {
    if (nextFile >= request.nicknameFiles.size()) {
        state = State::finishing;
        return true;
    }
    inputPath = request.nicknameFiles[nextFile++];
    if (!singleFile) {
        bool skipped = false;
        if (!OpenOutputFor(inputPath, skipped)) {
            CloseEverything();
            return false;
        }
        if (skipped) {
            return true;
        }
    }
    if (!OpenInput(inputPath)) {
        CloseEverything();
        return false;
    }
    state = State::converting;
    ++filesOpened;
    if (singleFile && filesOpened > 1 && !request.modern && !WriteLineEnd(writer))
        return FailWriting();
    return true;
}

bool AddressBookTask::OpenOutputFor(const std::string& input, bool& skipped) {
    StartOutputEntries();
    std::string outputPath = request.destination;
    core::AppendPathComponent(outputPath, ChooseOutputName(input));
    outputPath += core::Texts().ldiExtension;
    SweepFolderOf(outputPath);
    bool existed = false;
    if (!ExaminedTarget(outputPath, existed))
        return false;
    if (existed) {
        switch (core::AskAddressBookCollision(request.collision, request.prompter, outputPath)) {
            case core::CollisionAnswer::replace:
                break;
            case core::CollisionAnswer::skip:
                Report(input, outputPath, true, true);
                skipped = true;
                return true;
            case core::CollisionAnswer::append:
            case core::CollisionAnswer::cancel:
            case core::CollisionAnswer::ask:
                return false;
        }
    }
    if (!OpenOutput(outputPath, {input}))
        return false;
    Report(input, outputPath, existed, false);
    return true;
}

// Temporary files that killed runs left in a target's folder go before the
// target is looked at, whatever the answer to an existing one (never in a
// dry run).
void AddressBookTask::SweepFolderOf(const std::string& path) {
    const std::string folder = core::FolderOfTarget(path);
    if (request.dryRun || folder == cleanedFolder)
        return;
    cleanedFolder = folder;
    core::RemoveStaleTemporaryTargets(folder);
}

// An address book is written beside its target and renamed in once whole.
bool AddressBookTask::OpenOutput(const std::string& path, std::vector<std::string> sources) {
    if (request.dryRun) {
        const platform::FsResult creatable = core::CheckCanCreate(path);
        if (creatable != platform::FsResult::ok)
            return Fail(core::TextId::kUnableToCreateFile, path, creatable);
        writer.Init(platform::kNoFile, outputBuffer.data(), bufferSize);
        writer.Redirect(&discard);
        return true;
    }
    const std::string folder = core::FolderOfTarget(path);
    const platform::FsResult made =
        folder.empty() ? platform::FsResult::ok : core::MakeDirectory(folder, false);
    if (made != platform::FsResult::ok)
        return Fail(core::TextId::kUnableToCreateFile, path, made);
    if (!output.Open(path, std::move(sources)))
        return Fail(core::TextId::kUnableToCreateFile, path);
    writer.Init(output.handle(), outputBuffer.data(), bufferSize);
    return true;
}

// The finished address book takes its target's place.
bool AddressBookTask::CommitOutput() {
    if (request.dryRun || output.Commit())
        return true;
    MarkNotWritten();
    return false;
}

// The input's base name ("nndbase" becomes "Nickname"), made unique among
// the names chosen in this run.
std::string AddressBookTask::ChooseOutputName(const std::string& input) {
    const core::ProgramTexts& texts = core::Texts();
    std::string name = core::FileNameOf(input, true);
    if (core::CharTables::EqualsIgnoringCase(name, texts.nndbaseName)) {
        name = texts.nicknameDisplayName;
    }
    for (int renames = 0; renames < kMostRenames && HoldsName(chosenNames, name); ++renames) {
        CutForRename(name, renames);
        AppendTwoDigits(name, renames + 1);
    }
    chosenNames.push_back(name);
    return name;
}

bool AddressBookTask::OpenInput(const std::string& input) {
    core::OwnedFile inputFile;
    const platform::FsResult opened = core::FileOpenRead(input, inputFile.Reset());
    if (opened != platform::FsResult::ok)
        return Fail(core::TextId::kUnableToOpenFile, input, opened);
    converter.Attach(std::move(inputFile), inputBuffer.data(), bufferSize, writer);
    converter.SetCollector(collector);
    converter.SetCodePage(eudora::NicknameTextCodePage(input));
    return true;
}

// One buffer of the input; at its end, in directory mode, the groups and the
// rest of the output.
bool AddressBookTask::ConvertBuffer() {
    bool fileDone = false;
    const bool read = converter.ReadStep(fileDone);
    if (converter.OutputFailed())
        return FailWriting();
    if (!read && converter.OutOfMemory()) {
        CloseEverything();
        return Fail(core::TextId::kNoMemoryForAddressBooks, {});
    }
    if (!read) {
        CloseEverything();
        return Fail(core::TextId::kUnableToOpenFile, inputPath);
    }
    if (!fileDone) {
        return true;
    }
    CountEntries();
    if (!singleFile && (!WriteOutputEnd() || !writer.Flush() || !CommitOutput()))
        return FailWriting();
    CloseInput();
    state = State::openNextFile;
    return true;
}

// Single-file mode: the groups of all files, then the rest of the output.
bool AddressBookTask::Finish(bool& done) {
    if (singleFile && (!WriteOutputEnd() || !writer.Flush() || !CommitOutput()))
        return FailWriting();
    done = true;
    CloseEverything();
    return true;
}

void AddressBookTask::StartOutputEntries() {
    collector.Clear();
    entries.Clear();
    collector.SetStore(request.modern ? &entries : nullptr);
}

bool AddressBookTask::WriteOutputEnd() {
    if (!WriteGroups(writer, collector) || (request.modern && !entries.Write(writer)))
        return false;
    core::AddressBookReport& book = outcomeSoFar.addressBooks.back();
    book.entries += collector.RecordsWritten();
    book.groupsWithoutMembers += collector.GroupsWithoutMembers();
    book.mergedEntries += entries.Merged();
    return true;
}

bool AddressBookTask::FailWriting() {
    CloseEverything();
    if (singleFile)
        return Fail(core::TextId::kDiskErrorWritingFile, request.destination);
    return Fail(core::TextId::kDiskWriteError, {});
}

// An output that was not committed leaves its target as it was.
// An output still open was never committed.
void AddressBookTask::CloseOutput() {
    if (output.handle() != core::kNoFile)
        MarkNotWritten();
    output.Abandon();
}

// The report must not call an output written that never took its target's
// place; the old target, if any, is as it was.
void AddressBookTask::MarkNotWritten() {
    if (!outcomeSoFar.addressBooks.empty() &&
        outcomeSoFar.addressBooks.back().target == output.target())
        outcomeSoFar.addressBooks.back().action = core::TargetAction::notWritten;
}

void AddressBookTask::CloseInput() {
    converter.Close();
}

// Also ends the work: a further step does nothing.
void AddressBookTask::CloseEverything() {
    state = State::notStarted;
    CloseOutput();
    CloseInput();
    core::FreeBufferPair(inputBuffer, outputBuffer);
    collector.Clear();
    entries.Clear();
}

int AddressBookTask::GetPercent() {
    return core::PercentOf(converter.BytesDone(), totalBytes);
}

core::ProgressItem AddressBookTask::CurrentItem() const {
    if (nextFile == 0)
        return {};
    return {inputPath, nextFile, request.nicknameFiles.size(), core::TextId::kAddressBookCount};
}

}  // namespace addressbook
