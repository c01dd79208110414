/*
 * Builds random mailboxes from a seed, together with the text and attachments their conversion is
 * expected to yield. Each line is made as a pair, its source bytes and its converted form;
 * AddHeader and AddBody join the pairs into a message, and Generate joins the messages into a
 * mailbox and adds a table of contents with their offsets. The constructor makes the attachment
 * files first, because later lines name them. All choices draw on one random state, so one draw
 * more or less changes everything after it for the same seed.
 */
#include "tests/support/eudora_mailbox_generator.h"

#include <algorithm>
#include <utility>

#include "core/resources.h"
#include "tests/support/temp_drive.h"

// Map: the random source; the attachment files; lines and line breaks;
// separator lines; header and body of a message; the mailbox with its table
// of contents.

namespace testing_support {
namespace {

constexpr std::string_view kCrLf = "\r\n";
constexpr std::string_view kFoundNote = "Original Eudora Attachment File: ";
constexpr std::string_view kMissingNote = "Original Eudora Attachment File NOT Found: ";
constexpr std::string_view kOctetStream = "application/octet-stream";
// Sizes in bytes: a table for three messages takes 104 + 3 * 218 = 758. MakeToc spoils a table by
// breaking this sum, among other ways.
constexpr size_t kTocHeader = 104;
constexpr size_t kTocEntry = 218;
constexpr int kLongLineMin = 20000;  // more than one 16 KiB buffer
constexpr int kLongLineMax = 55000;  // several of them

const std::vector<std::string> kWeekdays = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
const std::vector<std::string> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
// Words that are neither a weekday, a month nor a number, so that a "From "
// line made of them never passes as a separator.
const std::vector<std::string> kWords = {
    "here",   "we",   "go",     "the",  "park", "top",   "of",    "morning", "lunch",  "is",
    "at",     "noon", "report", "said", "he",   "quick", "brown", "fox",     "jumps",  "over",
    "budget", "for",  "next",   "week", "a",    "plan",  "notes", "kind",    "regards"};
const std::vector<std::string> kNames = {"Bob Sender", "Carol Colleague", "Dave Manager",
                                         "Eve Finance", "Jonathan Abbey"};
const std::vector<std::string> kUnrecognisedTokens = {"GMT", "-0500", "+0100", "(EST)", "UT"};

// Converted text ends its lines with CR LF whatever style the source used, so only the number of
// breaks is passed on.
std::string CrLfTimes(int count) {
    std::string text;
    for (int i = 0; i < count; ++i)
        text += kCrLf;
    return text;
}

// Holds for 0 to 99 only: 7 gives "07", while 100 would turn the first character into something
// other than a digit.
std::string TwoDigits(int value) {
    return std::string(1, static_cast<char>('0' + value / 10)) +
           static_cast<char>('0' + value % 10);
}

// Takes the path relative to the drive's root: "DOCS/plan.pdf" becomes "C:\DOCS\plan.pdf".
std::string DosOf(std::string relative) {
    std::replace(relative.begin(), relative.end(), '/', '\\');
    return "C:\\" + relative;
}

// Changes ASCII letters only and does not depend on the locale, so bytes from 0x80 up pass through
// unchanged.
char AsciiUpper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
char AsciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The extension comes without its dot and in its own case: "UPPER.TXT" gives "TXT", which matches
// no mapping in TypeOf. A name without a dot gives an empty string.
std::string ExtensionOf(const std::string& name) {
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

// The types of the extension mappings written into "eudora.ini"; they
// compare with regard to case, and the "in=" line is not a mapping.
std::string TypeOf(const std::string& name, bool mapped) {
    // Without mappings the extension is treated as empty, so each name falls through to the
    // general type. The same happens to "big.doc" even with mappings.
    const std::string extension = mapped ? ExtensionOf(name) : std::string();
    if (extension == "txt")
        return "text/plain";
    if (extension == "gif")
        return "image/gif";
    if (extension == "pdf")
        return "application/pdf";
    return std::string(kOctetStream);
}

constexpr std::string_view kEudoraIni =
    "[Settings]\r\n"
    "RealName=Generated User\r\n"
    "[Mappings]\r\n"
    "both=txt,TEXT,ttxt,text,plain\r\n"
    "both=gif,GIFf,ogle,image,gif\r\n"
    "in=doc,WDBN,MSWD,application,msword\r\n"
    "out=pdf,PDF ,CARO,application,pdf\r\n";

}  // namespace

// The SplitMix64 generator: the state moves on by a fixed odd step, wrapping at 64 bits, and the
// result is a scrambled copy of it. The state itself is never scrambled, so any seed works, zero
// included.
uint64_t SeededRandom::Next() {
    state_ += 0x9E3779B97F4A7C15ull;
    uint64_t z = state_;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// A bound of 0 gives 0 without a draw; a bound of 1 also gives 0 but uses one up.
size_t SeededRandom::Below(size_t bound) {
    return bound == 0 ? 0 : static_cast<size_t>(Next() % bound);
}

// Both ends are included: Between(1, 7) is 1 + Below(7). high must not be less than low.
int SeededRandom::Between(int low, int high) {
    return low + static_cast<int>(Below(static_cast<size_t>(high - low + 1)));
}

// Chance(30) is true for the draws 0 to 29 out of 0 to 99. It uses up a draw even for 0 or 100
// percent.
bool SeededRandom::Chance(int percent) {
    return Below(100) < static_cast<size_t>(percent);
}

// Encodes with 72 characters, that is 54 bytes, to a line. The closing line break is added in
// every case, so input that fills its last line with whole triples ends in an empty line: 54 bytes
// give 72 characters and two breaks. 52 bytes also fill 72 characters, but the padded group comes
// after the loop, so only one break follows. Empty input gives a single break.
std::string Base64Lines(const std::string& bytes) {
    static constexpr char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    size_t lineLength = 0;
    size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        // Three bytes form a 24-bit number that is then cut into four groups of six bits. The
        // casts to unsigned char matter: a negative char would be sign-extended and set the bits
        // of its neighbours.
        const uint32_t v = uint32_t{static_cast<unsigned char>(bytes[i])} << 16 |
                           uint32_t{static_cast<unsigned char>(bytes[i + 1])} << 8 |
                           static_cast<unsigned char>(bytes[i + 2]);
        for (int shift = 18; shift >= 0; shift -= 6)
            text += kAlphabet[(v >> shift) & 0x3F];
        lineLength += 4;
        if (lineLength == 72) {
            text += kCrLf;
            lineLength = 0;
        }
    }
    // One or two bytes may remain. One byte fills two characters and takes "==", two bytes fill
    // three and take "=".
    const size_t left = bytes.size() - i;
    if (left > 0) {
        uint32_t v = uint32_t{static_cast<unsigned char>(bytes[i])} << 16;
        if (left == 2)
            v |= uint32_t{static_cast<unsigned char>(bytes[i + 1])} << 8;
        text += kAlphabet[(v >> 18) & 0x3F];
        text += kAlphabet[(v >> 12) & 0x3F];
        text += left == 2 ? kAlphabet[(v >> 6) & 0x3F] : '=';
        text += '=';
    }
    text += kCrLf;
    return text;
}

// One line of a message: its source bytes without the line breaks, and what
// the conversion writes for it.
struct MailboxGenerator::Line {
    std::string source;
    std::string converted;
    bool dropped = false;              // a key line: it and its line breaks vanish
    bool needsEmptyLineAfter = false;  // before a header line it would be a separator
    bool mayEndFile = true;            // may be the file's last line, without a line break
    std::vector<ExpectedPart> found;   // the attachment files it queues
};

// A message as it grows, in source and converted form side by side, with the facts that Generate
// needs later, when it knows where the message stands in the output.
struct MailboxGenerator::Message {
    std::string source;
    std::string converted;  // up to the last line's line breaks (or its text without any)
    // Marks the place where the opening of a rebuilt message has to be inserted into converted.
    size_t headLength = 0;  // of converted: the separator and the header
    int bodyLines = 0;
    bool headerOnly = false;  // the next separator comes before an empty line
    bool endsWithoutBreak = false;
    bool endsLikeSeparator = false;  // its last line, without a line break, has a valid date
    // The header asks for a rebuild; whether it takes place also depends on the body and on what
    // follows, which convertedOf decides.
    bool rebuilt = false;
    std::string boundary;
    std::vector<ExpectedPart> found;
    ExpectedMessage expected;

