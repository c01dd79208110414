// The wizard's pages by number, the buttons of its bar as mask bits, and the
// rule that turns a page's answer to Next, Skip or Back into the page to show.
#pragma once

#include <cstdint>
#include <optional>

namespace wizard {

// The six pages, in the order they are created and stepped through.
enum class PageId : int16_t {
    none = 0,  // where the first page is entered from
    welcome = 5000,
    directories = 5001,
    mailboxes = 5002,
    addressBooks = 5003,
    settings = 5004,
    done = 5005,
};

inline constexpr int kPageCount = 6;

// The position of a page among the six, 0 for the welcome page.
constexpr int PageIndex(PageId page) {
    return static_cast<int>(page) - static_cast<int>(PageId::welcome);
}
constexpr PageId PageAt(int index) {
    return static_cast<PageId>(static_cast<int>(PageId::welcome) + index);
}

// A page's answer to OnNext or OnBack: go on in that direction, stay, or
// (a positive value) the PageId to jump to.
using PageAnswer = int16_t;
inline constexpr PageAnswer kGoOn = 0;
inline constexpr PageAnswer kStay = -1;

// The bar's buttons as bits of a page's visible and enabled masks.
using ButtonMask = uint16_t;
namespace Button {
inline constexpr ButtonMask kNext = 1;
inline constexpr ButtonMask kCancel = 2;
inline constexpr ButtonMask kSkip = 4;
inline constexpr ButtonMask kBack = 8;
inline constexpr ButtonMask kFinished = 16;
}  // namespace Button

// Next, Cancel and Back: the masks of a page that sets none of its own.
inline constexpr ButtonMask kDefaultButtons = Button::kNext | Button::kCancel | Button::kBack;

enum class Direction { forward, back };

// The page number a move from current leads to, given the page's answer:
// the next (or, backwards, the previous but never before the welcome page)
// for kGoOn, the answer itself when positive, nothing for a negative answer.
// The number may name no page (after the last); the frame then stays.
constexpr std::optional<int> NavigationTarget(PageId current, PageAnswer answer,
                                              Direction direction) {
    if (answer < 0)
        return std::nullopt;
    if (answer > 0)
        return answer;
    const int id = static_cast<int>(current);
    if (direction == Direction::forward)
        return id + 1;
    return id - 1 < static_cast<int>(PageId::welcome) ? static_cast<int>(PageId::welcome) : id - 1;
}

// The page of a number, when one of the six has it.
constexpr std::optional<PageId> PageOfNumber(int number) {
    const int index = number - static_cast<int>(PageId::welcome);
    if (index < 0 || index >= kPageCount)
        return std::nullopt;
    return PageAt(index);
}

}  // namespace wizard
