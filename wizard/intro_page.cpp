#include "wizard/intro_page.h"

#include <QPainter>

#include "wizard/artwork.h"

namespace wizard {
namespace {

constexpr uint16_t kTemplate = 408;
constexpr int kPicturePlace = 1017;
constexpr uint16_t kPicture = 407;

}  // namespace

CIntroPage::CIntroPage(WizardFrame& owner) : CBasePage(owner, PageId::welcome, kTemplate) {
    fontControlIds = {1006, 1007, 1008};
    visible = Button::kNext | Button::kCancel;
    enabled = visible;
    picture = LoadBitmapResource(kPicture);
}

// The picture is copied as it is, at its own size, from the top-left corner
// of its place-holder, which itself is never drawn.
void CIntroPage::paintEvent(QPaintEvent* event) {
    CBasePage::paintEvent(event);
    const QWidget* place = control(kPicturePlace);
    if (place == nullptr || picture.isNull())
        return;
    QPainter painter(this);
    painter.drawImage(place->geometry().topLeft(), picture);
}

}  // namespace wizard
