// rc_compile: the build's resource compiler. It reads the program's resource
// scripts and writes one C++ source that defines resources::ProgramResources(),
// holding every text and custom resource as the bytes the program loads. It is
// a host tool run by the build, not part of the program.
//
//   rc_compile OUTPUT.cpp SCRIPT.rc...
//
// A script is UTF-8 text in the manner of a Windows resource script:
//
//   // a comment, to the end of the line (outside a text)
//   #pragma code_page(1252)      texts on the following lines are stored in
//   #pragma code_page(932)       Windows-1252 or Shift-JIS (932); 1252 at the start
//   STRINGTABLE                  string-table texts, one "id, text" per line;
//   {                            the comma is optional, BEGIN/END may stand for
//       102, "text"              the braces
//   }
//   500 12000 { "a", "b" }       a string list: u16 count, then each string as
//                                one length byte and its bytes
//   800 13000 "text"             one text: a length byte and its bytes
//   901 14000 { 0, 0, 0, 52 }    four 16-bit signed values, little-endian
//   408 DIALOG 0, 0, 170, 154    a dialog template (type 5), below
//   407 BITMAP "artwork/x.bmp"   a picture: the file's bytes, a BMP file (type 2)
//   414 ICON "artwork/x.png"     an icon: the file's bytes, a PNG file (type 3)
//
// A picture's file name is relative to the script's folder.
//
// A dialog template: its rectangle in dialog units, then in any order
// CAPTION "text", FONT points, "face" and STYLE with the words CHILD (a page:
// a child window without caption), MODALFRAME and HIDDEN (created hidden);
// then its controls between braces, one a line:
//
//   LTEXT "text", id, x, y, cx, cy [, FLAG...]    left-aligned static text
//   PUSHBUTTON, DEFPUSHBUTTON, AUTORADIOBUTTON, AUTOCHECKBOX "text", id, ...
//   EDITTEXT, COMBOBOX, LISTBOX, FRAME id, x, y, cx, cy [, FLAG...]
//   ICON icon-id, id, x, y, cx, cy [, FLAG...]
//
// FRAME is a black frame. The flags: HIDDEN DISABLED BORDER VSCROLL AUTOHSCROLL
// READONLY MULTILINE TABSTOP GROUP OWNERDRAWFIXED HASSTRINGS NOTIFY. The bytes,
// all integers little-endian (core/dialog_template.h reads them):
//
//   i16 x, y, cx, cy; u16 style bits (1 CHILD, 2 MODALFRAME, 4 HIDDEN);
//   u8 length + caption; u8 points; u8 length + face; u16 control count;
//   each control: u16 id; u8 kind (1 LTEXT, 2 PUSHBUTTON, 3 DEFPUSHBUTTON,
//   4 EDITTEXT, 5 COMBOBOX, 6 LISTBOX, 7 AUTORADIOBUTTON, 8 AUTOCHECKBOX,
//   9 ICON, 10 FRAME); u16 flag bits (1 HIDDEN, 2 DISABLED, 4 BORDER,
//   8 VSCROLL, 16 AUTOHSCROLL, 32 READONLY, 64 MULTILINE, 128 TABSTOP,
//   256 GROUP, 512 OWNERDRAWFIXED, 1024 HASSTRINGS, 2048 NOTIFY);
//   i16 x, y, cx, cy; u16 icon id (0 for none); u8 length + text.
//
// A text stands in double quotes on one line, with the escapes \" \\ \r and \n.
// Ids run from 1 to 65535 and are unique within their type. Any other input,
// a text the code page cannot hold, or a text too long for its length byte
// stops the build with "file:line: error: ..." and writes no output.

#include <iconv.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

constexpr uint32_t kStringListType = 12000;
constexpr uint32_t kTextType = 13000;
constexpr uint32_t kLayoutType = 14000;
constexpr uint32_t kDialogType = 5;
constexpr uint32_t kBitmapType = 2;
constexpr uint32_t kIconType = 3;
constexpr size_t kMaxLengthByte = 255;       // a length-prefixed string's limit
constexpr size_t kMaxStringTableText = 255;  // what the program's loader takes
constexpr size_t kMaxListCount = 65535;

// ---------------------------------------------------------------------------
// Diagnostics

struct Location {
    std::string file;
    int line = 0;
};

