// The proof's outcome as lines a person reads: the unattended run's proof
// section and the wizard's proof window.
#pragma once

#include <string>

#include "verify/proof.h"

namespace verify {

// One line per item (proven, differs, cannot be read, skipped, not
// imported), a difference with its place and first differing line, and a
// closing count.
std::string ProofText(const ProofOutcome& proof);
// "2 items differ, 1 cannot be read".
std::string ProofFailureCount(const ProofOutcome& proof);

}  // namespace verify
