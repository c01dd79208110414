// The mailbox catalogue: the input (its last byte picks the read-chunk limit)
// is the "descmap.pce" of a small Eudora directory whose mailboxes and
// folders it may or may not name; one folder has a map of its own, one has
// none, and files without the patterns' extensions lie about.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/sinks.h"
#include "eudora/eudora_catalogue.h"
#include "fuzz/fuzz_environment.h"

namespace {

// Copies each name, as a view need not outlive the call, and keeps the order of the reports for
// comparison with the list.
class RecordingSink : public core::MailboxSink {
  public:
    void OnMailbox(std::string_view name) override { names.emplace_back(name); }
    std::vector<std::string> names;
};

// Only the top descmap.pce comes from the input; the rest is fixed. The map in WORK.FOL leads out
// of its folder: "Up" names the parent directory, which is a loop, and "Side" names ARCHIVE.FOL,
// which can also be reached from the top. The scan must end and still list each folder once.
void LayOutEudoraDirectory(testing_support::FuzzScope& scope, std::string descmap) {
    scope.AddFile("C:\\EUDORA\\descmap.pce", descmap);
    scope.AddFile("C:\\EUDORA\\In.mbx", "From a\r\n");
    scope.AddFile("C:\\EUDORA\\Out.mbx", "");
    scope.AddFile("C:\\EUDORA\\NOTES", "plain file");
    scope.AddFile("C:\\EUDORA\\WORK.FOL\\descmap.pce",
                  "Budget,BUDGET.MBX,M,N\r\nOld,OLD.FOL,F,N\r\nUp,..,F,N\r\n"
                  "Side,..\\ARCHIVE.FOL,F,N\r\n");
    scope.AddFile("C:\\EUDORA\\WORK.FOL\\BUDGET.MBX", "x");
    scope.AddFile("C:\\EUDORA\\WORK.FOL\\OLD.FOL\\A.MBX", "x");
    scope.AddFile("C:\\EUDORA\\ARCHIVE.FOL\\X.MBX", "x");
    scope.AddFile("C:\\EUDORA\\ARCHIVE.FOL\\Y.FOL\\Z.MBX", "x");
    scope.AddFile("C:\\EUDORA\\ARCHIVE.FOL\\README.TXT", "x");
    // No file lies below this folder, so it has to be added by itself.
    scope.files().AddDirectory("C:\\EUDORA\\EMPTY.FOL");
}

// In the mailbox list a trailing backslash marks a folder. The test for empty comes first because
// back() needs a character.
bool IsFolderNode(const std::string& name) {
    return !name.empty() && name.back() == '\\';
}

// Every folder above a name is listed before it, and each folder only once.
void RequireTreeOrder(const core::StringPairList& list) {
    std::vector<std::string> seenFolders;
    auto seen = [&seenFolders](const std::string& folder) {
        for (const std::string& s : seenFolders)
            if (s == folder)
                return true;
        return false;
    };
    for (size_t i = 0; i < list.Count(); ++i) {
        const std::string& name = list.NameAt(i);
        // Visits each backslash except a trailing one. For "A\B\" the slash at 1 asks for "A\";
        // the one at 3 ends the name and stops the loop, so a folder is not required to precede
        // itself.
        for (size_t slash = name.find('\\'); slash != std::string::npos && slash + 1 < name.size();
             slash = name.find('\\', slash + 1)) {
            testing_support::Require(seen(name.substr(0, slash + 1)),
                                     "a folder node comes before what it holds");
        }
        if (IsFolderNode(name)) {
            testing_support::Require(!seen(name), "a folder node is listed once");
            seenFolders.push_back(name);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    testing_support::FuzzScope scope;
    // An empty input gives selector 0 and an empty descmap.pce.
    scope.files().SetReadChunkLimit(
        testing_support::ReadChunkLimitOf(input.ConsumeIntegral<uint8_t>()));
    LayOutEudoraDirectory(scope, input.ConsumeRemainingBytesAsString());

    eudora::EudoraCatalogue catalogue;
    catalogue.rootDir = "C:\\EUDORA\\";
    RecordingSink sink;
    catalogue.ScanMailboxes(sink);
    // Checked while the catalogue still lives, so the scan itself must have closed what it opened,
    // not a destructor.
    scope.RequireAllClosed();

    const core::StringPairList& list = catalogue.mailboxList;
    // Comes before the loop because Require aborts on a mismatch, which keeps sink.names[i] within
    // bounds.
    testing_support::Require(sink.names.size() == list.Count(),
                             "every listed name is reported once");
    for (size_t i = 0; i < list.Count(); ++i) {
        testing_support::Require(sink.names[i] == list.NameAt(i), "names are reported in order");
        std::string path;
        // Only the success of the lookup is checked; the path it gives is not compared.
        testing_support::Require(catalogue.mailboxList.FindByName(list.NameAt(i), path),
                                 "a listed name can be looked up");
    }
    RequireTreeOrder(list);
    return 0;
}
