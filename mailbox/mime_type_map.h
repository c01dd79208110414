// Content types for attachment extensions, from the [Mappings] section of
// Eudora's settings file (lines such as both=xyz,AAAA,BBBB,application,x-xyz
// map "xyz" to "application/x-xyz").
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>

namespace mailbox {

class MimeTypeMap {
  public:
    // Empties the map, then fills it from the file's [Mappings] section,
    // read as lines through a 4096-byte buffer; a missing file leaves it empty.
    void LoadMimeMappings(std::string_view eudoraIniPath);
    void Clear() { types_.clear(); }
    size_t size() const { return types_.size(); }
    // The type of an extension (compared exactly); false for an empty
    // extension, an unknown one, or a type of 256 characters or more.
    bool LookupMimeType(std::string_view extension, std::string& type) const;

    // Adds or replaces one mapping (used by the loader).
    void Map(std::string_view extension, std::string_view type);

  private:
    std::unordered_map<std::string, std::string> types_;
};

}  // namespace mailbox
