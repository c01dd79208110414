// What to do when a target already exists: the standing answers of a run,
// and the two questions the engines ask of a prompter.
#pragma once

#include <string_view>

namespace core {

enum class CollisionAnswer { replace = 0, append = 1, skip = 2, cancel = 3, ask = 4 };

// The standing answers of an import. The unattended run presets them (so
// nothing is asked); the wizard pages set them to ask.
struct CollisionAnswers {
    CollisionAnswer mailbox = CollisionAnswer::replace;
    CollisionAnswer addressBook = CollisionAnswer::replace;
    CollisionAnswer attachment = CollisionAnswer::replace;
};

// The user interface that puts a collision question (the wizard's dialogs).
class CollisionPrompter {
  public:
    virtual ~CollisionPrompter() = default;
    // Replace, append, skip or cancel; sameAnswer when the user ticked "Use
    // the same answer if this happens again".
    virtual CollisionAnswer AskMailbox(std::string_view mailboxName, bool& sameAnswer) = 0;
    // Replace, skip or cancel.
    virtual CollisionAnswer AskAddressBook(std::string_view fileName, bool& sameAnswer) = 0;
};

// The standing mailbox answer, unless it is ask: then the prompter's answer,
// kept as the standing one when sameAnswer is ticked and it is not cancel.
// Without a prompter an undecided question is answered cancel, so nothing is
// overwritten unasked.
CollisionAnswer AskMailboxCollision(CollisionAnswer& standing, CollisionPrompter* prompter,
                                    std::string_view mailboxName);
// The same for address-book files.
CollisionAnswer AskAddressBookCollision(CollisionAnswer& standing, CollisionPrompter* prompter,
                                        std::string_view fileName);

}  // namespace core
