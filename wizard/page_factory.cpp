#include "wizard/page_factory.h"

#include "wizard/base_page.h"
#include "wizard/intro_page.h"
#include "wizard/search_page.h"

namespace wizard {
namespace {

// The dialog templates of the pages that show their template as it stands
// until they have classes of their own.
constexpr uint16_t kMailboxesTemplate = 410;
constexpr uint16_t kAddressBooksTemplate = 411;
constexpr uint16_t kSettingsTemplate = 412;
constexpr uint16_t kDoneTemplate = 413;

}  // namespace

CBasePage* CreatePage(PageId id, WizardFrame& frame) {
    switch (id) {
        case PageId::welcome:
            return new CIntroPage(frame);
        case PageId::directories:
            return new CSearchPage(frame);
        case PageId::mailboxes:
            return new CBasePage(frame, id, kMailboxesTemplate);
        case PageId::addressBooks:
            return new CBasePage(frame, id, kAddressBooksTemplate);
        case PageId::settings:
            return new CBasePage(frame, id, kSettingsTemplate);
        case PageId::done:
            return new CBasePage(frame, id, kDoneTemplate);
        case PageId::none:
            break;
    }
    return nullptr;
}

}  // namespace wizard
