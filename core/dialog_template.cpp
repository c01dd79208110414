/*
 * Turns a dialog resource into a DialogTemplate and looks up texts in it. LoadDialogTemplate hands
 * the bytes to ReadTemplate, which reads the header and then the controls through one shared
 * ByteReader, so the order of the read calls is the format itself. The first failed read ends the
 * parse and empties the result, and the text lookups then give an empty string.
 */
#include "core/dialog_template.h"

#include <span>

#include "core/byte_reader.h"
#include "core/text_ids.h"
#include "platform/resource_store.h"

namespace core {
namespace {

// The static text of the suite-running dialog.
constexpr uint16_t kSuiteRunningTextControl = 1006;

// The values are read unsigned and reinterpreted as signed: 0xFFFF becomes -1. rect changes only
// once all four have been read.
bool ReadRect(ByteReader& reader, DialogRect& rect) {
    uint16_t values[4];
    for (uint16_t& value : values) {
        if (!reader.ReadInt16(value)) {
            return false;
        }
    }
    rect = {static_cast<int16_t>(values[0]), static_cast<int16_t>(values[1]),
            static_cast<int16_t>(values[2]), static_cast<int16_t>(values[3])};
    return true;
}

bool ReadControl(ByteReader& reader, DialogControl& control) {
    uint8_t kind = 0;
    // The range is checked before the cast, so that no kind outside 1 (staticText) to 10 (frame)
    // gets into a template.
    if (!reader.ReadInt16(control.id) || !reader.ReadByte(kind) ||
        kind < static_cast<uint8_t>(ControlKind::staticText) ||
        kind > static_cast<uint8_t>(ControlKind::frame)) {
        return false;
    }
    control.kind = static_cast<ControlKind>(kind);
    return reader.ReadInt16(control.flags) && ReadRect(reader, control.rect) &&
           reader.ReadInt16(control.iconId) && ReadCountedText(reader, control.text);
}

bool ReadTemplate(ByteReader& reader, DialogTemplate& dialog) {
    uint8_t points = 0;
    uint16_t count = 0;
    if (!ReadRect(reader, dialog.rect) || !reader.ReadInt16(dialog.style) ||
        !ReadCountedText(reader, dialog.caption) || !reader.ReadByte(points) ||
        !ReadCountedText(reader, dialog.faceName) || !reader.ReadInt16(count)) {
        return false;
    }
    dialog.pointSize = points;
    // count is 16 bits wide, so malformed bytes can ask for 65535 controls at most before
    // ReadControl runs out of input.
    dialog.controls.resize(count);
    for (DialogControl& control : dialog.controls) {
        if (!ReadControl(reader, control)) {
            return false;
        }
    }
    return true;
}

}  // namespace

// With duplicate ids the first in template order wins. The pointer refers into controls and goes
// stale when that vector changes or the template is destroyed.
const DialogControl* DialogTemplate::Find(uint16_t id) const {
    for (const DialogControl& control : controls) {
        if (control.id == id) {
            return &control;
        }
    }
    return nullptr;
}

bool LoadDialogTemplate(uint16_t id, DialogTemplate& dialog) {
    dialog = DialogTemplate{};
    ByteReader reader(platform::FindCustomResource(ResourceType::kDialog, id));
    if (!ReadTemplate(reader, dialog)) {
        dialog = DialogTemplate{};
        return false;
    }
    return true;
}

// Each call parses the whole template again. The text is returned as a copy because the template
// ends with this function.
std::string DialogControlText(uint16_t dialogId, uint16_t controlId) {
    DialogTemplate dialog;
    if (!LoadDialogTemplate(dialogId, dialog)) {
        return {};
    }
    const DialogControl* control = dialog.Find(controlId);
    return control != nullptr ? control->text : std::string();
}

std::string SuiteRunningText() {
    return DialogControlText(DialogId::kSuiteRunning, kSuiteRunningTextControl);
}

}  // namespace core
