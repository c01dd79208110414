// What the modern form's header must say of a message that Eudora's table
// of contents lists: Status: and X-Status: as the entry's state says (the
// message's own are gone), an X-Priority: for its priority unless the
// message has its own, and its label as a keyword in both Keywords: and
// X-Keywords: (added to the message's own, never twice). A message read
// from a whole mailbox gets none of them. The proof hands it the header
// lines of both sides; the verdict comes at the end of the header.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "eudora/eudora_settings.h"
#include "verify/toc_table.h"

namespace verify {

class HeaderMarks {
  public:
    explicit HeaderMarks(const eudora::LabelNames& labelNames) : labelNames_(labelNames) {}

    // A new message, with its table entry or without one (nullptr).
    void Start(const TocEntry* entry);
    // A source header line, and whether the form replaces its field.
    void NoteSource(std::string_view line);
    bool Replaces(std::string_view line) const;
    // A target header line.
    void NoteTarget(std::string_view line);
    // A field the form may add.
    static bool IsMarkField(std::string_view line);
    // The target line is the source line with the keyword added.
    bool IsMerged(std::string_view source, std::string_view target) const;
    // At the end of the header: false with what was expected and found.
    bool Holds(std::string& expected, std::string& found) const;

  private:
    enum Kind { other, status, xStatus, priority, keywords, xKeywords, kinds };
    struct Side {
        std::array<uint32_t, kinds> fields = {};
        std::array<uint32_t, kinds> hits = {};  // of the keyword, in its fields
        std::array<std::string, kinds> first;   // the first value of each
        Kind current = other;                   // the field a folded line goes on
    };
    static Kind KindOf(std::string_view line);
    void Note(Side& side, std::string_view line) const;
    bool FieldsHold(Kind kind, uint32_t count, std::string_view value, std::string& expected,
                    std::string& found) const;

    const eudora::LabelNames& labelNames_;
    std::string status_;  // the values the entry asks for; empty: none
    std::string xStatus_;
    std::string priority_;
    std::string keyword_;
    Side source_;
    Side target_;
};

}  // namespace verify
