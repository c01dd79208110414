/*
 * Keeps the pairs in two parallel vectors, where one index names both halves, so whatever adds or
 * removes entries must change both alike.
 */
#include "core/string_pair_list.h"

namespace core {

void StringPairList::Clear() {
    names_.clear();
    values_.clear();
}

void StringPairList::Add(std::string_view name, std::string_view value) {
    names_.emplace_back(name);
    values_.emplace_back(value);
}

bool StringPairList::FindByName(std::string_view name, std::string& value) const {
    for (size_t i = 0; i < Count(); ++i) {
        if (names_[i] == name) {
            value = values_[i];
            return true;
        }
    }
    // On a miss, value keeps what the caller had in it.
    return false;
}

}  // namespace core
