/*
 * Sorts the files reported by the disk walk into two lists owned by the caller, going by the file
 * name alone.
 */
#include "wizard/install_search.h"

#include "core/char_tables.h"
#include "core/resources.h"

namespace wizard {

InstallSearch::InstallSearch(std::vector<std::string>& eudoraList,
                             std::vector<std::string>& installList)
    : eudoraCandidates(eudoraList), installCandidates(installList) {}

bool InstallSearch::OnFile(std::string_view directoryPath, const platform::DirEntry& entry) {
    const core::ProgramTexts& texts = core::Texts();
    std::vector<std::string>* list = nullptr;
    if (core::CharTables::EqualsIgnoringCase(entry.name, texts.inboxFile))
        list = &eudoraCandidates;
    else if (core::CharTables::EqualsIgnoringCase(entry.name, texts.suiteProgramFile))
        list = &installCandidates;
    if (list == nullptr)
        return true;
    // The backslash is added unconditionally, so directoryPath must come without one: C:\MAIL and
    // IN.MBX give C:\MAIL\IN.MBX.
    std::string fullPath(directoryPath);
    fullPath += '\\';
    fullPath += entry.name;
    list->push_back(std::move(fullPath));
    // A match answers true like any other file, as several copies may be collected.
    return true;
}

}  // namespace wizard
