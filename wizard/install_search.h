// The disk walk of the directories page: collects the full path of every
// file named like Eudora's in-box ("in.mbx") and every file named like the
// suite's program ("lumivard.exe"), both compared ignoring ASCII case.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "wizard/disk_walker.h"

namespace wizard {

class InstallSearch : public DiskWalker {
  public:
    // Appends to the two lists, which must outlive the search. The program's
    // texts must be loaded.
    InstallSearch(std::vector<std::string>& eudoraCandidates,
                  std::vector<std::string>& installCandidates);

  protected:
    bool OnFile(std::string_view directoryPath, const platform::DirEntry& entry) override;

  private:
    std::vector<std::string>& eudoraCandidates;
    std::vector<std::string>& installCandidates;
};

}  // namespace wizard
