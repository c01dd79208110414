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
    // False when i is out of range.
    bool Get(size_t i, std::string& name, std::string& value) const;
    void Set(size_t i, std::string_view name, std::string_view value);
    void SetValue(size_t i, std::string_view value);
    void RemoveAt(size_t i);
    // The value of the first entry whose name equals name byte for byte.
    bool FindByName(std::string_view name, std::string& value) const;

    const std::string& NameAt(size_t i) const { return names_[i]; }
    const std::string& ValueAt(size_t i) const { return values_[i]; }

  private:
    std::vector<std::string> names_;
    std::vector<std::string> values_;
};

}  // namespace core
