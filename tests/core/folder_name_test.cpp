/*
 * Checks folder names against the one problem the checker reports for each, and checks that a
 * problem text exists exactly for the kinds other than none. The texts come from the program's
 * resources, so these are installed before the first check. An empty name counts as usable here.
 */
#include "core/folder_name.h"

#include <gtest/gtest.h>

#include "platform/resource_store.h"
#include "resources/program_resources.h"

namespace {

using core::FolderNameProblem;

TEST(FolderNameTest, NamesWhatMakesANameUnusable) {
    platform::InstallResources(&resources::ProgramResources());
    struct Case {
        const char* name;
        FolderNameProblem problem;
    };
    // Names that break more than one rule pin which rule wins: "..." is an edge dot because
    // dotName covers just "." and "..", and ".sbd" reports its leading dot although "Mail.sbd"
    // reports the suffix.
    const Case cases[] = {
        {"Eudora", FolderNameProblem::none},
        {"My Mail", FolderNameProblem::none},
        {"A\\B", FolderNameProblem::none},
        {"Mail.2019", FolderNameProblem::none},
        {"x.sbdx", FolderNameProblem::none},
        {"Caf\xc3\xa9", FolderNameProblem::none},
        {"", FolderNameProblem::none},
        {"Old/Mail", FolderNameProblem::reservedCharacter},
        {"a:b", FolderNameProblem::reservedCharacter},
        {"Eu\"x y", FolderNameProblem::reservedCharacter},
        {"a|b", FolderNameProblem::reservedCharacter},
        {"tab\there", FolderNameProblem::controlCharacter},
        {"del\x7f", FolderNameProblem::controlCharacter},
        {".", FolderNameProblem::dotName},
        {"..", FolderNameProblem::dotName},
        {"...", FolderNameProblem::edgeBlankOrDot},
        {" Mail", FolderNameProblem::edgeBlankOrDot},
        {"Mail ", FolderNameProblem::edgeBlankOrDot},
        {".Mail", FolderNameProblem::edgeBlankOrDot},
        {"Mail.", FolderNameProblem::edgeBlankOrDot},
        {"Mail.sbd", FolderNameProblem::suiteSuffix},
        {"Mail.SNM", FolderNameProblem::suiteSuffix},
        {".sbd", FolderNameProblem::edgeBlankOrDot},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(core::CheckFolderName(c.name), c.problem) << c.name;
        // An empty text has to mean no problem, or a refused name would be shown without a reason.
        EXPECT_EQ(core::FolderNameProblemText(c.problem).empty(),
                  c.problem == FolderNameProblem::none)
            << c.name;
    }
}

}  // namespace
