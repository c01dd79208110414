// Turns the help text, written once, into the three forms the program ships:
// the C++ source of --help, the manual page and the bash completion (after
// the completion's own functions, from completion_helpers.bash). A tool
// built for the host and run during the build.
//
// The help text's shape: "Usage:" and its indented lines; a description; then
// sections, each a line "Name:" at the left margin after an empty line. An
// item line is two blanks, the item, two or more blanks and its text; a more
// indented line continues the text; a line at the margin is a paragraph; a
// line of four blanks and more that continues no item is shown as it stands
// (an example).
// The sections from the first heading in capitals ("EXAMPLES") on are the
// manual page's alone: --help ends before them.
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The help text is read once into lines and built into three strings, each written to its own
// file. CxxSource works on the raw lines, while Parse turns them into a Manual for ManualPage and
// Completion. Parse stores each item twice: as escaped lines in roff, which keeps the source order
// for the page, and as plain term and text in items, from which the completion is derived.
// Completion uses the OPTIONS and KEYS sections without testing for them, so main checks that both
// exist before it generates anything.
struct Item {
    std::string term;
    // Continuation lines are joined on with a blank, so AnswerWordsOf can search the text as one
    // line.
    std::string text;
};

struct Section {
    std::string name;               // empty for the description
    std::vector<std::string> roff;  // the body, already as manual-page lines
    std::vector<Item> items;
};

struct Manual {
    std::vector<std::string> synopsis;
    std::vector<Section> sections;
};

bool StartsWith(std::string_view text, std::string_view prefix) {
    // substr cuts the count to what is there, so a text shorter than the prefix compares unequal.
    return text.substr(0, prefix.size()) == prefix;
}

std::string Trimmed(std::string_view text) {
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return "";
    const size_t last = text.find_last_not_of(' ');
    return std::string(text.substr(first, last - first + 1));
}

bool IsHeading(std::string_view line) {
    // The two searches agree when the line has no blank or exactly one, so a name has at most two
    // words: "Exit status:" is a heading, "Use one of these:" is paragraph text.
    return !line.empty() && line[0] != ' ' && line.back() == ':' &&
           line.find(' ') == line.rfind(' ') && !StartsWith(line, "Usage:");
}

// A heading of the manual page alone: capitals and blanks.
bool IsManualHeading(std::string_view line) {
    return !line.empty() && line[0] != ' ' &&
           line.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ ") == std::string_view::npos;
}

// Whether line i heads a section: a heading after an empty line (a line of
// text that ends in a colon continues its paragraph).
bool StartsSection(const std::vector<std::string>& lines, size_t i) {
    return (IsHeading(lines[i]) || IsManualHeading(lines[i])) && i > 0 && lines[i - 1].empty();
}

// Text as the manual page's input: backslashes and minus signs escaped, and a
// line that would start with a control character protected.
std::string Roff(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == '\\')
            out += "\\e";
        else if (c == '-')
            out += "\\-";
        else
            out += c;
    }
    // Done after the loop, which would otherwise escape this backslash too. Only the very first
    // character is looked at, so callers pass one output line at a time.
    if (!out.empty() && (out[0] == '.' || out[0] == '\''))
        out.insert(0, "\\&");
    return out;
}

// The text with its ASCII letters in capitals (upper) or in small letters.
std::string InCase(std::string_view text, bool upper) {
    const char from = upper ? 'a' : 'A';
    const char to = upper ? 'A' : 'a';
    std::string out(text);
    for (char& c : out) {
        if (c >= from && c <= from + 25)
            c = static_cast<char>(c - from + to);
    }
    return out;
}

// The item in bold, its placeholder ("SECONDS", "DIR") in italics.
std::string TermLine(std::string_view term) {
    // Splits at the last blank: "--timeout SECONDS" gives .BI "\-\-timeout " SECONDS, where the
    // quotes keep the blank that .BI would otherwise drop between its arguments. In "--dry-run,
    // -n" the last word starts with a dash, so the whole term is bold. Terms arrive trimmed, so a
    // character always follows the blank.
    const size_t blank = term.rfind(' ');
    if (blank == std::string_view::npos || term[blank + 1] == '-')
        return ".B " + Roff(term);
    return ".BI \"" + Roff(term.substr(0, blank + 1)) + "\" " + Roff(term.substr(blank + 1));
}

