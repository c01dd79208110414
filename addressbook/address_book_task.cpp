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
#include "core/import_job.h"
#include "core/messages.h"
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

}  // namespace

core::TaskPtr<AddressBookTask> AddressBookTask::Create(core::ImportJob& job,
                                                       std::string_view destination,
                                                       uint64_t totalBytes, bool singleFile,
                                                       const AddressBookOptions& options) {
    return core::TaskPtr<AddressBookTask>(
        new (std::nothrow) AddressBookTask(job, destination, totalBytes, singleFile, options));
}

AddressBookTask::AddressBookTask(core::ImportJob& runJob, std::string_view target, uint64_t total,
                                 bool oneFile, const AddressBookOptions& runOptions)
    : job(runJob),
      totalBytes(total),
      singleFile(oneFile),
      options(runOptions),
      destination(target) {}

bool AddressBookTask::Run(core::TaskPtr<AddressBookTask> task, bool& finished) {
    finished = false;
    switch (task->Prepare()) {
        case Prepared::ready:
            break;
        case Prepared::skipped:
            finished = true;
            return true;
        case Prepared::failed:
            return false;
    }
    const core::RunMode mode = task->options.mode;
    return core::DriveTask(std::move(task), core::TextId::kConvertingAddressBooks, mode, finished);
}

AddressBookTask::Prepared AddressBookTask::Prepare() {
    bufferSize = core::AllocateBufferPair(inputBuffer, outputBuffer);
    if (bufferSize == 0) {
        core::ShowMessageId(core::TextId::kNoMemoryForAddressBooks);
        return Prepared::failed;
    }
    collector.Clear();
    if (singleFile) {
        const Prepared prepared = PrepareSingleFile();
        if (prepared != Prepared::ready)
            return prepared;
    } else if (Guard().Forbids(destination) ||
               (!options.dryRun &&
                core::MakeDirectory(destination, false) != platform::FsResult::ok)) {
        core::ShowMessage(core::TextId::kUnableToCreateDirectory, destination);
        return Prepared::failed;
    }
    state = State::openNextFile;
    return Prepared::ready;
}

// Nothing is written inside the Eudora directory or onto a nickname file
// being read.
core::WriteGuard AddressBookTask::Guard() const {
    core::WriteGuard guard(job.eudoraDir);
    for (const std::string& input : job.nicknameFiles)
        guard.AddSource(input);
    return guard;
}

