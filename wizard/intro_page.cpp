#include "wizard/intro_page.h"

namespace wizard {
namespace {

constexpr uint16_t kTemplate = 408;

}  // namespace

CIntroPage::CIntroPage(WizardFrame& owner) : CBasePage(owner, PageId::welcome, kTemplate) {
    fontControlIds = {1006, 1007, 1008};
    visible = Button::kNext | Button::kCancel;
    enabled = visible;
}

}  // namespace wizard
