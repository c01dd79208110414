/*
 * Turns a path into the lines a chooser shows, and a selected line back into a path. Fill adds the
 * drive, then each component one indent step deeper, selects the last of these, and only then
 * inserts the subdirectories below that line in sorted order. GetSelection finds an ancestor by
 * counting components in path_, not from the line texts, so path_ and lines_ must describe the
 * same directory.
 */
#include "wizard/directory_lines.h"

#include <algorithm>

#include "core/owned_listing.h"
#include "core/path_utils.h"
#include "platform/file_system.h"

namespace wizard {
namespace {

// Case-insensitive order of the listing; ASCII letters only, as the names
// on the host are UTF-8.
bool ComesAfter(std::string_view a, std::string_view b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const int ca = tolower(static_cast<unsigned char>(a[i]));
        const int cb = tolower(static_cast<unsigned char>(b[i]));
        if (ca != cb)
            return ca > cb;
    }
    // One name is the start of the other: the longer comes later, so mail stands before mail2.
    return a.size() > b.size();
}

// The components after the drive line, empty ones (doubled or trailing
// backslashes) passed over.
std::vector<std::string_view> ComponentsAfterDrive(std::string_view rest) {
    std::vector<std::string_view> parts;
    while (!rest.empty()) {
        const size_t slash = rest.find('\\');
        const std::string_view part = rest.substr(0, slash);
        if (!part.empty())
            parts.push_back(part);
        if (slash == std::string_view::npos)
            break;
        rest.remove_prefix(slash + 1);
    }
    return parts;
}

}  // namespace

// path_ changes only after a full success, so on failure it still names the directory to list
// again.
bool DirectoryLines::SetPath(std::string_view path) {
    if (Fill(path)) {
        path_ = std::string(path);
        return true;
    }
    const std::string previous = path_;
    Fill(previous);
    return false;
}

bool DirectoryLines::Fill(std::string_view path) {
    lines_.clear();
    selected_ = -1;
    const size_t colon = path.find(':');
    if (colon == std::string_view::npos)
        return false;
    // The drive line takes the colon and one character after it; the limit covers a path that ends
    // at the colon, such as c:.
    const size_t driveEnd = std::min(path.size(), colon + 2);
    lines_.push_back({std::string(path.substr(0, driveEnd)), kDriveIndent});
    int16_t indent = kDriveIndent;
    for (std::string_view part : ComponentsAfterDrive(path.substr(driveEnd))) {
        indent = static_cast<int16_t>(indent + kIndentStep);
        lines_.push_back({std::string(part), indent});
    }
    selected_ = static_cast<int>(lines_.size()) - 1;
    // For c:\mail the lines so far have 4 and 14, so its subdirectories get -24: one step deeper,
    // and negative to mark the kind.
    const auto subdirectoryValue = static_cast<int16_t>(-(indent + kIndentStep));
    return AddSubdirectories(path, subdirectoryValue);
}

// A listing that cannot be opened or read fails the fill; an empty
// directory does not.
bool DirectoryLines::AddSubdirectories(std::string_view path, int16_t value) {
    core::OwnedListing listing;
    if (core::OpenListing(path, "*.*", platform::kAttrDirectory, listing) != platform::FsResult::ok)
        return false;
    platform::DirEntry entry;
    while (true) {
        const platform::FsResult next = platform::Files().NextEntry(listing.get(), entry);
        if (next == platform::FsResult::noMoreEntries)
            return true;
        if (next != platform::FsResult::ok)
            return false;
        if ((entry.attributes & platform::kAttrDirectory) != 0 && entry.name != "." &&
            entry.name != "..")
            InsertSorted({entry.name, value});
    }
}

// The search starts below the selected line, so the ancestors keep their place. Names that compare
// equal stay in the order of the listing.
void DirectoryLines::InsertSorted(DirectoryLine line) {
    auto at = lines_.begin() + (selected_ + 1);
    while (at != lines_.end() && !ComesAfter(at->text, line.text))
        ++at;
    lines_.insert(at, std::move(line));
}

void DirectoryLines::Select(int index) {
    if (index >= -1 && index < static_cast<int>(lines_.size()))
        selected_ = index;
}

std::string DirectoryLines::GetCurrent() const {
    std::string current = path_;
    if (current.size() > 3 && current.ends_with('\\'))
        current.pop_back();
    return current;
}

std::string DirectoryLines::GetSelection() const {
    if (selected_ < 0)
        return path_;
    const DirectoryLine& line = lines_[selected_];
    if (line.IsSubdirectory()) {
        std::string result = path_;
        core::AppendPathComponent(result, line.text);
        return result;
    }
    // The drive line is component 0: cut the path after component k,
    // keeping that component's backslash.
    const size_t colon = path_.find(':');
    size_t end = std::min(path_.size(), colon + 2);
    for (int k = 0; k < selected_; ++k) {
        // Fill adds no line for an empty component, so doubled backslashes must not count as one
        // here either.
        while (end < path_.size() && path_[end] == '\\')
            ++end;
        const size_t slash = path_.find('\\', end);
        end = slash == std::string::npos ? path_.size() : slash + 1;
    }
    return path_.substr(0, end);
}

}  // namespace wizard
