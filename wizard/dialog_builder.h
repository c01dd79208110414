// Pages and dialogs made from the dialog templates of the resources
// (core/dialog_template.h), as Windows makes them:
//
//   QWidget page(frame);  // or a QDialog
//   if (!wizard::BuildFromTemplate(core::DialogId::kMailboxPage, page,
//                                  {{1016, MakeCheckList}})) { ... }
//   auto* folder = wizard::FindControl<QLineEdit>(page, 1015);
//
// BuildFromTemplate loads the template, gives the window the template font
// (TemplateFont), its fixed size (the template's size, which is the client
// area) and its caption as window title, and creates every control as a
// child at its rectangle, in template order (the tab order). Positions turn
// from dialog units into pixels through the font's base units (BaseUnitsOf,
// ToPixels). Control kinds become:
//
//   LTEXT            QLabel, plain text, word-wrapped, top-left
//   PUSHBUTTON       QPushButton; DEFPUSHBUTTON the default one
//   EDITTEXT         QLineEdit, with MULTILINE a QPlainTextEdit
//   COMBOBOX         QComboBox, choose only; one line high, the rest of the
//                    template's height is the open list's
//   LISTBOX          QListWidget
//   AUTORADIOBUTTON  QRadioButton; GROUP starts a new exclusive group
//   AUTOCHECKBOX     QCheckBox
//   ICON             QLabel showing its icon at the icon's size
//   FRAME            QFrame, a black box
//
// Radio buttons and check boxes widen to their text where the window has
// room, and a text that its rectangle would cut grows into the free space
// below and then above it (FitWrappedText): the substitute font is a little
// wider than the templates' own.
// HIDDEN controls are created hidden, DISABLED ones disabled. A control that
// needs a widget of its own (a check list box in a place-holder, an
// owner-drawn list) is made by the factory given for its id, then placed and
// flagged like any other. Each control carries its id (FindControl,
// ControlId). Window flags (caption bar, frame, modality) and colours are the
// window's own business.
#pragma once

#include <QFont>
#include <QRect>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <map>

#include "core/dialog_template.h"

class QLabel;

namespace wizard {

// The family that stands for the templates' "MS Sans Serif" (Debian's
// fonts-liberation): the one place that names it.
inline constexpr char kTemplateFontFamily[] = "Liberation Sans";

// Dialog base units: a dialog unit is x / 4 pixels across and y / 8 down.
struct BaseUnits {
    int x = 0;
    int y = 0;
};

// The template font: kTemplateFontFamily at the template's point size, as
// pixels at 96 dots per inch (8 points: 11 pixels), normal weight.
QFont TemplateFont(const core::DialogTemplate& dialog);

// As Windows computes them: x the average width of the 52 letters A-Z a-z,
// rounded; y the font's height.
BaseUnits BaseUnitsOf(const QFont& font);

// A rectangle of dialog units in pixels, each value rounded on its own.
QRect ToPixels(const core::DialogRect& rect, BaseUnits units);

using ControlFactory = std::function<QWidget*(const core::DialogControl&, QWidget& parent)>;
using ControlFactories = std::map<uint16_t, ControlFactory>;

// Fails when the template is missing or malformed (nothing is created) or a
// factory makes no widget.
[[nodiscard]] bool BuildFromTemplate(uint16_t templateId, QWidget& window,
                                     const ControlFactories& factories = {});
[[nodiscard]] bool BuildFromTemplate(const core::DialogTemplate& dialog, QWidget& window,
                                     const ControlFactories& factories = {});

// Grows a word-wrapped label whose text needs more lines than its rectangle
// holds, into the free space below it and then above it, never over
// another control of its window or past the window's edges; a label that
// holds its text stays as it is. Call again after changing its text.
void FitWrappedText(QLabel& label);

// The window's control with the id; nullptr when there is none.
QWidget* FindControl(const QWidget& window, uint16_t id);
template <class Widget>
Widget* FindControl(const QWidget& window, uint16_t id) {
    return dynamic_cast<Widget*>(FindControl(window, id));
}

// The id a control was built with; 0 for any other widget.
uint16_t ControlId(const QWidget& control);

}  // namespace wizard