Manual Parse(const std::vector<std::string>& lines) {
    Manual manual;
    size_t i = 0;
    for (; i < lines.size() && !lines[i].empty(); ++i) {
        std::string_view line = lines[i];
        if (StartsWith(line, "Usage:"))
            line.remove_prefix(6);
        manual.synopsis.push_back(Trimmed(line));
    }
    manual.sections.push_back({"DESCRIPTION", {}, {}});
    enum class Open { nothing, paragraph, item, example };
    Open open = Open::nothing;
    for (; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        Section& section = manual.sections.back();
        const bool example = StartsWith(line, "    ") && open != Open::item;
        if (open == Open::example && !example) {
            section.roff.push_back(".EE\n.RE");
            open = Open::nothing;
        }
        if (line.empty()) {
            open = Open::nothing;
            continue;
        }
        if (StartsSection(lines, i)) {
            const std::string name = IsHeading(line) ? line.substr(0, line.size() - 1) : line;
            manual.sections.push_back({InCase(name, true), {}, {}});
            open = Open::nothing;
            continue;
        }
        if (example) {
            if (open != Open::example)
                section.roff.push_back(".PP\n.RS 4\n.EX");
            section.roff.push_back(Roff(line.substr(4)));
            open = Open::example;
            continue;
        }
        if (StartsWith(line, "   ") && open == Open::item) {
            section.items.back().text += " " + Trimmed(line);
            section.roff.back() += "\n" + Roff(Trimmed(line));
            continue;
        }
        if (StartsWith(line, "  ")) {
            const size_t gap = line.find("  ", 2);
            Item item{Trimmed(line.substr(0, gap)),
                      gap == std::string::npos ? "" : Trimmed(line.substr(gap))};
            section.roff.push_back(".TP\n" + TermLine(item.term) + "\n" + Roff(item.text));
            section.items.push_back(item);
            open = Open::item;
            continue;
        }
        if (open != Open::paragraph)
            section.roff.push_back(".PP");
        section.roff.push_back(Roff(line));
        open = Open::paragraph;
    }
    if (open == Open::example)
        manual.sections.back().roff.push_back(".EE\n.RE");
    return manual;
}

// The page's date: SOURCE_DATE_EPOCH when set (a reproducible build), else
// the day the help text last changed.
std::string PageDate(const std::string& helpText) {
    std::time_t when = 0;
    if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH")) {
        when = static_cast<std::time_t>(std::strtoll(epoch, nullptr, 10));
    } else {
        std::error_code error;
        const auto changed = std::filesystem::last_write_time(helpText, error);
        if (!error)
            when = std::chrono::system_clock::to_time_t(std::chrono::file_clock::to_sys(changed));
    }
    std::tm day{};
    gmtime_r(&when, &day);
    char date[16];
    std::strftime(date, sizeof date, "%Y-%m-%d", &day);
    return date;
}

std::string ManualPage(const Manual& manual, const std::string& version, const std::string& date) {
    std::ostringstream out;
    out << ".TH POSTRIDER-IMPORT 1 " << date << " \"Postrider Import Utility " << version
        << "\" \"User Commands\"\n";
    out << ".SH NAME\npostrider-import \\- move Eudora mail, address books and settings to "
           "Quillpost\n";
    out << ".SH SYNOPSIS\n";
    for (size_t i = 0; i < manual.synopsis.size(); ++i)
        out << (i > 0 ? ".br\n" : "") << Roff(manual.synopsis[i]) << "\n";
    for (const Section& section : manual.sections) {
        out << ".SH " << section.name << "\n";
        for (size_t i = 0; i < section.roff.size(); ++i) {
            std::string_view line = section.roff[i];
            // A section heading starts its first paragraph itself.
            if (i == 0 && StartsWith(line, ".PP"))
                line.remove_prefix(line.size() > 3 ? 4 : 3);
            if (!line.empty())
                out << line << "\n";
        }
    }
    return out.str();
}

