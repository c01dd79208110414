/*
 * Walks host directory trees and turns them into values a test can compare before and after a run:
 * sorted relative paths, or a map from path to content hash. TemporaryFilesBelow filters the
 * result of EntriesBelow by the last path component, so both report paths in the same form. The
 * walkers discard file-system errors, so a missing directory gives an empty result instead of an
 * exception. IsMessage matches shown text against the string table, and ShowedMessage applies it
 * to a list. ScopedEnvironment changes process-wide state and puts it back in its destructor.
 */
#include "tests/app/import_checks.h"

#include <stdlib.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/resources.h"

namespace fs = std::filesystem;

namespace testing_support {
namespace {

constexpr uint64_t kFnvOffset = 14695981039346656037ull;
constexpr uint64_t kFnvPrime = 1099511628211ull;
constexpr std::string_view kPrefsName = "prefs.js";
constexpr std::string_view kCopyExtension = ".mbz";
constexpr std::string_view kTargetCopyPrefix = ".primport-";
constexpr std::string_view kListPrefix = "primport-attachments-";

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool IsLetterOrDigit(char c) {
    c = Lower(c);
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// Streams the file through a fixed buffer.
uint64_t DigestFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::array<char, 65536> chunk;
    uint64_t hash = kFnvOffset;
    // The last read usually comes up short and sets the fail state, so gcount() keeps the loop
    // going for that rest. A file of 70000 bytes takes one pass of 65536 and one of 4464; the next
    // read gets 0 and ends the loop.
    while (in.read(chunk.data(), chunk.size()) || in.gcount() > 0) {
        for (std::streamsize i = 0; i < in.gcount(); ++i) {
            hash ^= static_cast<unsigned char>(chunk[static_cast<size_t>(i)]);
            hash *= kFnvPrime;
        }
    }
    return hash;
}

std::string RelativeOf(const fs::path& entry, const std::string& root) {
    return entry.lexically_relative(root).generic_string();
}

}  // namespace

TreeDigest DigestTree(const std::string& hostDirectory) {
    TreeDigest digest;
    std::error_code ignored;
    for (auto it = fs::recursive_directory_iterator(hostDirectory, ignored);
         it != fs::recursive_directory_iterator(); it.increment(ignored)) {
        if (it->is_regular_file(ignored))
            digest[RelativeOf(it->path(), hostDirectory)] = DigestFile(it->path());
    }
    return digest;
}

void CopyTree(const std::string& from, const std::string& to) {
    // Without an error_code these calls throw, so a failed copy cannot pass for a finished one.
    fs::create_directories(to);
    fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return Lower(x) == Lower(y); });
}

bool IsTemporaryFileName(std::string_view name) {
    if (name.starts_with(kTargetCopyPrefix) || name.starts_with(kListPrefix))
        return true;
    // The length is tested first because the subtraction in substr would wrap around for a name of
    // fewer than four characters.
    if (name.size() >= kCopyExtension.size() &&
        EqualsIgnoringCase(name.substr(name.size() - kCopyExtension.size()), kCopyExtension)) {
        return true;
    }
    // "prefs.js0" matches: nine characters, the first eight equal to the name and the last a
    // digit. "prefs.js" itself fails on its length, as does "prefs.js.bak".
    return name.size() == kPrefsName.size() + 1 &&
           EqualsIgnoringCase(name.substr(0, kPrefsName.size()), kPrefsName) &&
           IsLetterOrDigit(name.back());
}

std::vector<std::string> TemporaryFilesBelow(const std::string& hostDirectory) {
    std::vector<std::string> found;
    for (const std::string& entry : EntriesBelow(hostDirectory)) {
        if (IsTemporaryFileName(fs::path(entry).filename().string()))
            found.push_back(entry);
    }
    return found;
}

std::vector<std::string> EntriesBelow(const std::string& hostDirectory) {
    std::vector<std::string> entries;
    std::error_code ignored;
    for (auto it = fs::recursive_directory_iterator(hostDirectory, ignored);
         it != fs::recursive_directory_iterator(); it.increment(ignored)) {
        entries.push_back(RelativeOf(it->path(), hostDirectory));
    }
    std::sort(entries.begin(), entries.end());
    return entries;
}

void WriteHostFile(const std::string& hostPath, std::string_view bytes) {
    const fs::path path(hostPath);
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::optional<std::string> ReadHostFile(const std::string& hostPath) {
    std::ifstream in(hostPath, std::ios::binary);
    if (!in)
        return std::nullopt;
    // An empty file yields an empty string, not nullopt, so callers can tell it from a missing
    // one.
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

bool IsMessage(std::string_view text, uint16_t id) {
    const std::string form = core::LoadText(id);
    const size_t hole = form.find("%1");
    if (hole == std::string::npos)
        return text == form;
    const std::string_view head(form.data(), hole);
    const std::string_view tail(form.data() + hole + 2, form.size() - hole - 2);
    // The length test stops head and tail from matching the same characters: for the form "a%1a"
    // the text "a" starts and ends correctly but is too short.
    return text.size() >= head.size() + tail.size() && text.starts_with(head) &&
           text.ends_with(tail);
}

bool ShowedMessage(const std::vector<std::string>& texts, uint16_t id) {
    return std::any_of(texts.begin(), texts.end(),
                       [id](const std::string& text) { return IsMessage(text, id); });
}

// The name pointer is kept, not copied, so the string must outlive the object; a literal does.
ScopedEnvironment::ScopedEnvironment(const char* name, const std::string& value) : name_(name) {
    if (const char* old = getenv(name))
        previous_ = old;
    setenv(name, value.c_str(), 1);
}

ScopedEnvironment::~ScopedEnvironment() {
    // An unset variable and one set to an empty string are different states: the first leaves
    // previous_ without a value and is unset again here.
    if (previous_) {
        setenv(name_, previous_->c_str(), 1);
    } else {
        unsetenv(name_);
    }
}

}  // namespace testing_support
