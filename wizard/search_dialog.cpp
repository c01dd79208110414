/*
 * Drives a search from the idle processing while a window shows a turning icon. Start creates and
 * shows the window, whose constructor registers it as the idle task; IdleStep then gives each call
 * to the search and turns the icon. Completion, Stop and closing the window all meet in EndSearch,
 * which drops the search, tells the page and schedules the deletion. The page and both candidate
 * lists belong to the caller and are used until then.
 */
#include "wizard/search_dialog.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>

#include "wizard/artwork.h"
#include "wizard/base_page.h"
#include "wizard/dialog_builder.h"
#include "wizard/install_search.h"
#include "wizard/progress_pacing.h"
#include "wizard/ui_helpers.h"
#include "wizard/ui_palette.h"
#include "wizard/wizard_frame.h"

namespace wizard {
namespace {

constexpr uint16_t kTemplate = 401;
constexpr uint16_t kStopButton = 1;
constexpr uint16_t kText = 1006;
constexpr uint16_t kIconControl = 1018;
constexpr uint16_t kFirstIcon = 414;

}  // namespace

SearchDialog* SearchDialog::Start(WizardFrame& frame, CBasePage& page,
                                  std::vector<std::string>& eudoraCandidates,
                                  std::vector<std::string>& installCandidates) {
    return Start(frame, page, eudoraCandidates, installCandidates, MonotonicSeconds());
}

SearchDialog* SearchDialog::Start(WizardFrame& frame, CBasePage& page,
                                  std::vector<std::string>& eudoraCandidates,
                                  std::vector<std::string>& installCandidates,
                                  SecondsClock& clock) {
    // Nothing here owns the window, so the returned pointer is good only until the search has
    // ended and the event loop has deleted it.
    auto* dialog = new SearchDialog(frame, page, eudoraCandidates, installCandidates, clock);
    ShowModelessOverMain(*dialog, &frame);
    return dialog;
}

SearchDialog::SearchDialog(WizardFrame& owner, CBasePage& toTell,
                           std::vector<std::string>& eudoraCandidates,
                           std::vector<std::string>& installCandidates, SecondsClock& seconds)
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      frame(owner),
      page(toTell),
      search(std::make_unique<InstallSearch>(eudoraCandidates, installCandidates)),
      clock(seconds) {
    setAttribute(Qt::WA_DeleteOnClose);
    // The templates are compiled in, and the tests build every one.
    (void)BuildFromTemplate(kTemplate, *this);
    SetNormalFont(owner.palette(), *this, {kText, kStopButton});
    if (auto* stop = qobject_cast<QPushButton*>(FindControl(*this, kStopButton)))
        connect(stop, &QPushButton::clicked, this, &SearchDialog::reject);
    iconControl = FindControl<QLabel>(*this, kIconControl);
    // Loads the five icons, 414 to 418, in advance, so that a turn only swaps a pixmap.
    for (int i = 0; i < kIconCount; ++i) {
        icons[static_cast<size_t>(i)] =
            QPixmap::fromImage(LoadIconResource(static_cast<uint16_t>(kFirstIcon + i)));
    }
    frame.idle().SetIdleTask(this);
    // Counting from now leaves the template's own picture in place until the clock's next second.
    lastTurn = clock.NowSeconds();
}

SearchDialog* SearchDialog::Running() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        // The class has no Q_OBJECT macro, so qobject_cast cannot pick it out; dynamic_cast can.
        // The visibility test passes over a window that has ended but still awaits its deletion.
        auto* search = dynamic_cast<SearchDialog*>(window);
        if (search != nullptr && search->isVisible())
            return search;
    }
    return nullptr;
}

SearchDialog::~SearchDialog() {
    frame.idle().ClearIdleTask(this);
}

void SearchDialog::IdleStep(bool& done) {
    done = false;
    // EndSearch has already dropped the search; a late idle call just reports that it is done.
    if (!search) {
        done = true;
        return;
    }
    search->WalkStep(done);
    if (done) {
        EndSearch();
        return;
    }
    TurnIcon();
}

void SearchDialog::TurnIcon() {
    const int64_t now = clock.NowSeconds();
    // Many slices can fall into one second, and they leave the icon alone. After a slice of
    // several seconds the icon still moves on by one only.
    if (now <= lastTurn)
        return;
    lastTurn = now;
    // Goes from -1 to 0, then up to 4 and back to 0.
    currentIcon = (currentIcon + 1) % kIconCount;
    if (iconControl != nullptr)
        iconControl->setPixmap(icons[static_cast<size_t>(currentIcon)]);
}

void SearchDialog::reject() {
    EndSearch();
}

void SearchDialog::closeEvent(QCloseEvent* event) {
    // An accepted close also makes Qt delete the window through WA_DeleteOnClose; Qt allows this
    // beside the deleteLater in EndSearch.
    event->accept();
    EndSearch();
}

// The page is told first, then the window goes; the lists keep what was
// found so far.
void SearchDialog::EndSearch() {
    // Closing or stopping the window can come after the end, since deletion is deferred; the page
    // must hear of it once only.
    if (ended)
        return;
    ended = true;
    frame.idle().ClearIdleTask(this);
    // Dropped before the page is told, so the search no longer exists when the page reads the
    // lists.
    search.reset();
    // A search the user stopped also reports true, unlike a stopped job in ProgressDialog.
    page.OnJobFinished(true);
    hide();
    deleteLater();
}

}  // namespace wizard
