// Page "1. Welcome": the program's picture above three lines of text.
#pragma once

#include <QImage>

#include "wizard/base_page.h"

namespace wizard {

class CIntroPage : public CBasePage {
  public:
    explicit CIntroPage(WizardFrame& frame);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QImage picture;
};

}  // namespace wizard
