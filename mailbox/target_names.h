// Where each mailbox of an import goes: its name's folder steps A\ become
// A.sbd\ below the folder root, every step spelt as the host stores it
// (UTF-8; a name that is not UTF-8 is read as Windows-1252), and no two
// entries of one folder of the target tree meet there.
//
// In each target folder the mailboxes and folders whose host names differ
// (ignoring ASCII case, as paths resolve) keep them. Those that share one
// each take their file's name without its last extension instead, and
// " (2)", " (3)", ... after it while that is still taken; the names that stay
// unique are reserved first. A name that ends in ".snm" or ".sbd" (any case)
// belongs to the suite (a mailbox's summary, a folder's directory): it gets
// " (2)", " (3)", ... at once. The list alone decides, so every run gives
// the same names.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/string_pair_list.h"

namespace mailbox {

// The target of each entry of mailboxes (name to file path), in step with
// it, below folderRoot (which ends with a backslash); an entry without a
// path gets none.
std::vector<std::string> TargetPathsOf(std::string_view folderRoot,
                                       const core::StringPairList& mailboxes);

}  // namespace mailbox