// The first word of each item of a section, or each word of the item that
// begins with a dash ("--dry-run, -n").
std::vector<std::string> Words(const Section& section) {
    std::vector<std::string> words;
    for (const Item& item : section.items) {
        std::istringstream terms(item.term);
        std::string word;
        while (terms >> word) {
            if (word.back() == ',')
                word.pop_back();
            // For OPTIONS, "--dry-run, -n" gives both spellings and "--timeout SECONDS" only the
            // first word. Other sections take the first word whatever it starts with, then leave
            // the loop.
            if (word[0] == '-' || words.empty() || section.name != "OPTIONS")
                words.push_back(word);
            if (section.name != "OPTIONS")
                break;
        }
    }
    return words;
}

// The name must be in capitals, as Parse stores it. The pointer leads into manual and lasts only
// as long as its sections stay unchanged.
const Section* Find(const Manual& manual, std::string_view name) {
    for (const Section& section : manual.sections) {
        if (section.name == name)
            return &section;
    }
    return nullptr;
}

std::string Joined(const std::vector<std::string>& words) {
    std::string joined;
    for (const std::string& word : words)
        joined += (joined.empty() ? "" : " ") + word;
    return joined;
}

// The keys (in small letters, as the completion compares them) whose value
// is the placeholder.
std::vector<std::string> KeysTaking(const Section& keys, std::string_view placeholder) {
    std::vector<std::string> found;
    for (const Item& item : keys.items) {
        const size_t blank = item.term.find(' ');
        if (blank != std::string::npos && item.term.substr(blank + 1) == placeholder)
            found.push_back(InCase(item.term.substr(0, blank), false));
    }
    return found;
}

std::string AnswerWordsOf(const Item& item) {
    std::string words;
    // The answers come in this fixed order, not the order of the text: "append or replace" gives
    // "replace append". Rewording a key's help text can therefore change what is completed.
    for (const char* word : {"replace", "append", "skip"}) {
        if (item.text.find(word) != std::string::npos)
            words += std::string(words.empty() ? "" : " ") + word;
    }
    return words;
}

// One branch of the completion's case on the key before the word.
std::string CaseBranch(const std::vector<std::string>& keys, std::string_view action) {
    if (keys.empty())
        return "";
    std::string branch = "    ";
    for (size_t i = 0; i < keys.size(); ++i)
        branch += (i > 0 ? " | " : "") + keys[i];
    return branch + ") " + std::string(action) + "return ;;\n";
}

// The completion: its own functions (helpers: DOS drives and paths, shell
// quoting, words in any case), then the one that bash calls, made from the
// options and the keys.
std::string Completion(const Manual& manual, const std::string& helpers) {
    const Section* options = Find(manual, "OPTIONS");
    const Section* keys = Find(manual, "KEYS");
    std::ostringstream out;
    out << helpers << "\n";
    out << "_postrider_import() {\n";
    out << "    local cur=$2 key i first=$COMP_CWORD REPLY QUOTE OPENED MATCHES\n";
    out << "    COMPREPLY=()\n";
    out << "    # The word being completed, with what a colon cut off it (C : \\EUDORA).\n";
    out << "    while ((first > 1)) && [[ ${COMP_WORDS[first]} == : || ${COMP_WORDS[first-1]} == : "
           "]]; do\n";
    out << "        ((first--))\n";
    out << "    done\n";
    out << "    key=${COMP_WORDS[first-1]}\n";
    out << "    case ${key,,} in\n";
    for (const Item& item : keys->items) {
        if (StartsWith(item.term.substr(item.term.find(' ') + 1), "WORD")) {
            out << CaseBranch({InCase(item.term.substr(0, item.term.find(' ')), false)},
                              "_postrider_import_words \"" + AnswerWordsOf(item) + "\"; ");
        }
    }
    out << CaseBranch(KeysTaking(*keys, "DIR"), "_postrider_import_path \"$first\" -d; ");
    out << CaseBranch(KeysTaking(*keys, "PATH"), "_postrider_import_path \"$first\"; ");
    // Any other value (a name, a list, a number): nothing to offer, and never
    // a key.
    std::vector<std::string> free;
    for (const Item& item : keys->items) {
        const size_t blank = item.term.find(' ');
        const std::string placeholder =
            blank == std::string::npos ? "" : item.term.substr(blank + 1);
        if (!placeholder.empty() && placeholder != "DIR" && placeholder != "PATH" &&
            !StartsWith(placeholder, "WORD"))
            free.push_back(InCase(item.term.substr(0, blank), false));
    }
    for (const Item& item : options->items) {
        if (item.term.find(' ') != std::string::npos && item.term.find(',') == std::string::npos)
            free.push_back(item.term.substr(0, item.term.find(' ')));
    }
    out << CaseBranch(free, "");
    out << "    esac\n";
    out << "    for ((i = 1; i < COMP_CWORD; i++)); do\n";
    out << "        if [[ ${COMP_WORDS[i]} == -[cC] ]]; then\n";
    out << "            _postrider_import_words \"" << Joined(Words(*keys)) << "\"\n";
    out << "            return\n";
    out << "        fi\n";
    out << "    done\n";
    out << "    COMPREPLY=($(compgen -W \"" << Joined(Words(*options)) << " -c\" -- \"$cur\"))\n";
    out << "}\n";
    out << "complete -F _postrider_import postrider-import\n";
    return out.str();
}

