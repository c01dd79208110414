/*
 * Turns a page number into a new page object of the matching class, handing the frame to its
 * constructor.
 */
#include "wizard/page_factory.h"

#include "wizard/address_book_page.h"
#include "wizard/base_page.h"
#include "wizard/finish_page.h"
#include "wizard/intro_page.h"
#include "wizard/mailbox_page.h"
#include "wizard/search_page.h"
#include "wizard/settings_page.h"

namespace wizard {

CBasePage* CreatePage(PageId id, WizardFrame& frame) {
    switch (id) {
        case PageId::welcome:
            return new CIntroPage(frame);
        case PageId::directories:
            return new CSearchPage(frame);
        case PageId::mailboxes:
            return new CMailboxPage(frame);
        case PageId::addressBooks:
            return new CAddressBookPage(frame);
        case PageId::settings:
            return new CSettingsPage(frame);
        case PageId::done:
            return new CFinishPage(frame);
        // No page belongs to this number, so the caller gets null. Without a default label,
        // compilers can warn when a new PageId has no case here.
        case PageId::none:
            break;
    }
    return nullptr;
}

}  // namespace wizard
