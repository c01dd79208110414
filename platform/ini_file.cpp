// The private-profile reader in three pieces:
//
//   byte sources   where the bytes come from: memory, or a file through Files()
//   LineSplitter   cuts them into lines inside one fixed buffer
//   the query      classifies each line and copies what was asked for into
//                  the caller's buffer, with the service's truncation results
#include "platform/ini_file.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/drive_map.h"
#include "platform/file_system.h"

namespace platform {
namespace {

// ---------------------------------------------------------------------------
// The file's bytes

// The bytes of a file; a read error ends them where it happened. What ended
// them, when not the file's end, stays in failure.
class FileSource {
  public:
    explicit FileSource(FileHandle file) : handle(file) {}
    // Copies up to count bytes into destination; 0 at the end of the input.
    size_t Pull(char* destination, size_t count) {
        if (handle == kNoFile)
            return 0;
        size_t transferred = 0;
        const FsResult read = Files().Read(handle, destination, count, transferred);
        if (read == FsResult::ok)
            return transferred;
        if (read != FsResult::endOfFile)
            failure = read;
        return 0;
    }
    FsResult failure = FsResult::ok;

  private:
    FileHandle handle;
};

// ---------------------------------------------------------------------------
// Lines

bool IsLineEnd(char c) {
    return c == '\r' || c == '\n';
}

// Hands out the lines of a source as views into its own buffer, each valid
// until the next call. A line that does not fit the buffer is handed out cut
// at kIniLineLimit bytes, and the rest of it is skipped.
class LineSplitter {
  public:
    explicit LineSplitter(FileSource& input) : source(input) {}

    // The next line without its terminator; false at the end of the input.
    bool Next(std::string_view& line, bool& cut) {
        if (skipping && !SkipRestOfLine())
            return false;
        for (;;) {
            const char* first = buffer + start;
            const char* last = buffer + end;
            const char* terminator = std::find_if(first, last, IsLineEnd);
            if (terminator != last) {
                line = std::string_view(first, static_cast<size_t>(terminator - first));
                cut = false;
                start = static_cast<size_t>(terminator - buffer) + 1;
                return true;
            }
            if (exhausted)
                return TakeRest(line, cut);
            if (start == 0 && end == kIniLineLimit) {
                line = std::string_view(buffer, end);
                cut = true;
                start = end;
                skipping = true;
                return true;
            }
            Refill();
        }
    }

  private:
    bool TakeRest(std::string_view& line, bool& cut) {
        if (start == end)
            return false;
        line = std::string_view(buffer + start, end - start);
        cut = false;
        start = end;
        return true;
    }

    // Moves the unread bytes to the front and pulls more behind them.
    void Refill() {
        std::memmove(buffer, buffer + start, end - start);
        end -= start;
        start = 0;
        const size_t pulled = source.Pull(buffer + end, kIniLineLimit - end);
        if (pulled == 0)
            exhausted = true;
        end += pulled;
    }

    // Drops bytes up to the next line end; false when the input ends first.
    bool SkipRestOfLine() {
        for (;;) {
            const char* last = buffer + end;
            const char* first = buffer + start;
            const char* terminator = std::find_if(first, last, IsLineEnd);
            if (terminator != last) {
                start = static_cast<size_t>(terminator - buffer);
                skipping = false;
                return true;
            }
            start = end;
            if (exhausted)
                return false;
            Refill();
        }
    }

