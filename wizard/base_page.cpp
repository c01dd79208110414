/*
 * Supplies what the wizard's pages share: building the template's controls, placing a check list
 * among them, and default answers to the frame's calls. The constructor only builds; fonts and
 * field values wait for OnInitialUpdate. After that the frame enters and leaves the page through
 * the virtual methods.
 */
#include "wizard/base_page.h"

#include <QPainter>

#include "wizard/check_list_box.h"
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
    // Read after the build, which gives the page its template's size.
    pixelSize = size();
}

QWidget* CBasePage::control(int controlId) const {
    return FindControl(*this, static_cast<uint16_t>(controlId));
}

CCheckListBox* CBasePage::CreateCheckList(int objectId, uint16_t placeHolderId) {
    auto* list = new CCheckListBox(this);
    list->setObjectName(QString::number(objectId));
    if (QWidget* placeHolder = control(placeHolderId)) {
        list->setGeometry(placeHolder->geometry());
        TabAfterPlaceHolder(*list, *placeHolder);
    }
    list->setFrameShape(QFrame::Box);
    list->SetCheckStyle(CCheckListBox::kAutoCheckBox);
    // The font change makes the list work out its row height anew.
    if (frame.palette().HasPageFonts())
        list->setFont(frame.palette().BoldFont());
    return list;
}

// Tab reaches the list where its place-holder stands among the template's
// controls, before those that follow it.
void CBasePage::TabAfterPlaceHolder(QWidget& list, const QWidget& placeHolder) {
    // Links the list to the first focusable sibling from the place-holder on, then each to the
    // next: with A, place-holder, B, C the chain is list, B, C.
    QWidget* previous = &list;
    bool following = false;
    for (QObject* child : children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        if (widget == &placeHolder)
            following = true;
        if (!following || widget == nullptr || widget == &list ||
            (widget->focusPolicy() & Qt::TabFocus) == 0) {
            continue;
        }
        QWidget::setTabOrder(previous, widget);
        previous = widget;
    }
}

// Kept out of the constructor because LoadControls is virtual and derived constructors fill
// fontControlIds.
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
    // Enabling comes first, as a disabled window's controls cannot take the focus.
    frame.setEnabled(true);
    frame.FocusCurrentPage();
}

void CBasePage::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), frame.palette().LightGreyBrush());
}

}  // namespace wizard
