/*
 * Renders the result of a run, whether it succeeded, failed or was cancelled, as text for a person
 * (SummaryText) or as JSON for a program (SummaryJson). Both take the report, how the run ended,
 * and two optional results, the modern form's counts and the proof, where nullptr means there is
 * none. The text is built section by section, and a section with nothing to tell is left out. The
 * JSON keeps its keys and writes null or an empty list instead, except for the proof and the mark
 * counts, which are left out.
 */
#include "app/run_summary.h"

#include <cstdio>

#include "platform/code_page.h"
#include "platform/drive_map.h"

namespace app {
namespace {

// The words follow "target: " in the lines for mailboxes, copies and address books. There is no
// default label, so a compiler that checks enum switches can point out an action missing here; a
// value outside the enum gives an empty word.
const char* ActionWord(core::TargetAction action, bool dryRun) {
    switch (action) {
        case core::TargetAction::created:
            return dryRun ? "would be written" : "written";
        case core::TargetAction::replaced:
            return dryRun ? "would be replaced" : "replaced";
        case core::TargetAction::appended:
            return dryRun ? "would be appended to" : "appended to";
        case core::TargetAction::skipped:
            return dryRun ? "would be skipped (it exists)" : "skipped (it exists)";
        case core::TargetAction::notWritten:
            return dryRun ? "would not be written" : "not written";
    }
    return "";
}

// The JSON names stay the same in a dry run: "created" then means that the target would be
// created, and a reader has to look at "dry_run" to tell.
const char* ActionName(core::TargetAction action) {
    switch (action) {
        case core::TargetAction::created:
            return "created";
        case core::TargetAction::replaced:
            return "replaced";
        case core::TargetAction::appended:
            return "appended";
        case core::TargetAction::skipped:
            return "skipped";
        case core::TargetAction::notWritten:
            return "not_written";
    }
    return "";
}

// Zero takes the plural: "0 messages", "1 message", "2 messages".
std::string Count(uint32_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

void AddMailboxes(std::string& text, const core::RunReport& report) {
    if (report.mailboxes.empty())
        return;
    text += "Mailboxes:\n";
    for (const core::MailboxReport& box : report.mailboxes) {
        text += "  " + platform::ForDisplayOnOneLine(box.name) + " -> " +
                platform::DosAndHostPath(box.target) + ": " + ActionWord(box.action, report.dryRun);
        // Nothing was written for these two actions, so the line ends after the action word;
        // SummaryJson gives the counts for them all the same.
        if (box.action != core::TargetAction::skipped &&
            box.action != core::TargetAction::notWritten) {
            text += ", " + Count(box.messages, "message", "messages") + ", " +
                    Count(box.attachmentsEmbedded, "attachment", "attachments") + " embedded, " +
                    std::to_string(box.attachmentsMissing) + " not found";
            if (box.marks) {
                text += "; from the table of contents: " + std::to_string(box.marks->status) +
                        " with a status, " + std::to_string(box.marks->priority) +
                        " with a priority, " + std::to_string(box.marks->label) + " with a label";
            }
            // With 12 messages this adds "; table of contents unusable: all 12 messages of the
            // file, deleted ones included". It stands inside the check above, so a skipped mailbox
            // does not carry it.
            if (box.tableUnusable) {
                text += "; table of contents unusable: all " +
                        Count(box.messages, "message", "messages") +
                        " of the file, deleted ones included";
            }
        }
        text += "\n";
    }
}

// The rewrites of the modern form, by their JSON name and their line.
struct ModernRewrite {
    const char* name;
    const char* line;
    uint64_t mailbox::ModernCounts::*count;
};
// AddModernForm and JsonModernForm both walk this table in this order, so a counter without a row
// shows up in neither. The first column becomes a JSON key without escaping and must hold no quote
// or backslash; the second is used in the text summary only.
constexpr ModernRewrite kModernRewrites[] = {
    {"html", "<x-html> body made text/html", &mailbox::ModernCounts::html},
    {"enriched", "<x-rich> body made text/enriched", &mailbox::ModernCounts::enriched},
    {"flowed", "<x-flowed> body made format=flowed", &mailbox::ModernCounts::flowed},
    {"utf8", "8-bit text labelled utf-8", &mailbox::ModernCounts::utf8},
    {"charset", "8-bit text labelled windows-1252", &mailbox::ModernCounts::charset},
    {"signed_to_mixed", "signed without its signature made mixed",
     &mailbox::ModernCounts::signedToMixed},
    {"lengths_dropped", "stale Content-Length: or Lines: dropped",
     &mailbox::ModernCounts::lengthDropped},
    {"embedded_images", "Embedded Content images attached", &mailbox::ModernCounts::embedded},
    {"sender_filled", "???@??? separator given the From: address",
     &mailbox::ModernCounts::senderFilled},
    {"date_added", "Date: added from the separator", &mailbox::ModernCounts::dateAdded},
    {"line_ends", "CR LF line ends made LF", &mailbox::ModernCounts::lineEnds},
    {"spaced", "followed by an empty line", &mailbox::ModernCounts::spaced},
    {"status", "status from the table of contents", &mailbox::ModernCounts::status},
    {"priority", "priority from the table of contents", &mailbox::ModernCounts::priority},
    {"label", "label from the table of contents as a keyword", &mailbox::ModernCounts::label},
};

void AddModernForm(std::string& text, const mailbox::ModernCounts* modern) {
    if (modern == nullptr)
        return;
    text += "Modern form, messages touched by each rewrite:\n";
    for (const ModernRewrite& rewrite : kModernRewrites)
        text +=
            "  " + std::string(rewrite.line) + ": " + std::to_string(modern->*rewrite.count) + "\n";
}

// Only in the modern form, which writes them.
std::string JsonMarks(const std::optional<core::MarkCounts>& marks) {
    // The result is appended behind the last member of a mailbox object, so it brings its own
    // leading comma, and an empty string adds nothing.
    if (!marks)
        return {};
    return ", \"with_status\": " + std::to_string(marks->status) +
           ", \"with_priority\": " + std::to_string(marks->priority) +
           ", \"with_label\": " + std::to_string(marks->label);
}

std::string JsonModernForm(const mailbox::ModernCounts* modern) {
    if (modern == nullptr)
        return "null";
    std::string json = "{";
    for (const ModernRewrite& rewrite : kModernRewrites) {
        // json starts as "{", so a size above 1 means that a member is already there and a comma
        // is due. With html 2 and enriched 0 the result begins {"html": 2, "enriched": 0.
        json += (json.size() > 1 ? ", \"" : "\"") + std::string(rewrite.name) +
                "\": " + std::to_string(modern->*rewrite.count);
    }
    return json + "}";
}

void AddAttachmentCopies(std::string& text, const core::RunReport& report) {
    if (report.attachmentCopies.empty())
        return;
    text += "Attachment copies:\n";
    for (const core::AttachmentCopyReport& copy : report.attachmentCopies) {
        text += "  " + platform::DosAndHostPath(copy.source) + " -> " +
                platform::DosAndHostPath(copy.target) + ": " +
                ActionWord(copy.action, report.dryRun) + "\n";
    }
}

void AddAddressBooks(std::string& text, const core::RunReport& report) {
    if (report.addressBooks.empty())
        return;
    text += "Address books:\n";
    for (const core::AddressBookReport& book : report.addressBooks) {
        text += "  " + platform::DosAndHostPath(book.target) + ": " +
                ActionWord(book.action, report.dryRun);
        // Only a skipped book lacks its entry count; one that was not written still shows it,
        // unlike a mailbox.
        if (book.action != core::TargetAction::skipped)
            text += ", " + Count(book.entries, "entry", "entries");
        // This count and the two after it appear only when above zero, which keeps the line of an
        // ordinary book short.
        if (book.notesWithoutAlias > 0)
            text += ", " + Count(book.notesWithoutAlias, "note", "notes") + " without an alias";
        if (book.groupsWithoutMembers > 0)
            text += ", " + Count(book.groupsWithoutMembers, "group", "groups") +
                    " left out (no member found)";
        if (book.mergedEntries > 0)
            text += ", " + Count(book.mergedEntries, "entry", "entries") +
                    " merged into one of the same DN";
        if (!book.source.empty())
            text += ", from " + platform::DosAndHostPath(book.source);
        text += "\n";
    }
}

void AddSettings(std::string& text, const core::RunReport& report) {
    const core::SettingsReport& settings = report.settings;
    if (!settings.written)
        return;
    text += std::string("Settings ") + (report.dryRun ? "that would be written" : "written") +
            " into " + platform::DosAndHostPath(settings.prefsPath) + ":\n";
    for (const std::string& line : settings.lines)
        text += "  " + platform::ForDisplayOnOneLine(line) + "\n";
    // Unlike the optional counts of an address book, this line is added even when the count is
    // zero, as "0 mail.server_type lines removed".
    text +=
        "  " +
        Count(settings.serverTypeLinesRemoved, "mail.server_type line", "mail.server_type lines") +
        " removed; the previous file " + (report.dryRun ? "would be" : "is") + " kept as " +
        platform::DosAndHostPath(settings.backupPath) + "\n";
}

// Success is looked at first and hides the other fields of end. With "settings" as the failed
// step, a failing dry run gives "Stopped at the settings step, where the run would fail; nothing
// was written." and a cancelled real run gives "Cancelled at the settings step; what is listed
// above stays."
std::string EndLine(const core::RunReport& report, const RunEnd& end) {
    if (end.succeeded)
        return report.dryRun ? "Dry run: nothing was written.\n" : "Import finished.\n";
    // Why it failed stands on standard error, said once.
    std::string line = end.cancelled ? "Cancelled" : "Stopped";
    line += " at the " + end.failedStep + " step";
    if (report.dryRun && !end.cancelled)
        line += ", where the run would fail";
    line += report.dryRun ? "; nothing was written.\n" : "; what is listed above stays.\n";
    return line;
}

// ---- JSON ----

std::string JsonString(const std::string& bytes) {
    // The strings of the report need not be UTF-8, which JSON text has to be, so they are
    // converted first, with windows-1252 as the code page. The escaping below relies on this.
    const std::string text = platform::TextAsUtf8(bytes, platform::CodePage::windows1252);
    std::string json = "\"";
    for (char c : text) {
        // Where char is signed, a byte such as 0xC3 would be negative and pass the test for below
        // 0x20; as unsigned it is 195 and is copied. The bytes of a multi-byte UTF-8 character are
        // all 0x80 or more, so none of them is taken for a quote, a backslash or a control
        // character.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            json += '\\';
            json += c;
        } else if (byte < 0x20 || byte == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
            json += escaped;
        } else {
            json += c;
        }
    }
    return json + "\"";
}

// Writes two members, for example "target" and "target_host", without braces or a comma at either
// end, so that the caller can place them in its own object. name goes in unescaped and has to be a
// plain word; the path is escaped.
std::string JsonPath(const char* name, const std::string& dosPath) {
    return "\"" + std::string(name) + "\": " + JsonString(dosPath) + ", \"" + name +
           "_host\": " + JsonString(platform::HostPathOf(dosPath));
}

// write must return a std::string with one complete JSON value, since the separator in front is
// joined to it with operator+. Items start on lines of their own, indented by four spaces to suit
// a list directly under the top object; no items give "[]".
template <typename Item, typename Write>
std::string JsonList(const std::vector<Item>& items, Write&& write) {
    std::string json = "[";
    for (size_t i = 0; i < items.size(); ++i)
        json += (i > 0 ? ",\n    " : "\n    ") + write(items[i]);
    return json + (items.empty() ? "]" : "\n  ]");
}

std::string JsonSettings(const core::SettingsReport& settings) {
    if (!settings.written)
        return "null";
    // The lines stay in one row, unlike the items of JsonList. Each passes through JsonString,
    // because a settings line may hold quotes of its own.
    std::string lines = "[";
    for (size_t i = 0; i < settings.lines.size(); ++i)
        lines += (i > 0 ? ", " : "") + JsonString(settings.lines[i]);
    lines += "]";
    return "{" + JsonPath("prefs", settings.prefsPath) + ", " +
           JsonPath("backup", settings.backupPath) + ", \"lines\": " + lines +
           ", \"server_type_lines_removed\": " + std::to_string(settings.serverTypeLinesRemoved) +
           "}";
}

// ---- The proof ----

const char* KindName(verify::ItemKind kind) {
    switch (kind) {
        case verify::ItemKind::mailbox:
            return "mailbox";
        case verify::ItemKind::attachmentCopy:
            return "attachment_copy";
        case verify::ItemKind::addressBook:
            return "address_book";
        case verify::ItemKind::settings:
            return "settings";
    }
    return "";
}

const char* VerdictName(verify::Verdict verdict) {
    // The names need not follow the enum: unreadable is written as "cannot_be_read". Programs read
    // these words, so renaming one changes the output for them.
    switch (verdict) {
        case verify::Verdict::proven:
            return "proven";
        case verify::Verdict::differs:
            return "differs";
        case verify::Verdict::unreadable:
            return "cannot_be_read";
        case verify::Verdict::skipped:
            return "skipped";
        case verify::Verdict::notImported:
            return "not_imported";
    }
    return "";
}

const char* DifferenceName(verify::Difference difference) {
    // JsonProof asks for this name only when the verdict is differs, so "none" appears only if
    // such a result carries no kind of difference.
    switch (difference) {
        case verify::Difference::none:
            return "none";
        case verify::Difference::separator:
            return "separator";
        case verify::Difference::headerLine:
            return "header_line";
        case verify::Difference::bodyLine:
            return "body_line";
        case verify::Difference::lineBreaks:
            return "line_breaks";
        case verify::Difference::missingText:
            return "missing_text";
        case verify::Difference::extraText:
            return "extra_text";
        case verify::Difference::mimeStructure:
            return "mime_structure";
        case verify::Difference::attachmentPart:
            return "attachment_part";
        case verify::Difference::attachmentNote:
            return "attachment_note";
        case verify::Difference::missingEntry:
            return "missing_entry";
        case verify::Difference::entryValue:
            return "entry_value";
        case verify::Difference::unresolvedMember:
            return "unresolved_member";
        case verify::Difference::prefsLine:
            return "prefs_line";
        case verify::Difference::backupChanged:
            return "backup_changed";
        case verify::Difference::bytes:
            return "bytes";
    }
    return "";
}

std::string JsonProof(const verify::ProofOutcome& proof) {
    // The members common to all verdicts come first; the two checks below add what belongs to one
    // verdict, so a reader has to look at "verdict" before it expects them.
    const auto item = [](const verify::ProofResult& result) {
        std::string json = "{\"kind\": \"" + std::string(KindName(result.kind)) +
                           "\", \"item\": " + JsonString(result.item) + ", " +
                           JsonPath("target", result.target) + ", \"verdict\": \"" +
                           VerdictName(result.verdict) +
                           "\", \"proven\": " + std::to_string(result.proven);
        if (result.verdict == verify::Verdict::differs) {
            json += std::string(", \"difference\": \"") + DifferenceName(result.difference) +
                    "\", \"position\": " + std::to_string(result.position) +
                    ", \"subject\": " + JsonString(result.subject) +
                    ", \"expected\": " + JsonString(result.expected) +
                    ", \"found\": " + JsonString(result.found);
        }
        if (result.verdict == verify::Verdict::unreadable) {
            json += ", " + JsonPath("path", result.path) +
                    ", \"cause\": " + JsonString(platform::Describe(result.cause));
        }
        return json + "}";
    };
    return std::string("{\"holds\": ") + (proof.Holds() ? "true" : "false") +
           ", \"items\": " + JsonList(proof.results, item) + "}";
}

}  // namespace

// The closing line has to come after the sections, since its words "what is listed above stays"
// refer to them. The proof text, when there is one, follows the closing line.
std::string SummaryText(const core::RunReport& report, const RunEnd& end,
                        const mailbox::ModernCounts* modern, const verify::ProofOutcome* proof) {
    std::string text;
    if (!report.profileName.empty()) {
        text += std::string(report.dryRun ? "Dry run, nothing written: the import would go into "
                                          : "Imported into ") +
                "the profile \"" + platform::ForDisplayOnOneLine(report.profileName) + "\"\n";
    }
    AddMailboxes(text, report);
    AddModernForm(text, modern);
    AddAttachmentCopies(text, report);
    AddAddressBooks(text, report);
    AddSettings(text, report);
    text += EndLine(report, end);
    if (proof != nullptr)
        text += verify::ProofText(*proof);
    return text;
}

// The document is put together as plain text, so nothing checks its form: each piece has to bring
// the right commas, and text from the report has to pass through JsonString.
std::string SummaryJson(const core::RunReport& report, const RunEnd& end,
                        const mailbox::ModernCounts* modern, const verify::ProofOutcome* proof) {
    const auto boolean = [](bool value) { return value ? "true" : "false"; };
    std::string json = "{\n";
    json += std::string("  \"dry_run\": ") + boolean(report.dryRun) + ",\n";
    json += std::string("  \"succeeded\": ") + boolean(end.succeeded) + ",\n";
    json += std::string("  \"cancelled\": ") + boolean(end.cancelled) + ",\n";
    // A successful run has null for both the step and the reason, a cancelled one names its step
    // but has null as the reason, and a failed one gives both.
    json += "  \"failed_step\": " + (end.succeeded ? "null" : JsonString(end.failedStep)) + ",\n";
    json += "  \"failure_reason\": " +
            (end.succeeded || end.cancelled ? "null" : JsonString(end.failureReason)) + ",\n";
    json += "  \"profile\": " + JsonString(report.profileName) + ",\n";
    json +=
        "  \"mailboxes\": " +
        JsonList(
            report.mailboxes,
            [&boolean](const core::MailboxReport& box) {
                return "{\"name\": " + JsonString(box.name) + ", " +
                       JsonPath("target", box.target) + ", \"action\": \"" +
                       ActionName(box.action) +
                       "\", \"messages\": " + std::to_string(box.messages) +
                       ", \"attachments_embedded\": " + std::to_string(box.attachmentsEmbedded) +
                       ", \"attachments_not_found\": " + std::to_string(box.attachmentsMissing) +
                       ", \"table_of_contents_unusable\": " + boolean(box.tableUnusable) +
                       JsonMarks(box.marks) + "}";
            }) +
        ",\n";
    json += "  \"modern_form\": " + JsonModernForm(modern) + ",\n";
    json += "  \"attachment_copies\": " +
            JsonList(report.attachmentCopies,
                     [](const core::AttachmentCopyReport& copy) {
                         return "{" + JsonPath("source", copy.source) + ", " +
                                JsonPath("target", copy.target) + ", \"action\": \"" +
                                ActionName(copy.action) + "\"}";
                     }) +
            ",\n";
    json +=
        "  \"address_books\": " +
        JsonList(report.addressBooks,
                 [](const core::AddressBookReport& book) {
                     // The target is given as a pair of members through JsonPath, but the source
                     // as one, with no "source_host" beside it.
                     return "{" + JsonPath("target", book.target) + ", \"source\": " +
                            (book.source.empty() ? std::string("null") : JsonString(book.source)) +
                            ", \"action\": \"" + ActionName(book.action) +
                            "\", \"entries\": " + std::to_string(book.entries) +
                            ", \"notes_without_alias\": " + std::to_string(book.notesWithoutAlias) +
                            ", \"groups_without_members\": " +
                            std::to_string(book.groupsWithoutMembers) +
                            ", \"merged_entries\": " + std::to_string(book.mergedEntries) + "}";
                 }) +
        ",\n";
    // No comma follows here, because the settings may be the last member and JSON allows no
    // trailing comma; the optional proof brings the comma with it.
    json += "  \"settings\": " + JsonSettings(report.settings);
    if (proof != nullptr)
        json += ",\n  \"verify\": " + JsonProof(*proof);
    json += "\n}\n";
    return json;
}

}  // namespace app
