// How many messages each rewrite of the modern form touched in a run.
#pragma once

#include <cstdint>

namespace mailbox {

struct ModernCounts {
    uint64_t html = 0;           // <x-html> body became text/html
    uint64_t enriched = 0;       // <x-rich> body became text/enriched
    uint64_t flowed = 0;         // <x-flowed> body became format=flowed
    uint64_t utf8 = 0;           // 8-bit text without a charset labelled utf-8
    uint64_t charset = 0;        // 8-bit text without a charset labelled windows-1252
    uint64_t signedToMixed = 0;  // multipart/signed without its signature became mixed
    uint64_t lengthDropped = 0;  // stale Content-Length: or Lines: dropped
    uint64_t spaced = 0;         // an empty line put before the next separator
    uint64_t lineEnds = 0;       // CR LF line ends became LF
    uint64_t embedded = 0;       // Embedded Content images attached inline
    uint64_t senderFilled = 0;   // "???@???" separator given the From: address
    uint64_t dateAdded = 0;      // Date: added from the separator's date
    uint64_t status = 0;         // Status: from the table of contents
    uint64_t priority = 0;       // X-Priority: from the table of contents
    uint64_t label = 0;          // the table's label as a keyword
};

// Adds the counts of one part of a run (a mailbox) to the run's.
inline void AddCounts(ModernCounts& total, const ModernCounts& part) {
    // A new count must be added here too.
    static_assert(sizeof(ModernCounts) == 15 * sizeof(uint64_t));
    total.html += part.html;
    total.enriched += part.enriched;
    total.flowed += part.flowed;
    total.utf8 += part.utf8;
    total.charset += part.charset;
    total.signedToMixed += part.signedToMixed;
    total.lengthDropped += part.lengthDropped;
    total.spaced += part.spaced;
    total.lineEnds += part.lineEnds;
    total.embedded += part.embedded;
    total.senderFilled += part.senderFilled;
    total.dateAdded += part.dateAdded;
    total.status += part.status;
    total.priority += part.priority;
    total.label += part.label;
}

}  // namespace mailbox
