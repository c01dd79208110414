// The base of every wizard page: a child window of the main window built
// from the page's dialog template, light grey, with the normal font on the
// controls it lists, and the four operations through which the frame drives
// it. The template's controls are looked up by their ids.
#pragma once

#include <QWidget>
#include <cstdint>
#include <vector>

#include "wizard/page_navigation.h"

namespace wizard {

class CCheckListBox;
class WizardFrame;

class CBasePage : public QWidget {
  public:
    // Builds the template's controls on a hidden page of the frame; the
    // buttons default to Next, Cancel and Back.
    CBasePage(WizardFrame& frame, PageId id, uint16_t templateId);

    // False when the template could not be built (a broken build).
    bool built() const { return templateBuilt; }
    PageId pageId() const { return id; }
    uint16_t templateId() const { return dialogTemplate; }
    // The template's size in pixels.
    QSize templateSize() const { return pixelSize; }
    // The control of a template id, or nullptr.
    QWidget* control(int controlId) const;

    // Once, after the frame has created the page: the normal font on the
    // listed controls, then the controls loaded from the page's fields.
    void OnInitialUpdate();

    // Shows and enables the page's buttons in the bar; every override calls
    // this first.
    virtual void OnEnterPage(PageId from);
    // kGoOn to leave in that direction, kStay to stay (the page has said why).
    virtual PageAnswer OnNext();
    virtual PageAnswer OnBack();
    // A job the page started has ended: enables the main window; overrides
    // call this first.
    virtual void OnJobFinished(bool success);
    // The wizard ends (a signal) while a job the page started runs: what it
    // did goes into the frame's results, and nothing is shown.
    virtual void LetGoOfJob() {}

    // The control that takes the keyboard focus when the page is entered,
    // where the user types or chooses; nullptr for the default button.
    virtual QWidget* FirstFocus() const { return nullptr; }

  protected:
    // Fills the controls from the page's fields (data exchange, load).
    virtual void LoadControls() {}

    // A check list of boxes in the place of a template's place-holder, named
    // by its object id, in the bold page font.
    CCheckListBox* CreateCheckList(int objectId, uint16_t placeHolderId);

    void paintEvent(QPaintEvent* event) override;

    WizardFrame& frame;
    std::vector<uint16_t> fontControlIds;  // controls given the normal font
    ButtonMask visible = kDefaultButtons;
    ButtonMask enabled = kDefaultButtons;

  private:
    void TabAfterPlaceHolder(QWidget& list, const QWidget& placeHolder);

    PageId id;
    uint16_t dialogTemplate;
    bool templateBuilt = false;
    QSize pixelSize;
};

}  // namespace wizard
