// What the directories page offers and checks: the Eudora directories, the
// suite's installations and its profiles, each a list whose entries are kept
// as the program's own bytes (DOS paths, profile names) beside the text the
// page shows, so a choice is always taken by its position in the list.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/sinks.h"
#include "wizard/page_navigation.h"

namespace core {
struct ImportJob;
}

namespace wizard {

// One drop-down list: entries in the order added, at most one selected.
struct ChoiceList {
    std::vector<std::string> entries;
    int selected = -1;  // -1 when none is

    void Clear();
    // Appends without changing the selection; returns the new entry's position.
    int Append(std::string entry);
    // The selected entry, or empty when none is selected.
    std::string Selected() const;
    // Selects the first entry when none is selected and there is one.
    void SelectFirstIfNone();
};

// The suite's 16-bit installation layout, tested in this order: more than
// one "*16.dll", fewer than two "*32.dll", then "lvldap.dll" or else
// "Defaults\Mail" in the program directory.
bool IsSixteenBitInstall(std::string_view programDirectory);

class DirectoryChoices : public core::ProfileSink {
  public:
    // Rebuilds the three lists once the disk search has filled the two
    // candidate lists: each in.mbx's directory that holds a full mailbox
    // pair, the parent of each program directory of a qualified program
    // (version 4 or later, a 16-bit installation), the profiles of the
    // catalogue; the first entry of each list selected unless the current
    // profile chose another.
    void BuildFromCandidates();

    // A profile of the catalogue; with isCurrentUser, selects the first
    // listed profile whose name begins with it (ignoring case), else the
    // first.
    void OnProfile(std::string_view name, bool isCurrentUser) override;

    // A mailbox chosen in the file dialog: its directory is appended and
    // selected, untested.
    void AddChosenMailbox(std::string_view filePath);
    // A program chosen in the file dialog: its directory's parent is
    // appended and selected, untested.
    void AddChosenProgram(std::string_view filePath);

    // With no profile listed because no drive is mapped or the catalogue
    // cannot be read: says so, with what to set, and gives true.
    bool SayWhatIsMissing() const;

    // Checks the selected installation, profile and Eudora directory, in
    // this order, into the job; the first that fails shows its message and
    // gives kStay, with the fields written before it kept. A catalogue that
    // cannot list profiles is said first (SayWhatIsMissing).
    PageAnswer CheckInto(core::ImportJob& job) const;

    ChoiceList eudoraDirectories;
    ChoiceList installDirectories;
    ChoiceList profiles;
    std::vector<std::string> eudoraCandidates;   // full paths of the in.mbx files found
    std::vector<std::string> installCandidates;  // full paths of the suite's programs found

  private:
    void AddInstallIfQualified(const std::string& programPath);
};

}  // namespace wizard