// The lines of --help: those before the manual page's own sections.
std::vector<std::string> HelpLines(const std::vector<std::string>& lines) {
    std::vector<std::string> help;
    for (size_t i = 0; i < lines.size() && !(IsManualHeading(lines[i]) && StartsSection(lines, i));
         ++i)
        help.push_back(lines[i]);
    while (!help.empty() && help.back().empty())
        help.pop_back();
    return help;
}

std::string CxxSource(const std::vector<std::string>& lines) {
    std::ostringstream out;
    out << "// Generated from manual/usage.txt: edit that file.\n";
    out << "#include \"manual/usage_text.h\"\n\nnamespace manual {\n\n";
    out << "std::string_view UsageText() {\n    return\n";
    for (const std::string& line : HelpLines(lines)) {
        out << "        \"";
        for (char c : line) {
            if (c == '\\' || c == '"')
                out << '\\';
            out << c;
        }
        out << "\\n\"\n";
    }
    out << "        ;\n}\n\n}  // namespace manual\n";
    return out.str();
}

bool WriteFile(const std::string& path, const std::string& content) {
    std::ofstream file(path, std::ios::binary);
    file << content;
    // Closing flushes the buffer, so the test below also catches a write that fails only then, as
    // well as a failed open.
    file.close();
    if (!file) {
        std::cerr << "make_manual: cannot write " << path << "\n";
        return false;
    }
    return true;
}

}  // namespace

// make_manual USAGE.TXT COMPLETION_HELPERS.bash VERSION SOURCE.cpp MANPAGE COMPLETION
int main(int argc, char** argv) {
    if (argc != 7) {
        std::cerr << "usage: make_manual USAGE.TXT COMPLETION_HELPERS.bash VERSION SOURCE.cpp "
                     "MANPAGE COMPLETION\n";
        return 2;
    }
    std::ifstream input(argv[1], std::ios::binary);
    std::ifstream helpers(argv[2], std::ios::binary);
    if (!input || !helpers) {
        std::cerr << "make_manual: cannot read " << (input ? argv[2] : argv[1]) << "\n";
        return 1;
    }
    std::vector<std::string> lines;
    for (std::string line; std::getline(input, line);)
        lines.push_back(line);
    const std::string helperText{std::istreambuf_iterator<char>(helpers), {}};
    const Manual manual = Parse(lines);
    if (Find(manual, "OPTIONS") == nullptr || Find(manual, "KEYS") == nullptr) {
        std::cerr << "make_manual: the help text needs the sections Options: and Keys:\n";
        return 1;
    }
    const bool written = WriteFile(argv[4], CxxSource(lines)) &&
                         WriteFile(argv[5], ManualPage(manual, argv[3], PageDate(argv[1]))) &&
                         WriteFile(argv[6], Completion(manual, helperText));
    return written ? 0 : 1;
}
