#include "core/control_file_reader.h"

#include <utility>

#include "core/char_tables.h"
#include "core/collision.h"
#include "core/file_utils.h"
#include "core/messages.h"
#include "core/text_ids.h"
#include "platform/dos_path.h"

namespace core {
namespace {

constexpr uint32_t kControlFileBufferSize = 1024;
constexpr size_t kKeyLength = 4;
constexpr size_t kFirstCommandLineKey = 3;  // just after "-c "
constexpr size_t kFirstKeyLineKey = 1;      // just after the line's dash

struct KeyName {
    std::string_view letters;
    ControlKey key;
};

// Compared in this order, ignoring case.
constexpr KeyName kKeyTable[] = {
    {"user", ControlKey::user},       {"eSrc", ControlKey::eSrc}, {"incl", ControlKey::incl},
    {"excl", ControlKey::excl},       {"fldr", ControlKey::fldr}, {"mcol", ControlKey::mcol},
    {"aDst", ControlKey::aDst},       {"aCol", ControlKey::aCol}, {"bDst", ControlKey::bDst},
    {"bCol", ControlKey::bCol},       {"iset", ControlKey::iset}, {"file", ControlKey::file},
    {"auto", ControlKey::autoImport}, {"nSrc", ControlKey::nSrc},
};

constexpr std::string_view kReplaceWord = "replace";
constexpr std::string_view kAppendWord = "append";
constexpr std::string_view kSkipWord = "skip";

bool IsBlankOrTab(char c) {
    return c == ' ' || c == '\t';
}

bool IsQuote(char c) {
    return c == '"' || c == '\'';
}

bool EndsPlainWord(char c, bool listMode) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || (listMode && c == ',');
}

void SkipBlanksAndTabs(std::string_view text, size_t& pos) {
    while (pos < text.size() && IsBlankOrTab(text[pos])) {
        ++pos;
    }
}

bool IsKeyLine(std::string_view line) {
    return !line.empty() && line.front() == '-';
}

bool StartsKey(std::string_view text, size_t i) {
    return text[i] == '-' && (i == 0 || text[i - 1] == ' ');
}

// Sets answer from a collision word; a word the key does not know leaves it.
void ApplyCollisionWord(std::string_view word, bool appendAllowed, CollisionAnswer& answer) {
    if (CharTables::EqualsIgnoringCase(word, kReplaceWord)) {
        answer = CollisionAnswer::replace;
    } else if (CharTables::EqualsIgnoringCase(word, kSkipWord)) {
        answer = CollisionAnswer::skip;
    } else if (appendAllowed && CharTables::EqualsIgnoringCase(word, kAppendWord)) {
        answer = CollisionAnswer::append;
    }
}

}  // namespace

namespace control_syntax {

size_t FindNextKey(std::string_view text, size_t pos) {
    for (size_t i = pos; i + 1 < text.size(); ++i) {
        if (StartsKey(text, i)) {
            return i + 1;
        }
    }
    return std::string_view::npos;
}

ControlKey RecogniseKey(std::string_view text, size_t& pos) {
    if (pos > text.size() || text.size() - pos < kKeyLength) {
        return ControlKey::none;
    }
    const std::string_view letters = text.substr(pos, kKeyLength);
    for (const KeyName& entry : kKeyTable) {
        if (CharTables::EqualsIgnoringCase(letters, entry.letters)) {
            pos += kKeyLength;
            return entry.key;
        }
    }
    return ControlKey::none;
}

// A dash ends a key's value before it starts (the value is empty and the
// dash begins the next key). Inside a list a dash is an ordinary first
// character of an item, so that splitting always moves on.
bool ReadWord(std::string_view text, size_t& pos, bool listMode, std::string& word) {
    word.clear();
    SkipBlanksAndTabs(text, pos);
    if (pos >= text.size()) {
        return false;
    }
    const char first = text[pos];
    if (first == '-' && !listMode) {
        return true;
    }
    if (IsQuote(first)) {
        // The closing quote stays unconsumed; without one the word runs to the end.
        const size_t start = pos + 1;
        const size_t close = text.find(first, start);
        pos = close == std::string_view::npos ? text.size() : close;
        word.assign(text.substr(start, pos - start));
        return true;
    }
    const size_t start = pos;
    while (pos < text.size() && !EndsPlainWord(text[pos], listMode)) {
        ++pos;
    }
    word.assign(text.substr(start, pos - start));
    return true;
}

bool ReadList(std::string_view text, size_t& pos, std::vector<std::string>& items) {
    std::string value;
    if (!ReadWord(text, pos, false, value)) {
        return false;
    }
    size_t i = 0;
    std::string item;
    // Every non-empty item consumes at least one byte, so this ends.
    for (;;) {
        SkipBlanksAndTabs(value, i);
        if (i < value.size() && value[i] == ',') {
            ++i;
        }
        if (!ReadWord(value, i, true, item) || item.empty()) {
            break;
        }
        items.push_back(item);
    }
    return true;
}

}  // namespace control_syntax

