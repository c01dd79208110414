// The dialog templates of the program's resources (type 5): a window's size,
// caption, style and font, and its controls with their ids, texts and
// rectangles in dialog units. The byte layout is the one rc_compile writes
// (resources/rc_compile.cpp); texts are Windows-1252 bytes as the script gave
// them. The wizard turns a template into widgets; the unattended run reads
// texts from it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace core {

enum class ControlKind : uint8_t {
    staticText = 1,  // left-aligned
    pushButton,
    defaultPushButton,
    edit,
    comboBox,  // a drop-down list: choose only, no typing
    listBox,
    radioButton,  // automatic
    checkBox,     // automatic
    icon,
    frame,  // a black frame
};

namespace ControlFlag {
inline constexpr uint16_t kHidden = 1;
inline constexpr uint16_t kDisabled = 2;
inline constexpr uint16_t kBorder = 4;
inline constexpr uint16_t kVerticalScroll = 8;
inline constexpr uint16_t kAutoHorizontalScroll = 16;
inline constexpr uint16_t kReadOnly = 32;
inline constexpr uint16_t kMultiLine = 64;
inline constexpr uint16_t kTabStop = 128;
inline constexpr uint16_t kGroup = 256;  // starts a group of radio buttons
inline constexpr uint16_t kOwnerDrawFixed = 512;
inline constexpr uint16_t kHasStrings = 1024;
inline constexpr uint16_t kNotify = 2048;
}  // namespace ControlFlag

namespace DialogStyle {
inline constexpr uint16_t kChild = 1;  // a page: a child window without caption
inline constexpr uint16_t kModalFrame = 2;
inline constexpr uint16_t kHidden = 4;  // created hidden
}  // namespace DialogStyle

// In dialog units: x a quarter, y an eighth of the font's base units.
struct DialogRect {
    int16_t x = 0;
    int16_t y = 0;
    int16_t cx = 0;
    int16_t cy = 0;
};

struct DialogControl {
    uint16_t id = 0;
    ControlKind kind = ControlKind::staticText;
    uint16_t flags = 0;  // ControlFlag bits
    DialogRect rect;
    uint16_t iconId = 0;  // the icon an icon control shows; 0 for other kinds
    std::string text;

    bool Has(uint16_t flag) const { return (flags & flag) != 0; }
};

struct DialogTemplate {
    DialogRect rect;     // cx and cy: the size of the client area
    uint16_t style = 0;  // DialogStyle bits
    std::string caption;
    int pointSize = 0;  // the font; 0 and an empty face when the template names none
    std::string faceName;
    std::vector<DialogControl> controls;  // in template order, which is the tab order

    bool Has(uint16_t styleBit) const { return (style & styleBit) != 0; }
    // The control with the id; nullptr when the template has none.
    const DialogControl* Find(uint16_t id) const;
};

// Reads template id from the installed resources; fails, leaving dialog
// empty, when it is missing or its bytes are malformed.
[[nodiscard]] bool LoadDialogTemplate(uint16_t id, DialogTemplate& dialog);

// The text of a control of a template; empty when either is missing.
std::string DialogControlText(uint16_t dialogId, uint16_t controlId);

// The message of the window that waits for a running suite to quit.
std::string SuiteRunningText();

}  // namespace core
