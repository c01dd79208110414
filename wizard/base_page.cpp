#include "wizard/base_page.h"

#include <QPainter>

#include "wizard/dialog_builder.h"
#include "wizard/ui_helpers.h"
#include "wizard/ui_palette.h"
#include "wizard/wizard_frame.h"
#include "wizard/wizard_view.h"

namespace wizard {

CBasePage::CBasePage(WizardFrame& owner, PageId page, uint16_t templateId)
    : QWidget(&owner), frame(owner), id(page), dialogTemplate(templateId) {
    hide();
    templateBuilt = BuildFromTemplate(templateId, *this);
    pixelSize = size();
}

QWidget* CBasePage::control(int controlId) const {
    return FindControl(*this, static_cast<uint16_t>(controlId));
}

void CBasePage::OnInitialUpdate() {
    for (uint16_t controlId : fontControlIds)
        SetNormalFont(frame.palette(), *this, {controlId});
    LoadControls();
}

void CBasePage::OnEnterPage(PageId) {
    frame.buttonBar().ShowButtons(visible);
    frame.buttonBar().EnableButtons(enabled);
}

PageAnswer CBasePage::OnNext() {
    return kGoOn;
}

PageAnswer CBasePage::OnBack() {
    return kGoOn;
}

void CBasePage::OnJobFinished(bool) {
    frame.setEnabled(true);
}

void CBasePage::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), frame.palette().LightGreyBrush());
}

}  // namespace wizard
