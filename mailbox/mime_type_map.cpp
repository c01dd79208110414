/*
 * Fills a map from file extension to content type out of one section of an INI-style settings
 * file, and answers lookups from it. LoadMimeMappings clears the map and drives a MappingsReader,
 * which gets the file line by line, waits for the section's heading, hands mapping lines to
 * AddMapping and sets done at the next heading. An accepted line ends in Map, so lookups find
 * something only after a load.
 */
#include "mailbox/mime_type_map.h"

#include "core/char_tables.h"
#include "core/resources.h"
#include "core/text_file_reader.h"

namespace mailbox {
namespace {

constexpr uint32_t kReaderBufferSize = 4096;
// A longer type can be stored, but LookupMimeType then answers as if the extension were unknown.
constexpr size_t kLongestType = 255;

using core::CharTables;

std::string_view SkipWhiteSpace(std::string_view text) {
    size_t start = 0;
    while (start < text.size() && CharTables::IsWhiteSpace(text[start]))
        ++start;
    return text.substr(start);
}

std::string_view TrimTrailingWhiteSpace(std::string_view text) {
    size_t end = text.size();
    while (end > 0 && CharTables::IsWhiteSpace(text[end - 1]))
        --end;
    return text.substr(0, end);
}

// "[", optional white space, the section name, optional white space, "]".
bool IsSectionStart(std::string_view line, std::string_view section) {
    size_t bracket = line.find('[');
    if (bracket == std::string_view::npos)
        return false;
    std::string_view rest = SkipWhiteSpace(line.substr(bracket + 1));
    if (!CharTables::StartsWithIgnoringCase(rest, section))
        return false;
    rest = SkipWhiteSpace(rest.substr(section.size()));
    return !rest.empty() && rest.front() == ']';
}

// "in", optional white space, "=": a mapping for incoming files only.
bool IsIncomingOnly(std::string_view text) {
    // The "=" has to follow, so a key that merely begins with these letters, such as "info=", is
    // not taken for one.
    if (text.size() <= 2 || !CharTables::StartsWithIgnoringCase(text, "in"))
        return false;
    std::string_view rest = SkipWhiteSpace(text.substr(2));
    return !rest.empty() && rest.front() == '=';
}

// The text before the next comma, and the rest after it; false without one.
bool SplitAtComma(std::string_view text, std::string_view& field, std::string_view& rest) {
    size_t comma = text.find(',');
    if (comma == std::string_view::npos)
        return false;
    field = text.substr(0, comma);
    rest = text.substr(comma + 1);
    return true;
}

// Reads the [Mappings] section line by line into the map and stops the
// reading at the first line of the next section.
class MappingsReader : public core::LineReader {
  public:
    explicit MappingsReader(MimeTypeMap& map) : map_(map) {}

    bool OnLine(const char* line, uint32_t length, bool& done) override {
        // Once the section has ended, a line that still arrives is ignored, so a later section can
        // add nothing.
        if (ended_)
            return true;
        std::string_view text(line, length);
        if (!inSection_) {
            inSection_ = IsSectionStart(text, core::Texts().mappingsSection);
            return true;
        }
        text = SkipWhiteSpace(text);
        if (IsIncomingOnly(text))
            return true;
        if (StartsNextSection(text)) {
            ended_ = true;
            done = true;
            return true;
        }
        AddMapping(text);
        return true;
    }

  private:
    // A "[" before the first "=" (or anywhere, without one).
    static bool StartsNextSection(std::string_view text) {
        // Without "=" find gives npos, the largest size_t, so a bracket anywhere in the line
        // counts. In "both=a[b" the bracket comes after the "=" and the line stays a mapping.
        size_t bracket = text.find('[');
        return bracket != std::string_view::npos && bracket < text.find('=');
    }

    // key=ext,creator,type,major,minor (the key is not looked at):
    // maps ext to major/minor. A line missing a field is passed over.
    void AddMapping(std::string_view text) {
        size_t equals = text.find('=');
        if (equals == std::string_view::npos)
            return;
        std::string_view rest = SkipWhiteSpace(text.substr(equals + 1));
        std::string_view extension, skipped, major;
        // rest is both input and output here, which works because SplitAtComma takes its text by
        // value.
        if (!SplitAtComma(rest, extension, rest))
            return;
        if (!SplitAtComma(rest, skipped, rest) || !SplitAtComma(rest, skipped, rest))
            return;
        if (!SplitAtComma(SkipWhiteSpace(rest), major, rest))
            return;
        extension = TrimTrailingWhiteSpace(extension);
        // The minor type is all that is left, further commas included:
        // both=xyz,AAAA,BBBB,application,x-xyz leaves "x-xyz" here and is stored as
        // "application/x-xyz".
        std::string_view minor = TrimTrailingWhiteSpace(SkipWhiteSpace(rest));
        if (extension.empty() || major.empty() || minor.empty())
            return;
        std::string type(major);
        type += '/';
        type += minor;
        map_.Map(extension, type);
    }

    MimeTypeMap& map_;
    bool inSection_ = false;
    bool ended_ = false;
};

}  // namespace

void MimeTypeMap::LoadMimeMappings(std::string_view eudoraIniPath) {
    Clear();
    MappingsReader reader(*this);
    if (!reader.Open(eudoraIniPath, kReaderBufferSize))
        return;
    bool done = false;
    // A failed read ends the loop as well, and the mappings read up to then stay in the map.
    while (!done && reader.ReadStep(done)) {
    }
    reader.Close();
}

bool MimeTypeMap::LookupMimeType(std::string_view extension, std::string& type) const {
    if (extension.empty())
        return false;
    auto found = types_.find(std::string(extension));
    if (found == types_.end() || found->second.size() > kLongestType)
        return false;
    type = found->second;
    return true;
}

void MimeTypeMap::Map(std::string_view extension, std::string_view type) {
    // A later line for the same extension replaces the earlier type.
    types_.insert_or_assign(std::string(extension), std::string(type));
}

}  // namespace mailbox
