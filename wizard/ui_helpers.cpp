#include "wizard/ui_helpers.h"

namespace wizard {

void RemoveTrailingBackslash(std::string& path) {
    if (!path.empty() && path.back() == '\\') {
        path.pop_back();
    }
}

}  // namespace wizard
