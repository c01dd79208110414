/*
 * Settles what to do about a mailbox or address book collision, from a standing answer or by
 * asking the prompter. Both public functions take the same path: a standing answer other than ask
 * is returned at once, else the reply goes through Settle, which may keep it in standing. The
 * caller owns standing and passes the same variable again for a kept answer to carry over.
 */
#include "core/collision.h"

namespace core {
namespace {

// Engines handle only the answers a question offers; anything else a
// prompter returns counts as cancel, so nothing is overwritten unasked.
bool IsOffered(CollisionAnswer answer, bool appendOffered) {
    switch (answer) {
        case CollisionAnswer::replace:
        case CollisionAnswer::skip:
        case CollisionAnswer::cancel:
            return true;
        case CollisionAnswer::append:
            return appendOffered;
        case CollisionAnswer::ask:
            return false;
    }
    return false;
}

// Cancel is never kept as the standing answer.
CollisionAnswer Settle(CollisionAnswer& standing, CollisionAnswer answer, bool sameAnswer,
                       bool appendOffered) {
    // Checked before standing is touched: append for an address book gives cancel and leaves
    // standing at ask, even with sameAnswer set.
    if (!IsOffered(answer, appendOffered))
        return CollisionAnswer::cancel;
    if (sameAnswer && answer != CollisionAnswer::cancel)
        standing = answer;
    return answer;
}

}  // namespace

CollisionAnswer AskMailboxCollision(CollisionAnswer& standing, CollisionPrompter* prompter,
                                    std::string_view mailboxName) {
    if (standing != CollisionAnswer::ask)
        return standing;
    // Standing stays ask here, so a later call with a prompter still asks.
    if (prompter == nullptr)
        return CollisionAnswer::cancel;
    bool sameAnswer = false;
    const CollisionAnswer answer = prompter->AskMailbox(mailboxName, sameAnswer);
    return Settle(standing, answer, sameAnswer, true);
}

CollisionAnswer AskAddressBookCollision(CollisionAnswer& standing, CollisionPrompter* prompter,
                                        std::string_view fileName) {
    if (standing != CollisionAnswer::ask)
        return standing;
    if (prompter == nullptr)
        return CollisionAnswer::cancel;
    bool sameAnswer = false;
    const CollisionAnswer answer = prompter->AskAddressBook(fileName, sameAnswer);
    return Settle(standing, answer, sameAnswer, false);
}

}  // namespace core