// The one output file: asked about when it exists, then created.
AddressBookTask::Prepared AddressBookTask::PrepareSingleFile() {
    if (Guard().Forbids(destination)) {
        core::ShowMessage(core::TextId::kUnableToCreateFile, destination);
        return Prepared::failed;
    }
    SweepFolderOf(destination);
    bool existed = false;
    if (!ExaminedTarget(destination, existed))
        return Prepared::failed;
    if (existed) {
        switch (core::AskAddressBookCollision(options.collision, destination)) {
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
    if (!OpenOutput(destination, job.nicknameFiles))
        return Prepared::failed;
    Report("", destination, existed, false);
    return Prepared::ready;
}

// Whether an output is there; one that cannot be examined fails as one that
// cannot be created, never asked about nor written over unasked.
bool AddressBookTask::ExaminedTarget(const std::string& path, bool& existed) {
    if (core::FileExistence(path, existed) == platform::FsResult::ok)
        return true;
    core::ShowMessage(core::TextId::kUnableToCreateFile, path);
    return false;
}

void AddressBookTask::Report(std::string_view source, const std::string& target, bool existed,
                             bool skipped) {
    if (options.report == nullptr)
        return;
    core::AddressBookReport entry;
    entry.source = source;
    entry.target = target;
    entry.action = skipped   ? core::TargetAction::skipped
                   : existed ? core::TargetAction::replaced
                             : core::TargetAction::created;
    options.report->push_back(std::move(entry));
}

// The records of the input just converted (and, at the end of an output,
// of its groups) go to the output's report.
void AddressBookTask::CountEntries() {
    if (options.skippedLines != nullptr) {
        for (const uint32_t line : converter.SkippedLines())
            options.skippedLines->emplace_back(inputPath, line);
    }
    if (options.report == nullptr || options.report->empty())
        return;
    options.report->back().entries += converter.PersonsWritten();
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
    }
    return true;
}

// Opens the next input (and in directory mode its output); with no input
// left, moves on to finishing. A skipped address book leaves the state as it
// is, so the next step opens the next one.
bool AddressBookTask::OpenNextFile() {
    if (nextFile >= job.nicknameFiles.size()) {
        state = State::finishing;
        return true;
    }
    inputPath = job.nicknameFiles[nextFile++];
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
    if (singleFile && filesOpened > 1 && !WriteLineEnd(writer)) {
        ReportWriteFailure();
        CloseEverything();
        return false;
    }
    return true;
}

bool AddressBookTask::OpenOutputFor(const std::string& input, bool& skipped) {
    collector.Clear();
    std::string outputPath = destination;
    core::AppendPathComponent(outputPath, ChooseOutputName(input));
    outputPath += core::Texts().ldiExtension;
    SweepFolderOf(outputPath);
    bool existed = false;
    if (!ExaminedTarget(outputPath, existed))
        return false;
    if (existed) {
        switch (core::AskAddressBookCollision(options.collision, outputPath)) {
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
    if (options.dryRun || folder == cleanedFolder)
        return;
    cleanedFolder = folder;
    core::RemoveStaleTemporaryTargets(folder);
}

// An address book is written beside its target and renamed in once whole.
bool AddressBookTask::OpenOutput(const std::string& path, std::vector<std::string> sources) {
    if (options.dryRun) {
        writer.Init(platform::kNoFile, outputBuffer.data(), bufferSize);
        writer.Redirect(&discard);
        return true;
    }
    const std::string folder = core::FolderOfTarget(path);
    if (!folder.empty() && core::MakeDirectory(folder, false) != platform::FsResult::ok) {
        core::ShowMessage(core::TextId::kUnableToCreateFile, path);
        return false;
    }
    if (!output.Open(path, std::move(sources))) {
        core::ShowMessage(core::TextId::kUnableToCreateFile, path);
        return false;
    }
    writer.Init(output.handle(), outputBuffer.data(), bufferSize);
    return true;
}

// The finished address book takes its target's place.
bool AddressBookTask::CommitOutput() {
    if (options.dryRun || output.Commit())
        return true;
    MarkNotWritten();
    return false;
}

// The input's base name ("nndbase" becomes "Nickname"), made unique among
// the names chosen in this run, and recorded in the job.
std::string AddressBookTask::ChooseOutputName(const std::string& input) {
    const core::ProgramTexts& texts = core::Texts();
    std::string name = core::FileNameOf(input, true);
    if (core::CharTables::EqualsIgnoringCase(name, texts.nndbaseName)) {
        name = texts.nicknameDisplayName;
    }
    for (int renames = 0; renames < kMostRenames && HoldsName(job.convertedAddressBooks, name);
         ++renames) {
        CutForRename(name, renames);
        AppendTwoDigits(name, renames + 1);
    }
    job.convertedAddressBooks.push_back(name);
    return name;
}

bool AddressBookTask::OpenInput(const std::string& input) {
    core::OwnedFile inputFile;
    if (core::FileOpenRead(input, inputFile.Reset()) != platform::FsResult::ok) {
        core::ShowMessage(core::TextId::kUnableToOpenFile, input);
        return false;
    }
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
    if (converter.OutputFailed()) {
        ReportWriteFailure();
        CloseEverything();
        return false;
    }
    if (!read && converter.OutOfMemory()) {
        core::ShowMessageId(core::TextId::kNoMemoryForAddressBooks);
        CloseEverything();
        return false;
    }
    if (!read) {
        core::ShowMessage(core::TextId::kUnableToOpenFile, inputPath);
        CloseEverything();
        return false;
    }
    if (!fileDone) {
        return true;
    }
    CountEntries();
    if (!singleFile) {
        if (!WriteGroups(writer, collector) || !writer.Flush() || !CommitOutput()) {
            ReportWriteFailure();
            CloseEverything();
            return false;
        }
        if (options.report != nullptr)
            options.report->back().entries += collector.RecordsWritten();
    }
    CloseInput();
    state = State::openNextFile;
    return true;
}

// Single-file mode: the groups of all files, then the rest of the output.
bool AddressBookTask::Finish(bool& done) {
    if (singleFile && (!WriteGroups(writer, collector) || !writer.Flush() || !CommitOutput())) {
        ReportWriteFailure();
        CloseEverything();
        return false;
    }
    if (singleFile && options.report != nullptr)
        options.report->back().entries += collector.RecordsWritten();
    done = true;
    CloseEverything();
    return true;
}

void AddressBookTask::ReportWriteFailure() {
    if (singleFile) {
        core::ShowMessage(core::TextId::kDiskErrorWritingFile, destination);
        return;
    }
    core::ShowMessageId(core::TextId::kDiskWriteError);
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
    if (options.report != nullptr && !options.report->empty() &&
        options.report->back().target == output.target())
        options.report->back().action = core::TargetAction::notWritten;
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
}

void AddressBookTask::Release() {
    CloseEverything();
    delete this;
}

int AddressBookTask::GetPercent() {
    return core::PercentOf(converter.BytesDone(), totalBytes);
}

}  // namespace addressbook
