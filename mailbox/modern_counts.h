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
};

}  // namespace mailbox
