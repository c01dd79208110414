// The rule for the name of the mail folder that receives the mailboxes: a
// name the host's file system can take as one file beside its ".sbd"
// directory, and one the suite does not own. A backslash is allowed: it
// becomes a dash when the folder is made.
#pragma once

#include <string>
#include <string_view>

namespace core {

enum class FolderNameProblem {
    none,
    reservedCharacter,  // one of / : * ? " < > |
    controlCharacter,   // a byte below 32, or DEL
    dotName,            // "." or ".."
    edgeBlankOrDot,     // begins or ends with a blank or a dot
    suiteSuffix,        // ends in ".sbd" or ".snm", which the suite owns
};

// What makes name unusable as a mail folder's name; none for a good one.
FolderNameProblem CheckFolderName(std::string_view name);

// The problem in words, to follow the name ("holds one of / : * ? ...").
std::string FolderNameProblemText(FolderNameProblem problem);

}  // namespace core
