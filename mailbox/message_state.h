// What Eudora's table of contents knew about each message (its state, its
// priority and its label) and the header fields that tell today's mail
// readers the same: Status: and X-Status: as mutt, Dovecot, formail and
// Python's mailbox read them, X-Priority:, and the label as a keyword.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "eudora/eudora_settings.h"

namespace mailbox {

// A table entry's state (u16 at 12), priority (byte 16) and label (u16 at
// 186).
struct MessageMarks {
    uint16_t state = 0;
    uint8_t priority = 0;
    uint16_t label = 0;
};

// The Status: value of a state ("O", "RO"), empty for a state Eudora does not
// define; the X-Status: value ("A" replied, "T" a draft), empty for none.
std::string_view StatusValueOf(uint16_t state);
std::string_view XStatusValueOf(uint16_t state);
// "1 (Highest)" ... "5 (Lowest)"; empty for normal (3) and not set (0).
std::string_view PriorityValueOf(uint8_t priority);
// The keyword of a label: its name in eudora.ini for 1 to 7, every byte but
// ASCII letters, digits, "-", "_" and "." made "_"; "Label_N" for a higher
// one; empty for none (0).
std::string LabelKeywordOf(uint16_t label, const eudora::LabelNames& names);

}  // namespace mailbox
