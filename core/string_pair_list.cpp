/*
 * Keeps each pair as two strings at the same index of two parallel vectors, so whatever adds or
 * removes an entry must do it in both; Count reads names_ alone and bounds the access to values_
 * too.
 */
#include "core/string_pair_list.h"

namespace core {

void StringPairList::Clear() {
    names_.clear();
    values_.clear();
}

// A name already present gets a second entry, which FindByName does not reach while the earlier
// one stands.
void StringPairList::Add(std::string_view name, std::string_view value) {
    names_.emplace_back(name);
    values_.emplace_back(value);
}

bool StringPairList::Get(size_t i, std::string& name, std::string& value) const {
    if (i >= Count())
        return false;
    name = names_[i];
    value = values_[i];
    return true;
}

// Set, SetValue and RemoveAt leave the list alone for an index out of range.
void StringPairList::Set(size_t i, std::string_view name, std::string_view value) {
    if (i >= Count())
        return;
    names_[i] = name;
    values_[i] = value;
}

void StringPairList::SetValue(size_t i, std::string_view value) {
    if (i >= Count())
        return;
    values_[i] = value;
}

void StringPairList::RemoveAt(size_t i) {
    if (i >= Count())
        return;
    // Later entries move down one: after RemoveAt(1) on A, B, C, index 1 is C.
    names_.erase(names_.begin() + static_cast<std::ptrdiff_t>(i));
    values_.erase(values_.begin() + static_cast<std::ptrdiff_t>(i));
}

bool StringPairList::FindByName(std::string_view name, std::string& value) const {
    for (size_t i = 0; i < Count(); ++i) {
        if (names_[i] == name) {
            value = values_[i];
            return true;
        }
    }
    // value keeps what the caller had in it.
    return false;
}

}  // namespace core
