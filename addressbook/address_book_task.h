// The work of the address-book conversion run: a ProgressTask that opens the
// nickname files one by one and converts one buffer of input per step, into
// one ".ldi" file per nickname file in a destination directory, or into one
// destination file for all of them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "addressbook/address_book_run.h"
#include "addressbook/group_collector.h"
#include "addressbook/nickname_converter.h"
#include "core/progress_task.h"
#include "core/temporary_target.h"
#include "core/text_file_writer.h"
#include "core/write_guard.h"
#include "platform/memory.h"

namespace core {
struct ImportJob;
}

namespace addressbook {

class AddressBookTask final : public core::ProgressTask {
  public:
    // The task, or nullptr when there is no memory for it.
    static core::TaskPtr<AddressBookTask> Create(core::ImportJob& job, std::string_view destination,
                                                 uint64_t totalBytes, bool singleFile,
                                                 const AddressBookOptions& options);

    // Allocates the buffers, prepares the destination and runs the first
    // step; in the wizard then hands the task to the progress window,
    // unattended steps it to the end. True with finished set: the run is
    // over; true with finished clear: the progress window has the task;
    // false: the run failed or was cancelled (any message shown). The task is
    // released on every path except the hand-over.
    static bool Run(core::TaskPtr<AddressBookTask> task, bool& finished);

    // One slice: opening the next input file (and in directory mode its
    // output), converting one buffer, or finishing the output.
    bool Step(bool& done) override;
    // Closes every file, frees the buffers and destroys the task.
    void Release() override;
    // The share of the input bytes converted so far, 0 to 100.
    int GetPercent() override;

  private:
    enum class State { notStarted, openNextFile, converting, finishing };

    AddressBookTask(core::ImportJob& runJob, std::string_view target, uint64_t total, bool oneFile,
                    const AddressBookOptions& runOptions);
    ~AddressBookTask() override = default;

    enum class Prepared { ready, skipped, failed };
    Prepared Prepare();
    Prepared PrepareSingleFile();
    // True when path is one of the job's nickname files.
    core::WriteGuard Guard() const;

    bool OpenNextFile();
    bool OpenOutputFor(const std::string& inputPath, bool& skipped);
    void SweepFolderOf(const std::string& path);
    static bool ExaminedTarget(const std::string& path, bool& existed);
    // Adds an output file to the report, when there is one.
    void Report(std::string_view source, const std::string& target, bool existed, bool skipped);
    void CountEntries();
    std::string ChooseOutputName(const std::string& inputPath);
    bool OpenInput(const std::string& inputPath);
    bool ConvertBuffer();
    bool Finish(bool& done);
    void ReportWriteFailure();
    // sources: the nickname files it is made from.
    bool OpenOutput(const std::string& path, std::vector<std::string> sources);
    bool CommitOutput();
    void CloseOutput();
    void MarkNotWritten();
    void CloseInput();
    void CloseEverything();

    core::ImportJob& job;
    State state = State::notStarted;
    uint64_t totalBytes;         // sum of the sizes of the nickname files
    bool singleFile;             // one output file for all address books
    AddressBookOptions options;  // its collision answer kept when the user ticks "same answer"
    std::string destination;
    platform::ByteBlock inputBuffer;
    platform::ByteBlock outputBuffer;
    uint32_t bufferSize = 0;
    core::TemporaryTarget output;  // renamed over its target once whole
    std::string cleanedFolder;     // where stale temporary files were removed last
    core::DiscardingSink discard;  // a dry run's output
    core::TextFileWriter writer;
    size_t nextFile = 0;    // index of the next entry of job.nicknameFiles
    int filesOpened = 0;    // input files opened so far
    std::string inputPath;  // of the file being converted, for messages
    NicknameConverter converter;
    GroupCollector collector;
};

}  // namespace addressbook