[[noreturn]] void Fail(const Location& where, const std::string& message) {
    std::fprintf(stderr, "%s:%d: error: %s\n", where.file.c_str(), where.line, message.c_str());
    std::exit(1);
}

[[noreturn]] void FailWithoutLocation(const std::string& message) {
    std::fprintf(stderr, "rc_compile: error: %s\n", message.c_str());
    std::exit(1);
}

// ---------------------------------------------------------------------------
// Code pages

// The bytes of UTF-8 text in a code page; nothing when the text is not valid
// UTF-8 or holds a character the code page lacks.
std::optional<std::string> Encode(std::string_view utf8, int codePage) {
    const char* target = codePage == 932 ? "CP932" : "WINDOWS-1252";
    iconv_t converter = iconv_open(target, "UTF-8");
    if (converter == reinterpret_cast<iconv_t>(-1)) {
        return std::nullopt;
    }
    std::string input(utf8);
    std::string output(input.size() * 2 + 4, '\0');
    char* in = input.data();
    size_t inLeft = input.size();
    char* out = output.data();
    size_t outLeft = output.size();
    size_t result = iconv(converter, &in, &inLeft, &out, &outLeft);
    iconv_close(converter);
    if (result == static_cast<size_t>(-1) || inLeft != 0) {
        return std::nullopt;
    }
    output.resize(output.size() - outLeft);
    return output;
}

// ---------------------------------------------------------------------------
// Tokens

enum class TokenKind { number, text, word, openBrace, closeBrace, comma };

struct Token {
    TokenKind kind = TokenKind::comma;
    Location where;
    long long number = 0;  // a number's value
    std::string bytes;     // a text's bytes in its code page, or a word
};

// Turns the escapes of one quoted text into the characters they stand for.
// start indexes the opening quote; returns the index after the closing one.
size_t ReadQuoted(const std::string& line, size_t start, const Location& where, std::string& text) {
    size_t i = start + 1;
    while (i < line.size() && line[i] != '"') {
        if (line[i] != '\\') {
            text += line[i++];
            continue;
        }
        if (i + 1 >= line.size()) {
            Fail(where, "a backslash ends the line inside a text");
        }
        switch (line[i + 1]) {
            case '"':
                text += '"';
                break;
            case '\\':
                text += '\\';
                break;
            case 'r':
                text += '\r';
                break;
            case 'n':
                text += '\n';
                break;
            default:
                Fail(where, std::string("unknown escape \\") + line[i + 1]);
        }
        i += 2;
    }
    if (i >= line.size()) {
        Fail(where, "a text is not closed on its line");
    }
    return i + 1;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
bool IsLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

size_t ReadNumber(const std::string& line, size_t start, const Location& where, Token& token) {
    size_t i = start;
    bool negative = line[i] == '-';
    if (negative) {
        ++i;
    }
    if (i >= line.size() || !IsDigit(line[i])) {
        Fail(where, "a number is expected after '-'");
    }
    long long value = 0;
    while (i < line.size() && IsDigit(line[i])) {
        value = value * 10 + (line[i++] - '0');
        if (value > 1'000'000) {
            Fail(where, "a number is out of range");
        }
    }
    if (i < line.size() && IsLetter(line[i])) {
        Fail(where, "a number runs into a word");
    }
    token.kind = TokenKind::number;
    token.number = negative ? -value : value;
    return i;
}

size_t ReadWord(const std::string& line, size_t start, Token& token) {
    size_t i = start;
    while (i < line.size() && (IsLetter(line[i]) || IsDigit(line[i]))) {
        ++i;
    }
    token.bytes = line.substr(start, i - start);
    token.kind = TokenKind::word;
    if (token.bytes == "BEGIN") {
        token.kind = TokenKind::openBrace;
    }
    if (token.bytes == "END") {
        token.kind = TokenKind::closeBrace;
    }
    return i;
}

// Reads "#pragma code_page(N)"; other directives are errors.
int ReadPragma(std::string_view directive, const Location& where) {
    if (directive == "#pragma code_page(1252)") {
        return 1252;
    }
    if (directive == "#pragma code_page(932)") {
        return 932;
    }
    Fail(where, "unknown directive (only #pragma code_page(1252) and (932) exist)");
}

std::string_view Trimmed(std::string_view text) {
    size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) {
        return {};
    }
    size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// Splits one line into tokens; texts are converted to the current code page.
void TokenizeLine(const std::string& line, const Location& where, int codePage,
                  std::vector<Token>& tokens) {
    size_t i = 0;
    while (i < line.size()) {
        char c = line[i];
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
            continue;
        }
        if (line.compare(i, 2, "//") == 0) {
            return;
        }
        Token token;
        token.where = where;
        if (c == '{' || c == '}' || c == ',') {
            token.kind = c == '{' ? TokenKind::openBrace
                                  : (c == '}' ? TokenKind::closeBrace : TokenKind::comma);
            ++i;
        } else if (c == '"') {
            std::string text;
            i = ReadQuoted(line, i, where, text);
            std::optional<std::string> bytes = Encode(text, codePage);
            if (!bytes) {
                Fail(where, "a text is not valid UTF-8 or has a character code page " +
                                std::to_string(codePage) + " lacks");
            }
            token.kind = TokenKind::text;
            token.bytes = std::move(*bytes);
        } else if (IsDigit(c) || c == '-') {
            i = ReadNumber(line, i, where, token);
        } else if (IsLetter(c)) {
            i = ReadWord(line, i, token);
        } else {
            Fail(where, std::string("unexpected character '") + c + "'");
        }
        tokens.push_back(std::move(token));
    }
}