    FileSource& source;
    char buffer[kIniLineLimit];
    size_t start = 0;  // first unread byte
    size_t end = 0;    // end of the valid bytes
    bool exhausted = false;
    bool skipping = false;  // the rest of a cut line is still to be dropped
};

// ---------------------------------------------------------------------------
// Classifying a line

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\x1a';
}

std::string_view TrimLeft(std::string_view text) {
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    return text;
}

std::string_view TrimRight(std::string_view text) {
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

std::string_view Trim(std::string_view text) {
    return TrimRight(TrimLeft(text));
}

std::string_view WithoutEnclosingQuotes(std::string_view value) {
    const bool quoted = value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
                        value.back() == value.front();
    return quoted ? value.substr(1, value.size() - 2) : value;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    auto upper = [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [&](char x, char y) { return upper(x) == upper(y); });
}

enum class LineKind { other, section, key };

struct IniLine {
    LineKind kind = LineKind::other;
    std::string_view name;   // section or key name, trimmed
    std::string_view value;  // a key's value, trimmed and unquoted
    bool valueCut = false;   // the value went on beyond the line limit
};

IniLine ClassifyLine(std::string_view text, bool cut) {
    IniLine line;
    text = TrimLeft(text);
    if (text.empty() || text.front() == ';')
        return line;
    if (text.front() == '[') {
        const size_t close = text.find(']');
        if (close == std::string_view::npos)
            return line;
        line.kind = LineKind::section;
        line.name = Trim(text.substr(1, close - 1));
        return line;
    }
    const size_t equals = text.find('=');
    if (equals == std::string_view::npos)
        return line;
    line.name = TrimRight(text.substr(0, equals));
    if (line.name.empty())
        return line;
    line.kind = LineKind::key;
    line.valueCut = cut;
    const std::string_view value = TrimLeft(text.substr(equals + 1));
    line.value = cut ? value : WithoutEnclosingQuotes(TrimRight(value));
    return line;
}

// ---------------------------------------------------------------------------
// Copying results

// A text into buffer, cut to size - 1; returns the count, size - 1 when cut.
// A value cut at the line limit may be shorter than the buffer: the rest of
// the buffer is then filled with NULs, so that the count never covers bytes
// nobody wrote.
uint32_t CopyValue(std::string_view text, bool cut, char* buffer, uint32_t size) {
    const size_t room = size - 1;
    const size_t copied = std::min(text.size(), room);
    std::memcpy(buffer, text.data(), copied);
    if (cut || text.size() > room) {
        std::memset(buffer + copied, '\0', size - copied);
        return static_cast<uint32_t>(room);
    }
    buffer[copied] = '\0';
    return static_cast<uint32_t>(copied);
}

// Collects NUL-terminated names and a final NUL in the caller's buffer.
class NameList {
  public:
    NameList(char* destination, uint32_t capacity) : buffer(destination), size(capacity) {}

    // Appends a name; false once the list is full (cut), after which nothing
    // more is taken.
    bool Add(std::string_view name) {
        if (full)
            return false;
        if (size >= 2 && used + name.size() + 2 <= size) {
            std::memcpy(buffer + used, name.data(), name.size());
            used += name.size();
            buffer[used++] = '\0';
            return true;
        }
        Cut(name);
        return false;
    }

    // Terminates the list and returns the service's count.
    uint32_t Finish() {
        if (full)
            return size >= 2 ? size - 2 : 0;
        buffer[used] = '\0';
        // An empty list reads as an empty name followed by the end.
        if (used == 0 && size >= 2)
            buffer[1] = '\0';
        return static_cast<uint32_t>(used);
    }

  private:
    void Cut(std::string_view name) {
        full = true;
        if (size < 2) {
            buffer[0] = '\0';
            return;
        }
        // A list that filled the buffer exactly leaves no room for more.
        const size_t room = used < size - 2u ? size - 2u - used : 0;
        std::memcpy(buffer + used, name.data(), std::min(room, name.size()));
        buffer[size - 2] = '\0';
        buffer[size - 1] = '\0';
    }

    char* buffer;
    uint32_t size;
    size_t used = 0;
    bool full = false;
};

// ---------------------------------------------------------------------------
// The three queries

uint32_t ListSectionNames(LineSplitter& lines, char* buffer, uint32_t size) {
    NameList list(buffer, size);
    std::string_view text;
    bool cut = false;
    while (lines.Next(text, cut)) {
        const IniLine line = ClassifyLine(text, cut);
        if (line.kind == LineKind::section && !list.Add(line.name))
            break;
    }
    return list.Finish();
}

uint32_t ListKeyNames(LineSplitter& lines, std::string_view section, char* buffer, uint32_t size) {
    NameList list(buffer, size);
    bool inSection = false;
    std::string_view text;
    bool cut = false;
    while (lines.Next(text, cut)) {
        const IniLine line = ClassifyLine(text, cut);
        if (line.kind == LineKind::section)
            inSection = EqualsIgnoringCase(line.name, section);
        if (line.kind == LineKind::key && inSection && !list.Add(line.name))
            break;
    }
    return list.Finish();
}

uint32_t ReadValue(LineSplitter& lines, std::string_view section, std::string_view key,
                   const char* defaultValue, char* buffer, uint32_t size) {
    bool inSection = false;
    std::string_view text;
    bool cut = false;
    while (lines.Next(text, cut)) {
        const IniLine line = ClassifyLine(text, cut);
        if (line.kind == LineKind::section)
            inSection = EqualsIgnoringCase(line.name, section);
        const bool wanted =
            line.kind == LineKind::key && inSection && EqualsIgnoringCase(line.name, key);
        if (wanted)
            return CopyValue(line.value, line.valueCut, buffer, size);
    }
    return CopyValue(TrimRight(defaultValue != nullptr ? defaultValue : ""), false, buffer, size);
}

uint32_t Query(const char* section, const char* key, const char* defaultValue, char* buffer,
               uint32_t size, FileSource& source) {
    if (size == 0 || buffer == nullptr)
        return 0;
    LineSplitter lines(source);
    if (section == nullptr)
        return ListSectionNames(lines, buffer, size);
    if (key == nullptr)
        return ListKeyNames(lines, section, buffer, size);
    return ReadValue(lines, section, key, defaultValue, buffer, size);
}

bool HasDirectory(std::string_view fileName) {
    return fileName.find_first_of("\\/:") != std::string_view::npos;
}

}  // namespace

uint32_t GetPrivateProfileString(const char* section, const char* key, const char* defaultValue,
                                 char* buffer, uint32_t size, std::string_view fileName) {
    FsResult ignored = FsResult::ok;
    return GetPrivateProfileString(section, key, defaultValue, buffer, size, fileName, ignored);
}

uint32_t GetPrivateProfileString(const char* section, const char* key, const char* defaultValue,
                                 char* buffer, uint32_t size, std::string_view fileName,
                                 FsResult& read) {
    std::string path;
    if (!HasDirectory(fileName))
        path = CurrentDriveMap().windowsDirectory();
    path += fileName;
    FileHandle handle = kNoFile;
    read = Files().OpenRead(path, handle);
    if (read != FsResult::ok)
        handle = kNoFile;
    FileSource source(handle);
    const uint32_t result = Query(section, key, defaultValue, buffer, size, source);
    if (handle != kNoFile) {
        read = source.failure;
        (void)Files().Close(handle);
    }
    return result;
}

}  // namespace platform
