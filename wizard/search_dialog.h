// The window of the disk search: an icon that turns while the fixed drives
// are walked from the idle processing, and a Stop button. The main window is
// disabled meanwhile; when the walk is complete, or the user stops it, the
// page is told once and the window goes.
#pragma once

#include <QDialog>
#include <QPixmap>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "wizard/idle_processing.h"

class QLabel;

namespace wizard {

class CBasePage;
class InstallSearch;

class SecondsClock;
class WizardFrame;

class SearchDialog : public QDialog, public IdleTask {
  public:
    static constexpr int kIconCount = 5;

    // Starts a search into the two lists, which must outlive it: the window
    // (one of its own, since Qt disables the children of a disabled window)
    // centred over the disabled main window, the walk the idle task. The
    // window deletes itself when the search ends.
    static SearchDialog* Start(WizardFrame& frame, CBasePage& page,
                               std::vector<std::string>& eudoraCandidates,
                               std::vector<std::string>& installCandidates);
    static SearchDialog* Start(WizardFrame& frame, CBasePage& page,
                               std::vector<std::string>& eudoraCandidates,
                               std::vector<std::string>& installCandidates, SecondsClock& clock);
    ~SearchDialog() override;

    // The search window on the screen, if one is.
    static SearchDialog* Running();

    // One slice of the walk; the icon turns once the clock's second has
    // changed since it last turned.
    void IdleStep(bool& done) override;

  protected:
    // Stop, Escape and closing the window end the search.
    void reject() override;
    void closeEvent(QCloseEvent* event) override;

  private:
    SearchDialog(WizardFrame& frame, CBasePage& page, std::vector<std::string>& eudoraCandidates,
                 std::vector<std::string>& installCandidates, SecondsClock& clock);
    void TurnIcon();
    void EndSearch();

    WizardFrame& frame;
    CBasePage& page;
    std::unique_ptr<InstallSearch> search;
    SecondsClock& clock;
    std::array<QPixmap, kIconCount> icons;
    QLabel* iconControl = nullptr;
    int currentIcon = -1;  // -1 for the template's own icon, then 0 to 4 in turn
    int64_t lastTurn = 0;  // whole seconds
    bool ended = false;
};

}  // namespace wizard
