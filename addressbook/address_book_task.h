// The work of the address-book conversion run: a ProgressTask that opens the
// nickname files one by one and converts one buffer of input per step, into
// one ".ldi" file per nickname file in a destination directory, or into one
// destination file for all of them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "addressbook/address_book_run.h"
#include "addressbook/entry_store.h"
#include "addressbook/group_collector.h"
#include "addressbook/nickname_converter.h"
#include "core/progress_task.h"
#include "core/temporary_target.h"
#include "core/text_file_writer.h"
#include "core/write_guard.h"
#include "platform/memory.h"

namespace addressbook {

class AddressBookTask final : public core::ProgressTask {
  public:
    explicit AddressBookTask(AddressBookRequest request);
    // Closes every file; an output not yet committed leaves its target as it was.
    ~AddressBookTask() override;
    AddressBookTask(const AddressBookTask&) = delete;
    AddressBookTask& operator=(const AddressBookTask&) = delete;

    // Allocates the buffers and prepares the destination (see
    // StartAddressBookConversion).
    void Start();

    // One slice: opening the next input file (and in directory mode its
    // output), converting one buffer, or finishing the output.
    bool Step(bool& done) override;
    // The share of the input bytes converted so far, 0 to 100.
    int GetPercent() override;
    // The nickname file in hand.
    core::ProgressItem CurrentItem() const override;
    // What the conversion did so far.
    const AddressBookOutcome& outcome() const { return outcomeSoFar; }
    // Ends the conversion where it stands (an output not committed leaves
    // its target as it was) and hands over what it did.
    AddressBookOutcome TakeOutcome();

  private:
    enum class State { notStarted, openNextFile, converting, finishing, finished, failed };

    enum class Prepared { ready, skipped, failed };
    Prepared Prepare();
    Prepared PrepareSingleFile();
    // Nothing is written into the Eudora directory or onto a nickname file.
    core::WriteGuard Guard() const;

    bool OpenNextFile();
    bool OpenOutputFor(const std::string& inputPath, bool& skipped);
    void SweepFolderOf(const std::string& path);
    bool ExaminedTarget(const std::string& path, bool& existed);
    // Keeps why the conversion stopped; false, for the failing step to return.
    bool Fail(uint16_t text, std::string_view argument,
              platform::FsResult cause = platform::FsResult::ok);
    // Adds an output file to the report, when there is one.
    void Report(std::string_view source, const std::string& target, bool existed, bool skipped);
    void CountEntries();
    std::string ChooseOutputName(const std::string& inputPath);
    bool OpenInput(const std::string& inputPath);
    bool ConvertBuffer();
    bool Finish(bool& done);
    bool FailWriting();
    // sources: the nickname files it is made from.
    bool OpenOutput(const std::string& path, std::vector<std::string> sources);
    bool CommitOutput();
    // The groups, the held entries of the modern form, and their counts.
    bool WriteOutputEnd();
    void StartOutputEntries();
    void CloseOutput();
    void MarkNotWritten();
    void CloseInput();
    void CloseEverything();

    AddressBookRequest request;  // its collision answer kept when the user ticks "same answer"
    AddressBookOutcome outcomeSoFar;
    State state = State::notStarted;
    uint64_t totalBytes = 0;               // sum of the sizes of the nickname files
    bool singleFile = false;               // one output file for all address books
    std::vector<std::string> chosenNames;  // output base names chosen in directory mode
    platform::ByteBlock inputBuffer;
    platform::ByteBlock outputBuffer;
    uint32_t bufferSize = 0;
    core::TemporaryTarget output;  // renamed over its target once whole
    std::string cleanedFolder;     // where stale temporary files were removed last
    core::DiscardingSink discard;  // a dry run's output
    core::TextFileWriter writer;
    size_t nextFile = 0;    // index of the next entry of request.nicknameFiles
    int filesOpened = 0;    // input files opened so far
    std::string inputPath;  // of the file being converted, for messages
    NicknameConverter converter;
    GroupCollector collector;
    EntryStore entries;  // the modern form's, of the output being written
};

}  // namespace addressbook