bool IsControlCommandLine(std::string_view commandLine) {
    return commandLine.size() >= 3 && commandLine[0] == '-' &&
           CharTables::EqualIgnoringCase(commandLine[1], 'c') && commandLine[2] == ' ';
}

ControlFileReader::ControlFileReader(std::string_view commandLine, ImportJob& job)
    : commandLine_(commandLine), job_(job) {
    ProgramAnswers& answers = Answers();
    answers.mailboxCollision = CollisionAnswer::replace;
    answers.attachmentCollision = CollisionAnswer::replace;
    answers.addressBookCollision = CollisionAnswer::replace;
    answers.unattendedMode = true;
}

bool ControlFileReader::ParseCommandLine() {
    const std::string_view text = commandLine_;
    return ParseKeys(text, control_syntax::FindNextKey(text, kFirstCommandLineKey), false);
}

// A control file that exists but cannot be read is reported; the run then
// goes on with the values parsed so far, as after a stopped file.
void ControlFileReader::ReadControlFile() {
    if (controlFilePath.empty() || !FileExists(controlFilePath)) {
        return;
    }
    lastKey = ControlKey::none;
    lineRejected_ = false;
    if (!Open(controlFilePath, kControlFileBufferSize)) {
        ShowMessageId(TextId::kNoMemory);
        return;
    }
    bool done = false;
    bool readFailed = false;
    while (!done && !readFailed) {
        readFailed = !ReadStep(done);
    }
    Close();
    if (readFailed && !lineRejected_) {
        ShowMessage(TextId::kUnableToOpenFile, controlFilePath);
    }
}

bool ControlFileReader::OnLine(const char* line, uint32_t length, bool& /*done*/) {
    const std::string_view text(line, length);
    const bool accepted =
        IsKeyLine(text) ? ParseKeys(text, kFirstKeyLineKey, true) : ReadContinuation(text);
    if (!accepted) {
        lineRejected_ = true;
    }
    return accepted;
}

// pos is where the first key's letters start, npos for no key.
bool ControlFileReader::ParseKeys(std::string_view text, size_t pos, bool trackLastKey) {
    while (pos != std::string_view::npos) {
        const ControlKey key = control_syntax::RecogniseKey(text, pos);
        if (!ApplyKey(key, text, pos)) {
            return false;
        }
        if (trackLastKey) {
            lastKey = key;
        }
        pos = control_syntax::FindNextKey(text, pos);
    }
    return true;
}

bool ControlFileReader::ReadContinuation(std::string_view line) {
    std::vector<std::string>* list = nullptr;
    if (lastKey == ControlKey::incl) {
        list = &includeList;
    }
    if (lastKey == ControlKey::excl) {
        list = &excludeList;
    }
    if (list == nullptr) {
        return true;
    }
    size_t pos = 0;
    return control_syntax::ReadList(line, pos, *list);
}

bool ControlFileReader::ApplyKey(ControlKey key, std::string_view text, size_t& pos) {
    ProgramAnswers& answers = Answers();
    switch (key) {
        case ControlKey::none:
            return true;
        case ControlKey::user:
            return ReadValue(text, pos, userName);
        case ControlKey::eSrc:
            return ReadPath(text, pos, eudoraDir);
        case ControlKey::incl:
            return control_syntax::ReadList(text, pos, includeList);
        case ControlKey::excl:
            return control_syntax::ReadList(text, pos, excludeList);
        case ControlKey::fldr:
            return ReadValue(text, pos, folderName);
        case ControlKey::mcol:
            return ReadCollision(text, pos, true, answers.mailboxCollision);
        case ControlKey::aDst:
            return ReadPath(text, pos, attachmentDir);
        case ControlKey::aCol:
            return ReadCollision(text, pos, false, answers.attachmentCollision);
        case ControlKey::bDst:
            return ReadPath(text, pos, addressBookDir);
        case ControlKey::bCol:
            return ReadCollision(text, pos, false, answers.addressBookCollision);
        case ControlKey::iset:
            importSettings = true;
            return true;
        case ControlKey::file:
            return ReadPath(text, pos, controlFilePath);
        case ControlKey::autoImport:
            autoImport = true;
            return true;
        case ControlKey::nSrc:
            return ReadPath(text, pos, installDir);
    }
    return false;
}

// A key without its value leaves the earlier value in place.
bool ControlFileReader::ReadValue(std::string_view text, size_t& pos, std::string& value) {
    std::string word;
    if (!control_syntax::ReadWord(text, pos, false, word))
        return false;
    value = std::move(word);
    return true;
}

// A host path (/srv/eudora) becomes the DOS path of its drive.
bool ControlFileReader::ReadPath(std::string_view text, size_t& pos, std::string& value) {
    std::string word;
    if (!control_syntax::ReadWord(text, pos, false, word)) {
        return false;
    }
    value = platform::AcceptPath(word);
    return true;
}

bool ControlFileReader::ReadCollision(std::string_view text, size_t& pos, bool appendAllowed,
                                      CollisionAnswer& answer) {
    std::string word;
    if (!control_syntax::ReadWord(text, pos, false, word)) {
        return false;
    }
    ApplyCollisionWord(word, appendAllowed, answer);
    return true;
}

}  // namespace core