    // run must hold exactly count line breaks in the source's style, as the converted side gets
    // count CR LFs instead. A dropped line still goes into the source, breaks and all, so the
    // offsets and lengths in the table stay true to the file.
    void Add(const Line& line, const std::string& run, int count) {
        source += line.source + run;
        if (!line.dropped)
            converted += line.converted + CrLfTimes(count);
        found.insert(found.end(), line.found.begin(), line.found.end());
    }
};

MailboxGenerator::MailboxGenerator(uint64_t seed, SourceTexts texts, std::string eudoraRelative,
                                   bool extensionMappings)
    : random_(seed),
      texts_(std::move(texts)),
      eudoraRelative_(std::move(eudoraRelative)),
      mappings_(extensionMappings) {
    // Runs in the body because it needs the members set above: the random source, the folder and
    // the mappings flag. Its draws come before those of any mailbox.
    MakeFiles();
}

// Sizes around the base64 line (54 bytes) and the encoder's 8 KiB buffer.
void MailboxGenerator::MakeFiles() {
    struct Sample {
        const char* name;
        size_t size;
        bool inAttachFolder;
    };
    // Some sizes are drawn, and a braced list is evaluated from left to right, so the draws keep a
    // fixed order: UPPER.TXT gets 300 to 499 bytes, big.doc 9000 to 30999, plan.pdf 700 to 3699.
    const Sample samples[] = {
        {"report.txt", 52, true},
        {"logo.gif", 43, true},
        {"empty.dat", 0, true},
        {"one.bin", 1, true},
        {"two.bin", 2, true},
        {"exact54.txt", 54, true},
        {"exact108.pdf", 108, true},
        {"Email Attachment Test", 205, true},
        {"UPPER.TXT", 300 + random_.Below(200), true},
        {"big.doc", 9000 + random_.Below(22000), true},
        {"plan.pdf", 700 + random_.Below(3000), false},
    };
    const std::string attach = eudoraRelative_ + "/attach/";
    for (const Sample& sample : samples) {
        GeneratedFile file;
        file.relative = (sample.inAttachFolder ? attach : std::string("DOCS/")) + sample.name;
        for (size_t i = 0; i < sample.size; ++i)
            file.bytes += static_cast<char>(random_.Below(256));
        // The path is stored both here and in files_; partsOf later finds the bytes by comparing
        // the two, so they must stay equal.
        attachables_.push_back({sample.name, file.relative, sample.inAttachFolder});
        files_.push_back(std::move(file));
    }
    // An empty relative path marks a file that does not exist. AttachmentLine then writes the note
    // for a missing file and queues no part.
    attachables_.push_back({"gone1.doc", "", true});
    attachables_.push_back({"NoSuch.txt", "", false});
    // Added to the files but not to the attachables, so no message attaches it. It uses no draw,
    // so the mailboxes for a seed keep their text and differ only in the types of their parts.
    if (mappings_)
        files_.push_back({eudoraRelative_ + "/eudora.ini", std::string(kEudoraIni)});
}

std::string MailboxGenerator::CaseVariant(const std::string& text) {
    std::string varied = text;
    // Of the five choices, 0 to 2 leave the text alone, so three in five keep their case.
    const size_t choice = random_.Below(5);
    if (choice == 3)
        std::transform(varied.begin(), varied.end(), varied.begin(), AsciiUpper);
    if (choice == 4)
        std::transform(varied.begin(), varied.end(), varied.begin(), AsciiLower);
    return varied;
}

// Both limits are included. Callers pass a low of at least 1, so a line made of words alone is
// never empty.
std::string MailboxGenerator::Words(int low, int high) {
    std::string text;
    const int count = random_.Between(low, high);
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            text += ' ';
        text += random_.Pick(kWords);
    }
    return text;
}

// count line breaks in the mailbox's usual style, now and then another: CR
// LF, LF or CR alone, or LFs with stray CRs among them (which count for
// nothing once a run holds an LF).
std::string MailboxGenerator::Run(int count) {
    // One style holds for the whole run. Mixing them would change the count, since a CR beside an
    // LF is no break of its own. count must be at least 1: with 0, the last step below could still
    // leave a lone CR, which is a break.
    const int style = random_.Chance(80) ? lineEndStyle_ : random_.Between(0, 3);
    std::string run;
    for (int i = 0; i < count; ++i) {
        switch (style) {
            case 0:
                run += kCrLf;
                break;
            case 1:
                run += '\n';
                break;
            case 2:
                run += '\r';
                break;
            default:
                // Each break is an LF with none, one or two CRs before it, so two breaks may come
                // out as CR CR LF LF.
                run += std::string(random_.Below(3), '\r') + '\n';
                break;
        }
    }
    if (style == 3 && random_.Chance(30))
        run += '\r';
    return run;
}

// The one line break inside a folded header line.
std::string MailboxGenerator::OneBreak() {
    static const std::vector<std::string> kBreaks = {"\r\n", "\n", "\r"};
    // Callers put a blank or a tab right after the break; without it the rest would start a new
    // header line.
    return random_.Chance(60) ? std::string(kCrLf) : random_.Pick(kBreaks);
}

std::string MailboxGenerator::Boundary(bool quoted) {
    static const std::string kChars =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    // A "=" is allowed in a boundary only within quotes, so this form makes a parser handle the
    // quotes, while the other form is valid bare.
    std::string boundary = quoted ? "=_Part_" : "Part-";
    for (int i = 0; i < 12; ++i)
        boundary += kChars[random_.Below(kChars.size())];
    if (quoted)
        boundary += ".Gen";
    return boundary;
}

// A separator line of one of the shapes the separator test accepts, and its
// normalised form: From sender [Www] Mmm dd hh:mm:ss yyyy, the day padded
// with a blank.
std::string MailboxGenerator::SeparatorText(std::string& normalised) {
    // Each pair holds the sender as written and as normalised. They differ only for the
    // single-quoted name, which gets double quotes.
    static const std::vector<std::pair<std::string, std::string>> kSenders = {
        {"???@???", "???@???"},
        {"joe@example.org", "joe@example.org"},
        {"MAILER-DAEMON", "MAILER-DAEMON"},
        {"\"Joe Smith\"", "\"Joe Smith\""},
        {"'Ann Lee'", "\"Ann Lee\""},
        {"bob", "bob"}};
    static const std::vector<std::string> kGaps = {" ", " ", "  ", "\t", ", ", " , ", ","};
    static const std::vector<std::string> kBlanks = {" ", " ", "  ", "\t", " \t"};
    const auto& sender = random_.Pick(kSenders);
    // 0 stands for no weekday. Weekday, month and day are drawn independently, so they need not
    // agree with a calendar.
    const int weekday = random_.Chance(60) ? random_.Between(1, 7) : 0;
    const int month = random_.Between(1, 12);
    const int day = random_.Between(1, 31);
    const int shape = random_.Between(0, 3);
    const bool twoDigitYear = shape == 3;
    const int yy = random_.Between(0, 99);
    // Two-digit years turn at 65: 65 becomes 1965 and 64 becomes 2064. This has to match the rule
    // of the conversion, as the normalised line holds four digits.
    const int year =
        twoDigitYear ? (yy >= 65 ? 1900 + yy : 2000 + yy) : random_.Between(1901, 2037);
    const std::string hhmm =
        TwoDigits(random_.Between(0, 23)) + ":" + TwoDigits(random_.Between(0, 59));
    const bool withSeconds = random_.Chance(70);
    // Drawn even when the line leaves the seconds out; the normalised form then shows "00".
    const std::string seconds = TwoDigits(random_.Between(0, 59));
    const std::string time = withSeconds ? hhmm + ":" + seconds : hhmm;
    const std::string monthText = CaseVariant(kMonths[month - 1]);
    // Only the first shape may write a day below 10 with a leading zero; the normalised form pads
    // with a blank either way.
    const std::string dayText =
        shape == 0 && day < 10 && random_.Chance(60) ? TwoDigits(day) : std::to_string(day);
    const std::string yearText = twoDigitYear ? TwoDigits(yy) : std::to_string(year);

    std::vector<std::string> tokens;
    if (weekday != 0)
        tokens.push_back(CaseVariant(kWeekdays[weekday - 1]));
    switch (shape) {
        case 0:
            tokens.insert(tokens.end(), {monthText, dayText, time, yearText});
            break;
        case 1:
            tokens.insert(tokens.end(), {dayText, monthText, yearText, time});
            break;
        case 2:
            tokens.insert(tokens.end(), {monthText, dayText, yearText, time});
            break;
        default:
            tokens.insert(tokens.end(), {dayText, monthText, yearText, time});
            break;
    }
    const bool remote = random_.Chance(15);
    const int extras = random_.Between(0, remote ? 1 : 2);
    for (int i = 0; i < extras; ++i) {
        // The extra 1 lets the token land behind the last one too. These tokens are left out of
        // the normalised form.
        const size_t at = random_.Below(tokens.size() + 1);
        tokens.insert(tokens.begin() + static_cast<long>(at), random_.Pick(kUnrecognisedTokens));
    }
    // Added after the extra tokens so that nothing can get between or behind these words.
    if (remote)
        tokens.insert(tokens.end(), {"remote", "from", "relay.example.org"});

    std::string line = "From" + random_.Pick(kBlanks) + sender.first + random_.Pick(kBlanks);
    for (size_t i = 0; i < tokens.size(); ++i) {
        if (i > 0)
            line += random_.Pick(kGaps);
        line += tokens[i];
    }
    if (random_.Chance(10))
        line += random_.Chance(50) ? " " : "\t";

    // Built from the drawn values, not from the line, so case, gaps, token order and trailing
    // blanks leave no trace. For example "From 'Ann Lee' 5 JAN 98 09:03" gives "From "Ann Lee" Jan
    // 5 09:03:00 1998".
    normalised = "From " + sender.second + " ";
    if (weekday != 0)
        normalised += kWeekdays[weekday - 1] + " ";
    normalised += kMonths[month - 1] + (day < 10 ? "  " : " ") + std::to_string(day) + " " + hhmm +
                  ":" + (withSeconds ? seconds : "00") + " " + std::to_string(year);
    return line;
}

// A body line that begins with "From " in some case but is no separator:
// escaped with ">". One with a valid date is escaped only because no header
// line follows it, so it asks for an empty line after it.
MailboxGenerator::Line MailboxGenerator::FromBodyLine(bool& needsEmptyLine) {
    Line line;
    needsEmptyLine = false;
    switch (random_.Below(9)) {
        case 0:
            line.source = "From " + Words(1, 6);
            break;
        case 1:
            line.source = "from " + Words(1, 6);
            break;
        case 2:
            line.source = "FROM " + Words(1, 4);
            break;
        case 3:
            line.source = "From\t" + Words(1, 4);
            break;
        case 4:
            line.source = "From joe Jan 5 1998 9:03";  // one hour digit: no time
            break;
        case 5:
            line.source = "From joe Mon Jan 05 09:03:00 1998 from hostx";  // from without remote
            break;
        case 6:
            line.source = "From joe Mon Tue Jan 5 09:03 1998";  // a second weekday
            break;
        case 7:
            line.source = "From 'unclosed Jan 5 09:03 1998";
            break;
        // The normalised form is thrown away, since an escaped line keeps its own spelling behind
        // the ">".
        default: {
            std::string ignored;
            line.source = SeparatorText(ignored);
            needsEmptyLine = true;
            break;
        }
    }
    line.converted = ">" + line.source;
    // The flag travels in the line as well as in the reference parameter; AddBody and Generate
    // read it from the line.
    line.needsEmptyLineAfter = needsEmptyLine;
    return line;
}

// An attachment line naming a file at its path, a file of the attachment
// folder under a path of another machine, or a file that is nowhere; with
// any marker in any case, quotes and a Macintosh suffix now and then.
MailboxGenerator::Line MailboxGenerator::AttachmentLine() {
    // Empty markers are left out, because a line made with one would start with the bare path and
    // not be an attachment line. At least one other marker must remain to pick from.
    std::vector<std::string> markers;
    for (const std::string& marker : texts_.markers) {
        if (!marker.empty())
            markers.push_back(marker);
    }
    static const std::vector<std::string> kOldFolders = {
        "c:\\users\\ann\\appdata\\roaming\\eudora\\attach", "C:\\OLDPC\\ATTACH"};
    static const std::vector<std::string> kAfterMarker = {" ", " ", "  ", "\t", ""};
    const Attachable& file = random_.Pick(attachables_);
    std::string path;
    if (file.relative.empty()) {
        path = file.inAttachFolder ? DosOf(eudoraRelative_ + "/attach/" + file.name)
                                   : "D:\\nowhere\\" + file.name;
    } else if (file.inAttachFolder && random_.Chance(40)) {
        // The folder is foreign but the file name is known, so the conversion is expected to find
        // the file in the attachment folder. The note still shows the path as written, while the
        // queued part carries the real location.
        path = random_.Pick(kOldFolders) + "\\" + file.name;
    } else {
        path = DosOf(file.relative);
    }
    // Quotes, suffix and trailing blanks go into the source only; the expected note is made from
    // the plain path.
    std::string quoted = path;
    if (random_.Chance(30))
        quoted = "\"" + path + "\"";
    else if (random_.Chance(10))
        quoted = "'" + path + "'";
    if (random_.Chance(15))
        quoted += " (TEXT/ttxt) (0001E7A4)";
    if (random_.Chance(15))
        quoted += random_.Chance(50) ? "  " : "\t";

    Line line;
    line.source = CaseVariant(random_.Pick(markers)) + random_.Pick(kAfterMarker) + quoted;
    if (file.relative.empty()) {
        line.converted = std::string(kMissingNote) + path;
    } else {
        line.converted = std::string(kFoundNote) + path;
        line.found.push_back({file.name, file.relative});
    }
    return line;
}

// kind picks the sort of line by ranges out of 100, and a sort that is switched off falls through
// to the next test that fits. With binary bytes off and no long line left, for instance, 27 to 40
// all give the false Content-Type line. mayBeMarker is false for lines before the first message.
MailboxGenerator::Line MailboxGenerator::BodyLine(const MailboxShape& shape, bool& longLineLeft,
                                                  bool mayBeMarker) {
    // The first character is never an f or a capital, so the random bytes behind it cannot turn
    // the line into a "From " line.
    static const std::string kSafeStart = "bcdeghijkmnopqrstuvwxyz0123456789#*~";
    Line line;
    const size_t kind = random_.Below(100);
    if (kind < 12) {
        bool needsEmpty = false;
        return FromBodyLine(needsEmpty);
    }
    if (kind < 24)
        return AttachmentLine();
    if (kind < 27 && mayBeMarker) {
        // converted stays empty and Add skips the line together with its breaks. It may not end
        // the file, as it would leave no converted last line for the rule about missing breaks.
        line.source = CaseVariant(texts_.attachmentKey);
        if (random_.Chance(30))
            line.source += " (added by a table of contents)";
        line.dropped = true;
        line.mayEndFile = false;
        return line;
    }
    if (kind < 37 && shape.binaryBytes) {
        line.source = kSafeStart[random_.Below(kSafeStart.size())];
        const int length = random_.Between(1, 120);
        for (int i = 0; i < length; ++i) {
            char c = static_cast<char>(random_.Below(256));
            // A raw CR or LF would split the line and put the expected text out of step.
            if (c == '\r' || c == '\n')
                c = '\0';
            line.source += c;
        }
    } else if (kind < 39 && shape.longLines && longLineLeft) {
        // The flag is shared by the whole mailbox, so at most one long line is made. It starts
        // with "x" and thus cannot look like a separator.
        longLineLeft = false;
        const int length = random_.Between(kLongLineMin, kLongLineMax);
        line.source = "x";
        for (int i = 0; i < length; ++i) {
            const int c = shape.binaryBytes && random_.Chance(5) ? random_.Between(0x80, 0xFF)
                                                                 : random_.Between(0x20, 0x7E);
            line.source += static_cast<char>(c);
        }
    } else if (kind < 41) {
        // Looks like a header that asks for a rebuild, but stands in the body, so it is expected
        // to come through unchanged.
        line.source = "Content-Type: multipart/mixed; boundary=\"not-a-header\"";
    } else if (kind < 46) {
        line.source = (random_.Chance(50) ? "   " : "\t") + Words(1, 8);
    } else {
        line.source = Words(1, 14);
    }
    line.converted = line.source;
    return line;
}

// The header: From, To, Subject (folded now and then), Date, and some of
// Mime-Version, a Content-Type that asks for the rebuild or not, a second
// Content-Type (never analysed), a folded Received and high bytes.
void MailboxGenerator::AddHeader(Message& message, const MailboxShape& shape) {
    std::vector<std::string> lines;
    const std::string name = random_.Pick(kNames);
    message.expected.from = name + " <" + random_.Pick(kWords) + "@example.org>";
    lines.push_back("From: " + message.expected.from);
    lines.push_back("To: ann@example.org");
    std::string subject = Words(1, 5);
    message.expected.subject = subject;
    while (random_.Chance(30)) {
        const std::string blank = random_.Chance(60) ? "\t" : " ";
        const std::string more = Words(1, 3);
        subject += OneBreak() + blank + more;
        // The expected subject loses the line break but keeps the blank behind it: "week", a
        // break, a tab and "plan" give "week", a tab and "plan".
        message.expected.subject += blank + more;
    }
    lines.push_back("Subject: " + subject);
    lines.push_back("Date: Mon, 5 Jan 1998 09:02:41 -0500");
    if (random_.Chance(50))
        lines.push_back("Mime-Version: 1.0");
    if (random_.Chance(20)) {
        lines.push_back("Received: from a.example.org by b.example.org;" + OneBreak() +
                        "\tMon, 5 Jan 1998 09:02:41 -0500");
    }
    if (shape.binaryBytes && random_.Chance(25)) {
        std::string bytes = "X-Bytes: ";
        for (int i = 0; i < 20; ++i)
            bytes += static_cast<char>(random_.Between(0x80, 0xFF));
        lines.push_back(bytes);
    }

    std::string contentType;
    // Forms 0 to 5 ask for the rebuild, with quotes on the even ones; 6 and 7 are plain text, 8 is
    // multipart without a boundary, and 9 leaves the line out.
    const size_t form = random_.Below(10);
    message.rebuilt = form < 6;
    if (message.rebuilt) {
        const bool quoted = form % 2 == 0;
        message.boundary = Boundary(quoted);
        const std::string value = quoted ? "\"" + message.boundary + "\"" : message.boundary;
        switch (form) {
            case 0:
            case 1:
                contentType = "Content-Type: multipart/mixed; boundary=" + value;
                break;
            case 2:
                // The semicolon within the quoted charset must not be taken for the end of a
                // parameter, or the boundary would be misread.
                contentType =
                    "Content-Type: Multipart/Alternative; charset=\"a;b\"; boundary=" + value;
                break;
            case 3:
                contentType =
                    "content-type: MULTIPART/RELATED;" + OneBreak() + " BOUNDARY=" + value;
                break;
            case 4:
                contentType = "Content-Type: multipart/signed; micalg=pgp-sha1;" + OneBreak() +
                              "\tprotocol=\"application/pgp-signature\"; boundary=" + value;
                break;
            default:
                contentType = "Content-Type: multipart/mixed;" + OneBreak() + "\tboundary=" + value;
                break;
        }
    } else if (form < 8) {
        contentType = "Content-Type: text/plain; charset=us-ascii";
    } else if (form < 9) {
        contentType = "Content-Type: multipart/mixed";
    }
    // Shuffles from the back, swapping each entry with one at or before its place. A folded line
    // is a single entry, so its continuation stays with it.
    for (size_t i = lines.size(); i > 1; --i)
        std::swap(lines[i - 1], lines[random_.Below(i)]);
    if (!contentType.empty()) {
        const size_t at = random_.Below(lines.size() + 1);
        lines.insert(lines.begin() + static_cast<long>(at), contentType);
        if (random_.Chance(15)) {
            // The index runs from just behind the first Content-Type to the end of the list. Were
            // it to land before, the wrong line would be the one analysed.
            const size_t later = at + 1 + random_.Below(lines.size() - at);
            lines.insert(lines.begin() + static_cast<long>(later),
                         "Content-Type: multipart/mixed; boundary=\"second-is-ignored\"");
        }
    }
    for (size_t i = 0; i < lines.size(); ++i) {
        // The last header line gets at least two breaks, which makes the empty line that closes
        // the header. A header-only message gets one, so the next separator follows directly.
        const bool ends = i + 1 == lines.size() && !message.headerOnly;
        const int count = ends ? random_.Between(2, 3) : 1;
        Line line;
        // A break inside a folded line is copied as it stands; only the breaks between entries
        // become CR LF.
        line.source = line.converted = lines[i];
        message.Add(line, Run(count), count);
    }
}

// Body lines, each followed by its line breaks; the last one of the file may
// have none.
void MailboxGenerator::AddBody(Message& message, const MailboxShape& shape, bool last,
                               bool& longLineLeft) {
    const int count = message.headerOnly || random_.Chance(8) ? 0 : random_.Between(1, 12);
    message.bodyLines = count;
    for (int i = 0; i < count; ++i) {
        const bool lastLine = i + 1 == count;
        const Line line = BodyLine(shape, longLineLeft, true);
        int breaks = random_.Chance(75) ? 1 : random_.Between(2, 4);
        // A line of blanks is no header line either, so it keeps the dated line above from being a
        // separator just as an empty one does. This branch skips the test for the end of the file,
        // so the blank line always gets its breaks.
        if (line.needsEmptyLineAfter && random_.Chance(40)) {
            message.Add(line, Run(1), 1);
            Line blanks;
            blanks.source = blanks.converted = random_.Chance(50) ? "   " : " \t ";
            message.Add(blanks, Run(breaks), breaks);
            continue;
        }
        // With a single break, the next body line might pass as a header line and turn this one
        // into a separator.
        if (line.needsEmptyLineAfter)
            breaks = std::max(breaks, 2);
        if (last && lastLine && line.mayEndFile && random_.Chance(30)) {
            message.Add(line, "", 0);
            message.endsWithoutBreak = true;
            // Remembered for Generate: once the table's copy adds a break, a header line could
            // follow this line.
            message.endsLikeSeparator = line.needsEmptyLineAfter;
            continue;
        }
        message.Add(line, Run(breaks), breaks);
    }
}

MailboxGenerator::Message MailboxGenerator::MakeMessage(const MailboxShape& shape, bool last,
                                                        bool& longLineLeft) {
    Message message;
    std::string normalised;
    Line separator;
    separator.source = SeparatorText(normalised);
    separator.converted = normalised;
    // Drops the leading "From ", which is five characters.
    message.expected.fromLine = normalised.substr(5);
    message.Add(separator, Run(1), 1);
    // Must be set before AddHeader, which chooses the breaks after the last header line by it, and
    // before AddBody, which then adds no lines.
    message.headerOnly = random_.Chance(6);
    AddHeader(message, shape);
    // Taken between header and body; at any other point the opening of a rebuilt message would
    // land in the wrong place.
    message.headLength = message.converted.size();
    AddBody(message, shape, last, longLineLeft);
    return message;
}

// Entries at the messages' offsets in the given order, with random flags
// (the attachment bit adds a key line the conversion drops) and random bytes
// where the table holds what the import does not read. An unusable table is
// spoilt in one of the ways that make the import convert the whole file.
std::string MailboxGenerator::MakeToc(const std::vector<size_t>& offsets,
                                      const std::vector<size_t>& lengths,
                                      const std::vector<size_t>& order, bool unusable) {
    std::string toc(kTocHeader, '\0');
    for (char& c : toc)
        c = static_cast<char>(random_.Below(256));
    const size_t spoilt = order.empty() ? 0 : random_.Below(order.size());
    // 0 shifts an offset, 1 adds a tail, 2 makes a length too large, 3 leaves out all entries, 4
    // sets a length to zero. With no messages only the bare header is possible. A usable table
    // ignores the value.
    const size_t how = order.empty() ? 3 : random_.Below(5);
    for (size_t k = 0; k < order.size() && !(unusable && how == 3); ++k) {
        size_t offset = offsets[order[k]];
        size_t length = lengths[order[k]];
        // One entry is enough to spoil the table; the others stay correct.
        if (unusable && k == spoilt) {
            if (how == 0)
                offset += 1;  // not at a "From " line
            if (how == 2)
                length += 1u << 20;  // past the end of the mailbox
            if (how == 4)
                length = 0;
        }
        std::string entry(kTocEntry, '\0');
        for (char& c : entry)
            c = static_cast<char>(random_.Below(256));
        // Offset and length are stored with the low byte first, in bytes 0 to 3 and 4 to 7: an
        // offset of 0x1234 becomes 34 12 00 00. The rest of the entry stays random.
        for (size_t i = 0; i < 4; ++i) {
            entry[i] = static_cast<char>(offset >> (8 * i) & 0xFF);
            entry[4 + i] = static_cast<char>(length >> (8 * i) & 0xFF);
        }
        toc += entry;
    }
    if (unusable && how == 1)
        toc += "tail";  // not a whole number of entries
    return toc;
}

GeneratedMailbox MailboxGenerator::GenerateWithTable(const MailboxShape& shape) {
    GeneratedMailbox box;
    // Tries again until the table is usable, so shape.tables must be on, or the loop would not
    // end. Rejected mailboxes still use up draws.
    do {
        box = Generate(shape);
    } while (box.tocShape != TocShape::complete && box.tocShape != TocShape::partial);
    return box;
}

GeneratedMailbox MailboxGenerator::Generate(const MailboxShape& shape) {
    lineEndStyle_ = random_.Chance(50) ? 0 : random_.Between(1, 3);
    // One mailbox in twenty has no messages; the others have 1 to 2n - 1, which averages n. For 12
    // that is 1 to 23. shape.messages must be at least 1.
    const int count = random_.Chance(5) ? 0 : random_.Between(1, 2 * shape.messages - 1);
    bool longLineLeft = true;

    GeneratedMailbox box;
    std::string preambleConverted;
    const int preambleLines = random_.Chance(30) ? random_.Between(1, 4) : 0;
    for (int i = 0; i < preambleLines; ++i) {
        // Key lines are ruled out here because the code below adds each converted line with its
        // breaks without looking at dropped. Attachment lines are allowed, but their files are not
        // queued: there is no message to hold the parts.
        const Line line = BodyLine(shape, longLineLeft, false);
        int breaks = line.needsEmptyLineAfter ? 2 : random_.Between(1, 2);
        const bool fileEnd =
            count == 0 && i + 1 == preambleLines && line.mayEndFile && random_.Chance(40);
        if (fileEnd)
            breaks = 0;
        box.mbx += line.source + (fileEnd ? std::string() : Run(breaks));
        preambleConverted += line.converted + CrLfTimes(breaks);
    }

    std::vector<Message> messages;
    std::vector<size_t> offsets;
    std::vector<size_t> lengths;
    for (int i = 0; i < count; ++i) {
        messages.push_back(MakeMessage(shape, i + 1 == count, longLineLeft));
        // Taken before the message is appended, so it points at its separator. After 40 bytes of
        // preamble, messages of 300 and 200 bytes start at 40 and 340.
        offsets.push_back(box.mbx.size());
        lengths.push_back(messages.back().source.size());
        box.mbx += messages.back().source;
    }

    auto partsOf = [this](const Message& message) {
        std::string text;
        for (const ExpectedPart& part : message.found) {
            // The search finds a file each time, as only attachables with a path are queued and
            // MakeFiles made a file under that same path.
            const auto file =
                std::find_if(files_.begin(), files_.end(),
                             [&](const GeneratedFile& f) { return f.relative == part.relative; });
            text += "--" + message.boundary +
                    "\r\nContent-Type: " + TypeOf(part.fileName, mappings_) + "; name=\"" +
                    part.fileName +
                    "\";\r\nContent-transfer-encoding: base64\r\n"
                    "Content-Disposition: attachment; filename=\"" +
                    part.fileName + "\"\r\n\r\n" + Base64Lines(file->bytes);
        }
        // Closes the message even when it has no attachments.
        return text + "--" + message.boundary + "--\r\n";
    };
    // A rebuilt message gets its preamble with the first line after its
    // header, so one without a body gets it only when more follows. A last
    // line without a line break gets one in the table's copy, and before the
    // parts of a rebuilt message.
    auto convertedOf = [&](const Message& message, bool inCopy, bool lastInOutput,
                           ExpectedMessage& expected) {
        const bool rebuilding =
            message.rebuilt && !message.headerOnly && (message.bodyLines > 0 || !lastInOutput);
        std::string text = message.converted.substr(0, message.headLength);
        if (rebuilding) {
            text += "This is a multi-part message in MIME format.\r\n--" + message.boundary +
                    "\r\nContent-Type: text/plain; charset=\"us-ascii\"\r\n"
                    "Content-Transfer-Encoding: 7bit\r\n\r\n";
        }
        text += message.converted.substr(message.headLength);
        if (message.endsWithoutBreak && (inCopy || rebuilding))
            text += kCrLf;
        if (rebuilding) {
            text += partsOf(message);
            // Parts are expected only here. A message that is not rebuilt shows the notes for its
            // attachments in the text but has no parts.
            expected.parts = message.found;
        }
        return text;
    };

    // Out of 100: 25 without a table, 25 complete, 30 partial, 20 unusable. With tables off the
    // value is 0, which means none.
    const size_t tocChoice = shape.tables ? random_.Below(100) : 0;
    box.tocShape = tocChoice < 25   ? TocShape::none
                   : tocChoice < 50 ? TocShape::complete
                   : tocChoice < 80 ? TocShape::partial
                                    : TocShape::unusable;
    // A table cannot be usable without messages, so any table wanted becomes one with a header and
    // no entries.
    if (count == 0 && box.tocShape != TocShape::none)
        box.tocShape = TocShape::unusable;
    std::vector<size_t> order;
    for (int i = 0; i < count; ++i)
        order.push_back(static_cast<size_t>(i));
    if (box.tocShape == TocShape::partial) {
        std::vector<size_t> kept;
        for (size_t i : order) {
            if (random_.Chance(60))
                kept.push_back(i);
        }
        // A usable table needs an entry, so one message is kept if the draws dropped them all.
        if (kept.empty())
            kept.push_back(order[random_.Below(order.size())]);
        if (random_.Chance(50)) {
            for (size_t i = kept.size(); i > 1; --i)
                std::swap(kept[i - 1], kept[random_.Below(i)]);
        }
        // The copy gives that line one line break: before another message
        // it would pass as a separator.
        const auto last = std::find(kept.begin(), kept.end(), order.back());
        // Moves the file's last message to the end and leaves the others in order: 2, 0, 1 becomes
        // 0, 1, 2. If it is there already, nothing changes.
        if (messages.back().endsLikeSeparator && last != kept.end())
            std::rotate(last, last + 1, kept.end());
        order = kept;
    }
    if (box.tocShape != TocShape::none)
        box.toc = MakeToc(offsets, lengths, order, box.tocShape == TocShape::unusable);

    // With a usable table the output follows its entries, so the text before the first message,
    // which no entry covers, is left out. With none or an unusable one, order still lists all
    // messages in file order.
    const bool copied = box.tocShape == TocShape::complete || box.tocShape == TocShape::partial;
    if (!copied)
        box.converted = preambleConverted;
    for (size_t k = 0; k < order.size(); ++k) {
        // A copy, because convertedOf adds the parts to it. Whether a message is last is judged by
        // its place in the output, not in the mailbox.
        ExpectedMessage expected = messages[order[k]].expected;
        box.converted += convertedOf(messages[order[k]], copied, k + 1 == order.size(), expected);
        box.messages.push_back(std::move(expected));
    }
    return box;
}

void WriteTableMailbox(const TempDrive& drive, uint64_t seed, const std::string& name) {
    SourceTexts texts;
    for (const std::string& marker : core::Texts().attachmentMarkers)
        texts.markers.push_back(marker);
    texts.attachmentKey = core::Texts().attachmentKey;
    MailboxGenerator generator(seed, texts);
    // The attachment files go onto the drive too, so that paths in the mailbox lead to real files.
    for (const GeneratedFile& file : generator.files())
        drive.Write(file.relative, file.bytes);
    MailboxShape shape;
    shape.messages = 12;
    const GeneratedMailbox box = generator.GenerateWithTable(shape);
    // Both files share one base name and come from the same result, since the offsets in the table
    // fit only this mailbox.
    drive.Write("EUDORA/" + name + ".MBX", box.mbx);
    drive.Write("EUDORA/" + name + ".TOC", box.toc);
}

}  // namespace testing_support