std::vector<Token> TokenizeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        FailWithoutLocation("cannot read " + path);
    }
    std::vector<Token> tokens;
    int codePage = 1252;
    Location where{path, 0};
    std::string line;
    while (std::getline(in, line)) {
        ++where.line;
        std::string_view trimmed = Trimmed(line);
        if (!trimmed.empty() && trimmed.front() == '#') {
            codePage = ReadPragma(trimmed, where);
            continue;
        }
        TokenizeLine(line, where, codePage, tokens);
    }
    return tokens;
}

// ---------------------------------------------------------------------------
// Parsing

struct Resources {
    std::map<uint16_t, std::string> strings;                          // id -> bytes
    std::map<std::pair<uint16_t, uint16_t>, std::string> customData;  // (type, id) -> bytes
    std::vector<std::string> scripts;                                 // for the banner
};

class Parser {
  public:
    Parser(std::vector<Token> tokens, std::string file, Resources& out)
        : tokens_(std::move(tokens)), file_(std::move(file)), out_(out) {}

    void ParseAll() {
        while (!AtEnd()) {
            ParseStatement();
        }
    }

  private:
    bool AtEnd() const { return next_ >= tokens_.size(); }

    Location Here() const {
        if (!AtEnd()) {
            return tokens_[next_].where;
        }
        int lastLine = tokens_.empty() ? 0 : tokens_.back().where.line;
        return {file_, lastLine};
    }

    const Token& Expect(TokenKind kind, const char* what) {
        if (AtEnd() || tokens_[next_].kind != kind) {
            Fail(Here(), std::string(what) + " expected");
        }
        return tokens_[next_++];
    }

    bool Accept(TokenKind kind) {
        if (AtEnd() || tokens_[next_].kind != kind) {
            return false;
        }
        ++next_;
        return true;
    }

    uint16_t ExpectId() {
        const Token& token = Expect(TokenKind::number, "a resource id");
        if (token.number < 1 || token.number > 65535) {
            Fail(token.where, "an id must be 1 to 65535");
        }
        return static_cast<uint16_t>(token.number);
    }

    void ParseStatement() {
        if (!AtEnd() && tokens_[next_].kind == TokenKind::word) {
            const Token& word = tokens_[next_++];
            if (word.bytes != "STRINGTABLE") {
                Fail(word.where, "unknown word " + word.bytes);
            }
            ParseStringTable();
            return;
        }
        Location where = Here();
        uint16_t id = ExpectId();
        if (AcceptWord("DIALOG")) {
            AddCustom(where, kDialogType, id, ParseDialog());
            return;
        }
        if (AcceptWord("BITMAP")) {
            AddCustom(where, kBitmapType, id, ReadPictureFile());
            return;
        }
        if (AcceptWord("ICON")) {
            AddCustom(where, kIconType, id, ReadPictureFile());
            return;
        }
        const Token& type =
            Expect(TokenKind::number, "a resource type (12000, 13000, 14000) or DIALOG");
        std::string data;
        if (type.number == kStringListType) {
            data = ParseStringList();
        } else if (type.number == kTextType) {
            data = ParseText();
        } else if (type.number == kLayoutType) {
            data = ParseLayout();
        } else {
            Fail(type.where, "unknown resource type " + std::to_string(type.number));
        }
        AddCustom(where, static_cast<uint32_t>(type.number), id, std::move(data));
    }

