// An ordered list of (name, value) pairs with lookup by exact name.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace core {

class StringPairList {
  public:
    void Clear();
    void Add(std::string_view name, std::string_view value);
    size_t Count() const { return names_.size(); }
    // The value of the first entry whose name equals name byte for byte.
    bool FindByName(std::string_view name, std::string& value) const;

    const std::string& NameAt(size_t i) const { return names_[i]; }
    const std::string& ValueAt(size_t i) const { return values_[i]; }

  private:
    std::vector<std::string> names_;
    std::vector<std::string> values_;
};

}  // namespace core
