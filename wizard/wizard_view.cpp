#include "wizard/wizard_view.h"

#include <QPainter>
#include <QPushButton>

#include "core/resources.h"
#include "core/text_ids.h"
#include "wizard/ansi_text.h"
#include "wizard/ui_helpers.h"
#include "wizard/ui_palette.h"

namespace wizard {
namespace {

// Where the etched line starts, and how far it stays from the right edge.
constexpr int kEtchedLineX = 14;
constexpr int kEtchedLineY = 5;

struct ButtonLayout {
    ButtonMask bit;
    uint16_t caption;    // string-table text
    uint16_t rectangle;  // layout value, in bar coordinates
    int controlId;
};

// In mask-bit order.
constexpr ButtonLayout kButtons[] = {
    {Button::kNext, core::TextId::kNextButton, core::LayoutId::kNextButton, 1},
    {Button::kCancel, core::TextId::kCancelButton, core::LayoutId::kCancelButton, 3},
    {Button::kSkip, core::TextId::kSkip, core::LayoutId::kSkipButton, 4},
    {Button::kBack, core::TextId::kBackButton, core::LayoutId::kBackButton, 2},
    {Button::kFinished, core::TextId::kFinishedButton, core::LayoutId::kFinishedButton, 5},
};

// Left to right, as Tab goes: Finished stands where Next does.
constexpr ButtonMask kTabOrder[] = {Button::kSkip, Button::kBack, Button::kNext, Button::kFinished,
                                    Button::kCancel};

QRect LayoutRect(uint16_t id) {
    int16_t values[4] = {0, 0, 0, 0};
    (void)core::LoadLayoutValues(id, values);
    // The values are edges, not sizes: 10, 20, 85, 43 would give a button 75 wide and 23 high at
    // (10, 20). Values left at zero give an empty rectangle.
    return QRect(values[0], values[1], values[2] - values[0], values[3] - values[1]);
}

}  // namespace

WizardView::WizardView(QWidget* parent, const UiPalette& uiPalette, Commands commands)
    : QWidget(parent), palette(uiPalette) {
    // Created in tab order, which is the order Tab follows.
    for (ButtonMask bit : kTabOrder) {
        for (size_t i = 0; i < buttons.size(); ++i) {
            const ButtonLayout& layout = kButtons[i];
            if (layout.bit != bit)
                continue;
            auto* push = new QPushButton(ToQString(core::LoadText(layout.caption)), this);
            push->setGeometry(LayoutRect(layout.rectangle));
            push->setFont(palette.NormalFont());
            push->setFocusPolicy(Qt::StrongFocus);
            // Return presses the button that has the focus.
            push->setAutoDefault(true);
            push->hide();
            buttons[i] = push;
        }
    }
    QObject::connect(button(Button::kNext), &QPushButton::clicked, this, commands.next);
    QObject::connect(button(Button::kSkip), &QPushButton::clicked, this, commands.skip);
    QObject::connect(button(Button::kBack), &QPushButton::clicked, this, commands.back);
    QObject::connect(button(Button::kCancel), &QPushButton::clicked, this, commands.close);
    QObject::connect(button(Button::kFinished), &QPushButton::clicked, this, commands.close);
}

// The match is exact: a mask of several bits, or of none, finds no button and gives null.
QPushButton* WizardView::button(ButtonMask bit) const {
    for (size_t i = 0; i < buttons.size(); ++i) {
        if (kButtons[i].bit == bit)
            return buttons[i];
    }
    return nullptr;
}

QPushButton* WizardView::Usable(ButtonMask bit) const {
    QPushButton* push = button(bit);
    return push != nullptr && push->isVisibleTo(this) && push->isEnabled() ? push : nullptr;
}

QPushButton* WizardView::defaultButton() const {
    QPushButton* next = Usable(Button::kNext);
    return next != nullptr ? next : Usable(Button::kFinished);
}

QPushButton* WizardView::closeButton() const {
    QPushButton* cancel = Usable(Button::kCancel);
    return cancel != nullptr ? cancel : Usable(Button::kFinished);
}

void WizardView::ShowButtons(ButtonMask mask) {
    for (size_t i = 0; i < buttons.size(); ++i)
        buttons[i]->setVisible((mask & kButtons[i].bit) != 0);
    MarkDefault();
}

// The default button is drawn as such.
void WizardView::MarkDefault() {
    QPushButton* chosen = defaultButton();
    for (QPushButton* push : buttons)
        push->setDefault(push == chosen);
}

void WizardView::EnableButtons(ButtonMask mask) {
    for (size_t i = 0; i < buttons.size(); ++i)
        buttons[i]->setEnabled((mask & kButtons[i].bit) != 0);
    MarkDefault();
}

void WizardView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette.LightGreyBrush());
    // On a bar 454 wide the length is 454 - 28 = 426, so the white row 5 runs from column 14 to
    // 440, with dark grey above it in row 4.
    DrawEtchedLine(painter, palette, kEtchedLineX, kEtchedLineY, width() - 2 * kEtchedLineX);
}

}  // namespace wizard
