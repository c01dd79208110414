/*
 * Turns a proof's outcome into text: a heading, the items in the order they were proven, and a
 * closing count. ProofText calls AddProofItem for each result, which picks its words by kind,
 * verdict and difference through the small functions above it. The closing line asks
 * ProofOutcome::Holds whether the proof stands and, if not, adds the failures that
 * ProofFailureCount has counted. Nothing is kept between calls.
 */
#include "verify/proof_text.h"

#include "platform/code_page.h"
#include "platform/drive_map.h"

namespace verify {
namespace {

// There is no default case, so a compiler that warns of unhandled enumerators points here when a
// kind is added. The return after the switch serves values outside the enumeration; the functions
// below follow the same pattern.
const char* KindWord(ItemKind kind) {
    switch (kind) {
        case ItemKind::mailbox:
            return "mailbox";
        case ItemKind::attachmentCopy:
            return "attachment copy";
        case ItemKind::addressBook:
            return "address book";
        case ItemKind::settings:
            return "settings";
    }
    return "";
}

// Capitals mark the two verdicts where a comparison or a read failed. An item not imported stays
// in lower case, though it too keeps the proof from holding.
const char* VerdictWord(Verdict verdict) {
    switch (verdict) {
        case Verdict::proven:
            return "proven";
        case Verdict::differs:
            return "DIFFERS";
        case Verdict::unreadable:
            return "CANNOT BE READ";
        case Verdict::skipped:
            return "skipped, not proven";
        case Verdict::notImported:
            return "not imported (the target is as it was)";
    }
    return "";
}

// The words complete the line AddProofItem has begun after the position, so they start in lower
// case and carry no full stop.
const char* DifferenceWords(Difference difference) {
    switch (difference) {
        case Difference::none:
            return "";
        case Difference::separator:
            return "the separator is not its source's";
        case Difference::headerLine:
            return "a header line differs";
        case Difference::bodyLine:
            return "a body line differs";
        case Difference::lineBreaks:
            return "the line breaks after a line differ";
        case Difference::missingText:
            return "the target ends before the source";
        case Difference::extraText:
            return "the target holds more than the source";
        case Difference::mimeStructure:
            return "a MIME part or boundary is missing or wrong";
        case Difference::attachmentPart:
            return "an attachment part is not its file";
        case Difference::attachmentNote:
            return "an attachment note is not true of its file";
        case Difference::missingEntry:
            return "an entry is missing or names another";
        case Difference::entryValue:
            return "an entry's value is not the nickname file's";
        case Difference::unresolvedMember:
            return "a group member names no entry";
        case Difference::prefsLine:
            return "a preference line is missing, repeated or changed";
        case Difference::backupChanged:
            return "the backup is not the previous prefs.js";
        case Difference::bytes:
            return "the copy is not its source";
    }
    return "";
}

// The unit must match what the kind's prover counts in position: ProveCopy gives a byte and
// ProveSettings a line of the new prefs.js, both from 1.
std::string PositionWord(const ProofResult& result) {
    switch (result.kind) {
        case ItemKind::mailbox:
            return "message " + std::to_string(result.position);
        case ItemKind::attachmentCopy:
            return "byte " + std::to_string(result.position);
        case ItemKind::addressBook:
            return "entry " + std::to_string(result.position);
        case ItemKind::settings:
            return "line " + std::to_string(result.position);
    }
    return "";
}

// The unit follows the kind here as well: for a copy, proven is the number of equal bytes, and for
// the settings the number of imported lines, not of all lines in the file.
std::string ProvenCount(const ProofResult& result) {
    const std::string count = std::to_string(result.proven);
    switch (result.kind) {
        case ItemKind::mailbox:
            return count + (result.proven == 1 ? " message" : " messages");
        case ItemKind::attachmentCopy:
            return count + " bytes";
        case ItemKind::addressBook:
            return count + (result.proven == 1 ? " entry" : " entries");
        case ItemKind::settings:
            return count + (result.proven == 1 ? " line" : " lines");
    }
    return count;
}

void AddProofItem(std::string& text, const ProofResult& result) {
    text += "  " + std::string(KindWord(result.kind)) + " " + platform::ForDisplay(result.item);
    // ProveSettings puts the same path in item and target, so the settings are named once, without
    // an arrow.
    if (result.target != result.item)
        text += " -> " + platform::DosAndHostPath(result.target);
    text += ": " + std::string(VerdictWord(result.verdict));
    // Proven, unreadable, skipped and not imported items end their line inside the switch; only a
    // difference goes on to the position and the two compared lines below.
    switch (result.verdict) {
        case Verdict::proven:
            text += ", " + ProvenCount(result) + "\n";
            return;
        case Verdict::unreadable:
            text += ": " + platform::DosAndHostPath(result.path) + ": " +
                    platform::Describe(result.cause) + "\n";
            return;
        case Verdict::differs:
            break;
        case Verdict::skipped:
        case Verdict::notImported:
            text += "\n";
            return;
    }
    // A differing mailbox reads, for example, "DIFFERS: message 3 (subject "Hello"), a body line
    // differs". The subject is left out where the prover set none.
    text += ": " + PositionWord(result);
    if (!result.subject.empty())
        text += " (subject \"" + platform::ForDisplay(result.subject) + "\")";
    text += ", " + std::string(DifferenceWords(result.difference)) + "\n";
    // For an attachment copy neither text is set by its prover, so the byte position alone tells
    // where it differs.
    text += "      expected: " + platform::ForDisplay(result.expected) + "\n";
    text += "      found:    " + platform::ForDisplay(result.found) + "\n";
}

}  // namespace

std::string ProofText(const ProofOutcome& proof) {
    std::string text = "Proof (every target read back and compared with its source):\n";
    for (const ProofResult& result : proof.results)
        AddProofItem(text, result);
    // Skipped items count in the total but not as proven: three proven and one skipped give "3 of
    // 4 items proven" and still end with a plain full stop, because Holds accepts them.
    size_t proven = 0;
    for (const ProofResult& result : proof.results)
        proven += result.verdict == Verdict::proven ? 1 : 0;
    text += "Proof: " + std::to_string(proven) + " of " + std::to_string(proof.results.size()) +
            " items proven";
    // When Holds is false, at least one result differs, is unreadable or was not imported. Those
    // are the verdicts ProofFailureCount counts, so the text after the semicolon is not empty. A
    // new verdict has to be treated alike in both.
    text += proof.Holds() ? ".\n" : "; " + ProofFailureCount(proof) + ".\n";
    return text;
}

std::string ProofFailureCount(const ProofOutcome& proof) {
    size_t differ = 0;
    size_t unreadable = 0;
    size_t notImported = 0;
    for (const ProofResult& result : proof.results) {
        differ += result.verdict == Verdict::differs ? 1 : 0;
        unreadable += result.verdict == Verdict::unreadable ? 1 : 0;
        notImported += result.verdict == Verdict::notImported ? 1 : 0;
    }
    std::string count;
    // A count of zero adds nothing, and the comma goes in only after earlier text: 2 differing and
    // 1 unreadable give "2 items differ, 1 item cannot be read".
    const auto add = [&count](size_t n, const char* one, const char* many) {
        if (n > 0)
            count += (count.empty() ? "" : ", ") + std::to_string(n) + (n == 1 ? one : many);
    };
    add(differ, " item differs", " items differ");
    add(unreadable, " item cannot be read", " items cannot be read");
    add(notImported, " item not imported", " items not imported");
    return count;
}

}  // namespace verify
