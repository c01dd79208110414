/*
 * Decides what happens to an existing target from the standing answer or, while that is still ask,
 * from the one installed prompter. Both questions take the same path: standing answer, prompter,
 * then a check that can turn the reply into cancel and may store it for later collisions. The
 * caller owns the standing answer; only the prompter pointer is shared.
 */
#include "core/collision.h"

namespace core {
namespace {

// Not owned: an installed prompter must outlive its use here, until another or nullptr replaces
// it.
CollisionPrompter* currentPrompter = nullptr;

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
    // Reached only by a value outside the enumeration, such as a cast integer; it counts as not
    // offered.
    return false;
}

// Cancel is never kept as the standing answer.
CollisionAnswer Settle(CollisionAnswer& standing, CollisionAnswer answer, bool sameAnswer,
                       bool appendOffered) {
    if (!IsOffered(answer, appendOffered))
        return CollisionAnswer::cancel;
    if (sameAnswer && answer != CollisionAnswer::cancel)
        standing = answer;
    return answer;
}

}  // namespace

CollisionPrompter* SetCollisionPrompter(CollisionPrompter* prompter) {
    CollisionPrompter* previous = currentPrompter;
    currentPrompter = prompter;
    return previous;
}

CollisionAnswer AskMailboxCollision(CollisionAnswer& standing, std::string_view mailboxName) {
    if (standing != CollisionAnswer::ask)
        return standing;
    if (currentPrompter == nullptr)
        return CollisionAnswer::cancel;
    // Starts false, so a prompter that leaves it alone settles this one collision only.
    bool sameAnswer = false;
    const CollisionAnswer answer = currentPrompter->AskMailbox(mailboxName, sameAnswer);
    return Settle(standing, answer, sameAnswer, true);
}

CollisionAnswer AskAddressBookCollision(CollisionAnswer& standing, std::string_view fileName) {
    // A standing answer skips the IsOffered check, so a preset must already be one that this
    // question offers.
    if (standing != CollisionAnswer::ask)
        return standing;
    if (currentPrompter == nullptr)
        return CollisionAnswer::cancel;
    bool sameAnswer = false;
    const CollisionAnswer answer = currentPrompter->AskAddressBook(fileName, sameAnswer);
    return Settle(standing, answer, sameAnswer, false);
}

}  // namespace core
