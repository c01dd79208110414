// The summary at the end of an unattended run: what was imported (or, in a
// dry run, would be) and where, as plain text a person reads or as one JSON
// document for scripts. Host paths stand beside DOS paths where they differ.
#pragma once

#include <string>

#include "core/run_report.h"
#include "mailbox/modern_counts.h"
#include "verify/proof.h"
#include "verify/proof_text.h"

namespace app {

// How the run ended.
struct RunEnd {
    bool succeeded = false;
    bool cancelled = false;
    std::string failedStep;  // empty after a success
    std::string failureReason;
};

// With modern (the mailboxes in the modern form), how many messages each of
// its rewrites touched.
// With proof, the proof's section follows.
std::string SummaryText(const core::RunReport& report, const RunEnd& end,
                        const mailbox::ModernCounts* modern = nullptr,
                        const verify::ProofOutcome* proof = nullptr);
// The same as a JSON object; every text in UTF-8 (bytes that are not are read
// as Windows-1252).
std::string SummaryJson(const core::RunReport& report, const RunEnd& end,
                        const mailbox::ModernCounts* modern = nullptr,
                        const verify::ProofOutcome* proof = nullptr);
}  // namespace app
