#include "mailbox/target_names.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "core/char_tables.h"
#include "core/resources.h"
#include "platform/code_page.h"

namespace mailbox {
namespace {

constexpr size_t kNoMailbox = static_cast<size_t>(-1);

std::string HostName(std::string_view name) {
    return platform::TextAsUtf8(name, platform::CodePage::windows1252);
}

std::string Folded(std::string_view name) {
    std::string folded(name);
    for (char& c : folded)
        c = core::CharTables::UpperCase(c);
    return folded;
}

// The suite's own names beside a mailbox: its summary and, for a folder, its
// directory.
bool BelongsToTheSuite(std::string_view name) {
    const std::string folded = Folded(name);
    return folded.ends_with(".SNM") || folded.ends_with(".SBD");
}

// C:\EUDORA\A.B.MBX -> A.B, as the host spells it.
std::string FileBaseOf(std::string_view path) {
    const std::string_view file = path.substr(path.rfind('\\') + 1);  // npos + 1 is 0
    const size_t dot = file.rfind('.');
    return HostName(dot == std::string_view::npos || dot == 0 ? file : file.substr(0, dot));
}

// One entry of a target folder: a mailbox, or a folder of mailboxes.
struct Child {
    std::string ownName;   // as the host spells it
    std::string fileBase;  // what it is named when its own name is taken
    std::string
        folderPrefix;  // a folder's name prefix in Eudora's tree (WORK\); empty for a mailbox
    size_t mailbox = kNoMailbox;  // a mailbox's entry
};

// The children of one target folder, in order, with their names there.
std::vector<std::string> NamesOf(const std::vector<Child>& children) {
    std::unordered_map<std::string, size_t> counts;
    for (const Child& child : children)
        ++counts[Folded(child.ownName)];
    const auto keepsItsName = [&counts](const Child& child) {
        return counts[Folded(child.ownName)] == 1 && !BelongsToTheSuite(child.ownName);
    };
    std::unordered_set<std::string> taken;
    for (const Child& child : children) {
        if (keepsItsName(child))
            taken.insert(Folded(child.ownName));
    }
    // The number to try next for each base: a name shared by many is
    // numbered in one pass.
    std::unordered_map<std::string, size_t> nextSuffix;
    std::vector<std::string> names;
    names.reserve(children.size());
    for (const Child& child : children) {
        if (keepsItsName(child)) {
            names.push_back(child.ownName);
            continue;
        }
        const std::string& base = BelongsToTheSuite(child.ownName) || child.fileBase.empty()
                                      ? child.ownName
                                      : child.fileBase;
        size_t& suffix = nextSuffix.try_emplace(Folded(base), 2).first->second;
        std::string name = base;
        while (BelongsToTheSuite(name) || !taken.insert(Folded(name)).second)
            name = base + " (" + std::to_string(suffix++) + ")";
        names.push_back(std::move(name));
    }
    return names;
}

std::vector<std::string_view> StepsOf(std::string_view name) {
    std::vector<std::string_view> steps;
    size_t start = 0;
    for (size_t slash = name.find('\\'); slash != std::string_view::npos;
         slash = name.find('\\', start)) {
        steps.push_back(name.substr(start, slash - start));
        start = slash + 1;
    }
    steps.push_back(name.substr(start));
    return steps;
}

std::string PrefixOf(const std::vector<std::string_view>& steps, size_t level) {
    std::string prefix;
    for (size_t i = 0; i < level; ++i) {
        prefix += steps[i];
        prefix += '\\';
    }
    return prefix;
}

}  // namespace

// Level by level, so that each folder's children are named once its own name
// (and with it their target folder) is known.
std::vector<std::string> TargetPathsOf(std::string_view folderRoot,
                                       const core::StringPairList& mailboxes) {
    const size_t count = mailboxes.Count();
    std::vector<std::string> targets(count);
    std::vector<std::vector<std::string_view>> steps(count);
    size_t depth = 0;
    for (size_t i = 0; i < count; ++i) {
        if (mailboxes.ValueAt(i).empty())
            continue;
        steps[i] = StepsOf(mailboxes.NameAt(i));
        depth = std::max(depth, steps[i].size());
    }
    const std::string& sbd = core::Texts().sbdExtension;
    // The target folder of each folder prefix of Eudora's tree; "" is the root.
    std::unordered_map<std::string, std::string> folders{{"", std::string(folderRoot)}};
    for (size_t level = 0; level < depth; ++level) {
        std::vector<std::string> parents;  // in the order first met
        std::unordered_map<std::string, std::vector<Child>> children;
        std::unordered_set<std::string> foldersMet;
        for (size_t i = 0; i < count; ++i) {
            if (steps[i].size() <= level)
                continue;
            const std::string& parent = folders.at(PrefixOf(steps[i], level));
            Child child;
            child.ownName = HostName(steps[i][level]);
            if (level + 1 == steps[i].size()) {
                child.fileBase = FileBaseOf(mailboxes.ValueAt(i));
                child.mailbox = i;
            } else {
                child.folderPrefix = PrefixOf(steps[i], level + 1);
                if (!foldersMet.insert(child.folderPrefix).second)
                    continue;
            }
            auto [group, added] = children.try_emplace(parent);
            if (added)
                parents.push_back(parent);
            group->second.push_back(std::move(child));
        }
        for (const std::string& parent : parents) {
            const std::vector<Child>& group = children.at(parent);
            const std::vector<std::string> names = NamesOf(group);
            for (size_t c = 0; c < group.size(); ++c) {
                if (group[c].mailbox != kNoMailbox)
                    targets[group[c].mailbox] = parent + names[c];
                else
                    folders[group[c].folderPrefix] = parent + names[c] + sbd + "\\";
            }
        }
    }
    return targets;
}

}  // namespace mailbox
