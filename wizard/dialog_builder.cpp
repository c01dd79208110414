/*
 * Turns a dialog template into live Qt widgets: first the font, then the base units measured from
 * it, then the window's size and its controls in pixels. A factory or MakeStandardControl supplies
 * the widget, which then gets its id as a property, its rectangle, its focus policy and state, and
 * its radio group. Labels are stretched after the last control is placed, because FitWrappedText
 * looks at the rectangles of the neighbours. FindControl later finds a widget by the stored id, so
 * callers need no table of pointers.
 */
#include "wizard/dialog_builder.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPalette>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVariant>

#include "wizard/ansi_text.h"
#include "wizard/artwork.h"

namespace wizard {
namespace {

// The dynamic property that BuildFromTemplate sets and ControlId reads.
constexpr char kControlIdProperty[] = "primportControlId";
constexpr int kTemplateDpi = 96;
constexpr int kPointsPerInch = 72;
// The closed combo box: one line of text and its borders.
constexpr int kComboBoxPadding = 8;

// Windows' MulDiv: a * b / c rounded half away from zero.
int MulDiv(int a, int b, int c) {
    // Half the divisor is added away from zero before the truncating division, and the product is
    // taken in 64 bits so that it cannot overflow. For 8, 96 and 72: 768 + 36 = 804, and 804 / 72
    // gives 11. The rounding counts on a positive c.
    const long long product = static_cast<long long>(a) * b;
    const long long half = c / 2;
    return static_cast<int>((product >= 0 ? product + half : product - half) / c);
}

using core::ControlKind;
namespace Flag = core::ControlFlag;

// Without the vertical-scroll flag there is no bar; with it, an edit asks for a permanent one and
// a list for one that appears when the items overflow.
Qt::ScrollBarPolicy ScrollBar(const core::DialogControl& control, bool always) {
    if (!control.Has(Flag::kVerticalScroll)) {
        return Qt::ScrollBarAlwaysOff;
    }
    return always ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAsNeeded;
}

QWidget* MakeEdit(const core::DialogControl& control, QWidget& parent) {
    if (control.Has(Flag::kMultiLine)) {
        auto* edit = new QPlainTextEdit(ToQString(control.text), &parent);
        edit->setReadOnly(control.Has(Flag::kReadOnly));
        edit->setVerticalScrollBarPolicy(ScrollBar(control, true));
        edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        edit->setLineWrapMode(control.Has(Flag::kAutoHorizontalScroll)
                                  ? QPlainTextEdit::NoWrap
                                  : QPlainTextEdit::WidgetWidth);
        if (!control.Has(Flag::kBorder)) {
            edit->setFrameShape(QFrame::NoFrame);
        }
        return edit;
    }
    auto* edit = new QLineEdit(ToQString(control.text), &parent);
    edit->setReadOnly(control.Has(Flag::kReadOnly));
    edit->setFrame(control.Has(Flag::kBorder));
    return edit;
}

QWidget* MakeFrame(QWidget& parent) {
    auto* frame = new QFrame(&parent);
    frame->setFrameStyle(QFrame::Box | QFrame::Plain);
    frame->setLineWidth(1);
    // Qt draws a plain frame in the palette's WindowText colour, so the black has to be set there.
    QPalette palette = frame->palette();
    palette.setColor(QPalette::WindowText, Qt::black);
    frame->setPalette(palette);
    return frame;
}

QWidget* MakeStandardControl(const core::DialogControl& control, QWidget& parent) {
    const QString text = ToQString(control.text);
    switch (control.kind) {
        case ControlKind::staticText: {
            auto* label = new QLabel(text, &parent);
            label->setTextFormat(Qt::PlainText);
            label->setWordWrap(true);
            label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            return label;
        }
        case ControlKind::pushButton:
        case ControlKind::defaultPushButton: {
            auto* button = new QPushButton(text, &parent);
            button->setDefault(control.kind == ControlKind::defaultPushButton);
            // Return presses the button that has the focus, on a page too.
            button->setAutoDefault(true);
            return button;
        }
        case ControlKind::edit:
            return MakeEdit(control, parent);
        case ControlKind::comboBox:
            return new QComboBox(&parent);
        case ControlKind::listBox: {
            auto* list = new QListWidget(&parent);
            list->setVerticalScrollBarPolicy(ScrollBar(control, false));
            list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            if (!control.Has(Flag::kBorder)) {
                list->setFrameShape(QFrame::NoFrame);
            }
            return list;
        }
        case ControlKind::radioButton:
            return new QRadioButton(text, &parent);
        case ControlKind::checkBox:
            return new QCheckBox(text, &parent);
        case ControlKind::icon: {
            auto* icon = new QLabel(&parent);
            icon->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            icon->setPixmap(QPixmap::fromImage(LoadIconResource(control.iconId)));
            return icon;
        }
        case ControlKind::frame:
            return MakeFrame(parent);
    }
    // Reached for a kind without a case above; the null makes BuildFromTemplate fail.
    return nullptr;
}

bool TakesFocus(ControlKind kind) {
    return kind != ControlKind::staticText && kind != ControlKind::icon &&
           kind != ControlKind::frame;
}

// A drop-down list's template height holds the open list: the box itself is
// one line high, and the list shows as many items as fit in the rest.
QRect ComboBoxGeometry(QComboBox& combo, QRect rect) {
    // With a line height of 13 and a template height of 60, the closed box is min(60, 13 + 8) = 21
    // high and the remaining 39 pixels show 39 / 13 = 3 items. The list shows at least one item,
    // even when nothing remains.
    const int itemHeight = QFontMetrics(combo.font()).height();
    const int closed = std::min(rect.height(), itemHeight + kComboBoxPadding);
    combo.setMaxVisibleItems(std::max(1, (rect.height() - closed) / std::max(1, itemHeight)));
    rect.setHeight(closed);
    return rect;
}

// The substitute font is a little wider than the one the templates were laid
// out in, and a box's text is one line that Windows would cut: a check box or
// radio button grows to its text where the window has room.
QRect FitButtonText(const QWidget& button, QRect rect, int windowWidth) {
    // The rectangle never shrinks. At x 200 in a window 300 wide, a hint of 120 is cut to 100, and
    // a template width of 110 would still stay 110.
    const int wanted = std::min(button.sizeHint().width(), windowWidth - rect.x());
    rect.setWidth(std::max(rect.width(), wanted));
    return rect;
}

// Radio buttons form exclusive groups from one with GROUP to the next
// control with GROUP, as the dialog manager groups them.
class RadioGrouping {
  public:
    explicit RadioGrouping(QWidget& window) : window_(window) {}

