// Which class each of the six pages is, and its dialog template. The frame
// creates the pages through this one place.
#pragma once

#include "wizard/page_navigation.h"

namespace wizard {

class CBasePage;
class WizardFrame;

// Creates the page of the id as a hidden child of the frame, its controls
// built from its template.
CBasePage* CreatePage(PageId id, WizardFrame& frame);

}  // namespace wizard