    void AddCustom(const Location& where, uint32_t type, uint16_t id, std::string data) {
        auto key = std::make_pair(static_cast<uint16_t>(type), id);
        if (!out_.customData.emplace(key, std::move(data)).second) {
            Fail(where, "resource " + std::to_string(id) + " of type " + std::to_string(type) +
                            " is defined twice");
        }
    }

    std::string ReadPictureFile() {
        const Token& name = Expect(TokenKind::text, "the picture's quoted file name");
        const size_t slash = file_.find_last_of('/');
        const std::string path =
            (slash == std::string::npos ? std::string() : file_.substr(0, slash + 1)) + name.bytes;
        std::ifstream in(path, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        if (!in || bytes.str().empty()) {
            Fail(name.where, "cannot read the picture " + path);
        }
        return bytes.str();
    }

    bool AcceptWord(std::string_view word) {
        if (AtEnd() || tokens_[next_].kind != TokenKind::word || tokens_[next_].bytes != word) {
            return false;
        }
        ++next_;
        return true;
    }

    bool NextIsWord() const { return !AtEnd() && tokens_[next_].kind == TokenKind::word; }

    static void AppendInt16(std::string& data, long long value) {
        auto bits = static_cast<uint16_t>(value);
        data += static_cast<char>(bits & 0xFF);
        data += static_cast<char>(bits >> 8);
    }

    int16_t ExpectInt16(const char* what) {
        const Token& value = Expect(TokenKind::number, what);
        if (value.number < -32768 || value.number > 32767) {
            Fail(value.where, std::string(what) + " must be -32768 to 32767");
        }
        return static_cast<int16_t>(value.number);
    }

    // x, y, cx, cy with commas between.
    std::string ParseRectangle() {
        std::string data;
        for (int i = 0; i < 4; ++i) {
            if (i > 0) {
                Expect(TokenKind::comma, "',' between the four coordinates");
            }
            AppendInt16(data, ExpectInt16("a coordinate"));
        }
        return data;
    }

    // The bits of the words that follow, while they are words of the table.
    uint16_t ParseWords(std::initializer_list<std::pair<std::string_view, uint16_t>> table) {
        uint16_t bits = 0;
        while (NextIsWord()) {
            bool known = false;
            for (const auto& [word, bit] : table) {
                if (tokens_[next_].bytes == word) {
                    bits = static_cast<uint16_t>(bits | bit);
                    known = true;
                }
            }
            if (!known) {
                break;
            }
            ++next_;
        }
        return bits;
    }

    std::string ParseDialog() {
        std::string rectangle = ParseRectangle();
        uint16_t style = 0;
        std::string caption(1, '\0');
        std::string font(2, '\0');  // no point size, no face
        while (NextIsWord()) {
            const Token& word = tokens_[next_++];
            if (word.bytes == "CAPTION") {
                caption = LengthPrefixed(Expect(TokenKind::text, "a quoted caption"));
            } else if (word.bytes == "STYLE") {
                style = ParseWords({{"CHILD", 1}, {"MODALFRAME", 2}, {"HIDDEN", 4}});
            } else if (word.bytes == "FONT") {
                const Token& points = Expect(TokenKind::number, "the font's point size");
                if (points.number < 1 || points.number > 255) {
                    Fail(points.where, "a point size must be 1 to 255");
                }
                Accept(TokenKind::comma);
                font = std::string(1, static_cast<char>(points.number)) +
                       LengthPrefixed(Expect(TokenKind::text, "a quoted font name"));
            } else {
                Fail(word.where, "unknown dialog statement " + word.bytes);
            }
        }
        Expect(TokenKind::openBrace, "'{' before the controls");
        std::string controls;
        size_t count = 0;
        while (!Accept(TokenKind::closeBrace)) {
            if (AtEnd()) {
                Fail(Here(), "the dialog's controls are not closed");
            }
            controls += ParseControl();
            ++count;
        }
        std::string data = rectangle;
        AppendInt16(data, style);
        data += caption + font;
        AppendInt16(data, static_cast<long long>(count));
        return data + controls;
    }

    std::string ParseControl() {
        struct Kind {
            std::string_view word;
            uint8_t number;
            bool hasText;
        };
        static constexpr Kind kinds[] = {
            {"LTEXT", 1, true},           {"PUSHBUTTON", 2, true},   {"DEFPUSHBUTTON", 3, true},
            {"EDITTEXT", 4, false},       {"COMBOBOX", 5, false},    {"LISTBOX", 6, false},
            {"AUTORADIOBUTTON", 7, true}, {"AUTOCHECKBOX", 8, true}, {"ICON", 9, false},
            {"FRAME", 10, false},
        };
        const Token& word = Expect(TokenKind::word, "a control (LTEXT, PUSHBUTTON, ...)");
        const Kind* kind = nullptr;
        for (const Kind& k : kinds) {
            if (word.bytes == k.word) {
                kind = &k;
            }
        }
        if (kind == nullptr) {
            Fail(word.where, "unknown control " + word.bytes);
        }
        std::string text(1, '\0');
        uint16_t icon = 0;
        if (kind->hasText) {
            text = LengthPrefixed(Expect(TokenKind::text, "the control's quoted text"));
            Expect(TokenKind::comma, "',' after the text");
        } else if (kind->number == 9) {
            icon = ExpectId();
            Expect(TokenKind::comma, "',' after the icon's id");
        }
        uint16_t id = ExpectId();
        Expect(TokenKind::comma, "',' after the control's id");
        std::string rectangle = ParseRectangle();
        uint16_t flags = 0;
        if (Accept(TokenKind::comma)) {
            flags = ParseWords({{"HIDDEN", 1},
                                {"DISABLED", 2},
                                {"BORDER", 4},
                                {"VSCROLL", 8},
                                {"AUTOHSCROLL", 16},
                                {"READONLY", 32},
                                {"MULTILINE", 64},
                                {"TABSTOP", 128},
                                {"GROUP", 256},
                                {"OWNERDRAWFIXED", 512},
                                {"HASSTRINGS", 1024},
                                {"NOTIFY", 2048}});
            if (flags == 0) {
                Fail(Here(), "a control flag expected after ','");
            }
        }
        std::string data;
        AppendInt16(data, id);
        data += static_cast<char>(kind->number);
        AppendInt16(data, flags);
        data += rectangle;
        AppendInt16(data, icon);
        return data + text;
    }

    void ParseStringTable() {
        Expect(TokenKind::openBrace, "'{' after STRINGTABLE");
        while (!Accept(TokenKind::closeBrace)) {
            if (AtEnd()) {
                Fail(Here(), "the STRINGTABLE is not closed");
            }
            Location where = Here();
            uint16_t id = ExpectId();
            Accept(TokenKind::comma);
            const Token& text = Expect(TokenKind::text, "a quoted text");
            if (text.bytes.size() > kMaxStringTableText) {
                Fail(text.where, "string " + std::to_string(id) + " is longer than " +
                                     std::to_string(kMaxStringTableText) + " bytes");
            }
            if (!out_.strings.emplace(id, text.bytes).second) {
                Fail(where, "string " + std::to_string(id) + " is defined twice");
            }
        }
    }

    // One length byte and the bytes.
    static std::string LengthPrefixed(const Token& text) {
        if (text.bytes.size() > kMaxLengthByte) {
            Fail(text.where, "a text of " + std::to_string(text.bytes.size()) +
                                 " bytes does not fit its length byte (255 at most)");
        }
        std::string data(1, static_cast<char>(text.bytes.size()));
        return data + text.bytes;
    }

    std::string ParseStringList() {
        Expect(TokenKind::openBrace, "'{' before the list");
        std::string items;
        size_t count = 0;
        if (!Accept(TokenKind::closeBrace)) {
            do {
                items += LengthPrefixed(Expect(TokenKind::text, "a quoted text"));
                ++count;
            } while (Accept(TokenKind::comma));
            Expect(TokenKind::closeBrace, "',' or '}'");
        }
        if (count > kMaxListCount) {
            Fail(Here(), "a list holds more than 65535 strings");
        }
        std::string data;
        data += static_cast<char>(count & 0xFF);
        data += static_cast<char>(count >> 8);
        return data + items;
    }

    std::string ParseText() { return LengthPrefixed(Expect(TokenKind::text, "a quoted text")); }

    std::string ParseLayout() {
        Expect(TokenKind::openBrace, "'{' before the four values");
        std::string data;
        for (int i = 0; i < 4; ++i) {
            if (i > 0) {
                Expect(TokenKind::comma, "',' between the four values");
            }
            AppendInt16(data, ExpectInt16("a layout value"));
        }
        Expect(TokenKind::closeBrace, "'}' after the four values");
        return data;
    }

    std::vector<Token> tokens_;
    std::string file_;
    Resources& out_;
    size_t next_ = 0;
};

// ---------------------------------------------------------------------------
// Output

// The bytes as the inside of a C++ string literal: printable ASCII as it is,
// everything else as three-digit octal escapes (which never run into a
// following digit the way hex escapes would).
std::string LiteralBody(std::string_view bytes) {
    std::string body;
    char escape[8];
    for (unsigned char c : bytes) {
        if (c == '"' || c == '\\') {
            body += '\\';
            body += static_cast<char>(c);
        } else if (c >= 0x20 && c < 0x7F) {
            body += static_cast<char>(c);
        } else {
            std::snprintf(escape, sizeof escape, "\\%03o", c);
            body += escape;
        }
    }
    return body;
}

std::string ByteList(std::string_view bytes) {
    std::string list;
    char item[8];
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (i % 12 == 0) {
            list += "\n    ";
        }
        std::snprintf(item, sizeof item, "0x%02X,", static_cast<unsigned char>(bytes[i]));
        list += item;
        if (i % 12 != 11 && i + 1 < bytes.size()) {
            list += ' ';
        }
    }
    return list;
}