    // Must be called in template order, since group_ carries over from one control to the next.
    // Another control with GROUP closes the open group, and one without it leaves the group open,
    // so a label between two radio buttons does not part them. The window is the parent of the
    // groups and deletes them.
    void Add(const core::DialogControl& control, QWidget& widget) {
        auto* radio = dynamic_cast<QRadioButton*>(&widget);
        if (radio == nullptr || control.kind != ControlKind::radioButton) {
            if (control.Has(Flag::kGroup)) {
                group_ = nullptr;
            }
            return;
        }
        if (group_ == nullptr || control.Has(Flag::kGroup)) {
            group_ = new QButtonGroup(&window_);
        }
        // The control id doubles as the button's id in the group, so checkedId gives a template
        // id.
        group_->addButton(radio, control.id);
    }

  private:
    QWidget& window_;
    QButtonGroup* group_ = nullptr;
};

}  // namespace

QFont TemplateFont(const core::DialogTemplate& dialog) {
    QFont font(kTemplateFontFamily);
    // Qt takes only pixel sizes above zero, hence the floor of 1.
    font.setPixelSize(std::max(1, MulDiv(dialog.pointSize, kTemplateDpi, kPointsPerInch)));
    font.setWeight(QFont::Normal);
    return font;
}

BaseUnits BaseUnitsOf(const QFont& font) {
    const QFontMetrics metrics(font);
    const int width = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // Dividing by 26 gives twice the average width of the 52 letters; adding 1 and halving rounds
    // it. A width of 338 gives 13, then 14 / 2 = 7 for an average of 6.5.
    return {(width / 26 + 1) / 2, metrics.height()};
}

// With base units 6 and 13, a control 50 by 14 dialog units becomes 300 / 4 = 75 pixels wide and
// 182 / 8 = 22.75, so 23, high.
QRect ToPixels(const core::DialogRect& rect, BaseUnits units) {
    return {MulDiv(rect.x, units.x, 4), MulDiv(rect.y, units.y, 8), MulDiv(rect.cx, units.x, 4),
            MulDiv(rect.cy, units.y, 8)};
}

bool BuildFromTemplate(uint16_t templateId, QWidget& window, const ControlFactories& factories) {
    core::DialogTemplate dialog;
    return core::LoadDialogTemplate(templateId, dialog) &&
           BuildFromTemplate(dialog, window, factories);
}

bool BuildFromTemplate(const core::DialogTemplate& dialog, QWidget& window,
                       const ControlFactories& factories) {
    const QFont font = TemplateFont(dialog);
    const BaseUnits units = BaseUnitsOf(font);
    // Set before the controls exist, so that they inherit the font and the size hints and text
    // heights below are measured in it.
    window.setFont(font);
    window.setFixedSize(ToPixels(dialog.rect, units).size());
    if (!dialog.caption.empty()) {
        window.setWindowTitle(ToQString(dialog.caption));
    }
    RadioGrouping radios(window);
    for (const core::DialogControl& control : dialog.controls) {
        const auto factory = factories.find(control.id);
        QWidget* widget = factory != factories.end() ? factory->second(control, window)
                                                     : MakeStandardControl(control, window);
        // Stops at the first control without a widget; the standard controls made so far stay
        // children of the window and go with it.
        if (widget == nullptr) {
            return false;
        }
        widget->setProperty(kControlIdProperty, QVariant::fromValue<uint>(control.id));
        QRect geometry = ToPixels(control.rect, units);
        if (auto* combo = dynamic_cast<QComboBox*>(widget)) {
            geometry = ComboBoxGeometry(*combo, geometry);
        }
        if (control.kind == ControlKind::checkBox || control.kind == ControlKind::radioButton) {
            geometry = FitButtonText(*widget, geometry, window.width());
        }
        // An icon control takes its icon's size, whatever the template says.
        auto* icon = dynamic_cast<QLabel*>(widget);
        // With a null pixmap the label keeps the template's rectangle.
        if (control.kind == ControlKind::icon && icon != nullptr && !icon->pixmap().isNull()) {
            geometry.setSize(icon->pixmap().size());
        }
        widget->setGeometry(geometry);
        if (TakesFocus(control.kind)) {
            // Without a tab stop a control still takes the focus by a click, but Tab passes over
            // it.
            widget->setFocusPolicy(control.Has(Flag::kTabStop) ? Qt::StrongFocus : Qt::ClickFocus);
        }
        widget->setEnabled(!control.Has(Flag::kDisabled));
        widget->setVisible(!control.Has(Flag::kHidden));
        radios.Add(control, *widget);
    }
    // Direct children only, so labels inside a factory's compound widget are left alone. Icon
    // labels are not word-wrapped and return unchanged.
    for (QLabel* label : window.findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
        FitWrappedText(*label);
    return true;
}

void FitWrappedText(QLabel& label) {
    const QWidget* window = label.parentWidget();
    const int needed = label.heightForWidth(label.width());
    if (window == nullptr || !label.wordWrap() || needed <= label.height())
        return;
    // below is the first row the label may not reach and above the first row it may use; both
    // start at the window's edges. Hidden controls narrow them like visible ones, so a label does
    // not grow into a place shown later.
    QRect rect = label.geometry();
    int below = window->height();
    int above = 0;
    for (const QObject* child : window->children()) {
        const auto* other = qobject_cast<const QWidget*>(child);
        if (other == nullptr || other == &label || other->isWindow())
            continue;
        const QRect taken = other->geometry();
        // A control that shares no column with the label cannot be in its way. One that already
        // shares rows with it, such as a frame around it, limits neither side.
        if (taken.right() < rect.left() || taken.left() > rect.right())
            continue;
        if (taken.top() > rect.bottom())
            below = std::min(below, taken.top());
        else if (taken.bottom() < rect.top())
            above = std::max(above, taken.bottom() + 1);
    }
    // QRect's bottom is the last row inside, hence the - 1 and + 1. A label at top 10 that needs
    // 26 rows, with a control at 30 below, gets bottom 29 and 20 rows; its top then moves up to 30
    // - 26 = 4, or to above if that is lower down.
    rect.setBottom(std::min(below, rect.top() + needed) - 1);
    if (rect.height() < needed)
        rect.setTop(std::max(above, rect.bottom() + 1 - needed));
    label.setGeometry(rect);
}

// Looks at direct children only and returns the first match in child order. ControlId gives 0 for
// a widget without the property, so 0 is no use as a search id.
QWidget* FindControl(const QWidget& window, uint16_t id) {
    for (QObject* child : window.children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        if (widget != nullptr && ControlId(*widget) == id) {
            return widget;
        }
    }
    return nullptr;
}

uint16_t ControlId(const QWidget& control) {
    const QVariant id = control.property(kControlIdProperty);
    return id.isValid() ? static_cast<uint16_t>(id.toUInt()) : 0;
}

}  // namespace wizard
