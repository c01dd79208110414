// The proof of prefs.js after the settings were imported: each imported
// preference line stands exactly once (no other line sets its key), no line
// sets mail.server_type, every other line of the previous file stands
// unchanged and in order, and the backup is the previous file byte for byte.
#pragma once

#include "verify/proof.h"

namespace verify {

ProofResult ProveSettings(const SettingsItem& item);

// The hash and length of a file's bytes, for SettingsItem::previousDigest.
platform::FsResult DigestOf(std::string_view path, std::pair<uint64_t, uint64_t>& digest);

}  // namespace verify