std::string DataName(uint16_t type, uint16_t id) {
    return "kData" + std::to_string(type) + "_" + std::to_string(id);
}

void WriteCustomResources(const Resources& in, std::ostringstream& out) {
    for (const auto& [key, data] : in.customData) {
        out << "const uint8_t " << DataName(key.first, key.second) << "[] = {" << ByteList(data)
            << "\n};\n";
    }
    out << "\nconst platform::CustomResource kCustomResources[] = {\n";
    for (const auto& [key, data] : in.customData) {
        out << "    {" << key.first << ", " << key.second << ", " << DataName(key.first, key.second)
            << ", " << data.size() << "},\n";
    }
    out << "};\n\n";
}

void WriteStrings(const Resources& in, std::ostringstream& out) {
    out << "const platform::StringResource kStrings[] = {\n";
    for (const auto& [id, text] : in.strings) {
        out << "    {" << id << ", \"" << LiteralBody(text) << "\", " << text.size() << "},\n";
    }
    out << "};\n\n";
}

std::string Generate(const Resources& in) {
    std::ostringstream out;
    out << "// Generated by rc_compile from";
    for (const std::string& script : in.scripts) {
        out << ' ' << script;
    }
    out << ". Do not edit.\n\n"
        << "#include \"resources/program_resources.h\"\n\n"
        << "#include <cstdint>\n#include <span>\n\n"
        << "namespace resources {\nnamespace {\n\n";
    if (!in.customData.empty()) {
        WriteCustomResources(in, out);
    }
    if (!in.strings.empty()) {
        WriteStrings(in, out);
    }
    out << "const platform::ResourceBundle kBundle{\n"
        << (in.customData.empty() ? "    {},\n" : "    kCustomResources,\n")
        << (in.strings.empty() ? "    {},\n" : "    kStrings,\n") << "};\n\n"
        << "}  // namespace\n\n"
        << "const platform::ResourceBundle& ProgramResources() { return kBundle; }\n\n"
        << "}  // namespace resources\n";
    return out.str();
}

void WriteOutput(const std::string& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
    out.close();
    if (!out) {
        std::remove(path.c_str());
        FailWithoutLocation("cannot write " + path);
    }
}

std::string BaseName(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        FailWithoutLocation("usage: rc_compile OUTPUT.cpp SCRIPT.rc...");
    }
    Resources resources;
    for (int i = 2; i < argc; ++i) {
        std::string script = argv[i];
        Parser(TokenizeFile(script), script, resources).ParseAll();
        resources.scripts.push_back(BaseName(script));
    }
    WriteOutput(argv[1], Generate(resources));
    return 0;
}
