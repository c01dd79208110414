// The wizard's one main window: fixed in size and place, with the step list
// on the left, the page area on the right and the button bar along the
// bottom. It creates the six pages once, shows one at a time, and moves
// between them by the pages' answers.
#pragma once

#include <QWidget>
#include <array>
#include <optional>

#include "core/collision.h"
#include "core/progress_task.h"
#include "mailbox/modern_counts.h"
#include "wizard/engine_hooks.h"
#include "wizard/import_results.h"
#include "wizard/page_navigation.h"

namespace core {
struct ImportJob;
}

namespace wizard {

class CBasePage;
class IdleProcessing;
class StepsView;
class UiPalette;
class WizardView;

// The outer rectangle of the main window on a desktop of that size: the
// window's size centred, halves rounded toward zero (92, 73 on 640 x 480).
QRect MainWindowRect(const QSize& desktop);

// Where the window's outer top-left goes in the screen's available area
// (the desktop less its panels): centred as MainWindowRect centres it, but
// never left of or above the area, so that the title bar can be reached
// when the window is larger than the area.
QPoint MainWindowPosition(const QRect& available);

// The size of the client area inside the window's thin border and caption.
QSize MainWindowClientSize();

class WizardFrame : public QWidget {
  public:
    // Creates the window, placed on the primary screen, with its pages, bar
    // and list, and shows the welcome page; the window itself stays hidden.
    WizardFrame(core::ImportJob& job, IdleProcessing& idle, UiPalette& palette);
    ~WizardFrame() override;

    // Makes the page the visible current page and highlights its step.
    void ShowPage(CBasePage* page);
    // Leaves the current page forwards, with its check (Next) or without
    // (Skip, or a job that succeeded).
    void GoForward(bool check);
    void GoBack();

    CBasePage* currentPage() const { return current; }
    CBasePage* page(PageId id) const;
    WizardView& buttonBar() const { return *bar; }
    StepsView& stepList() const { return *steps; }
    // The rectangle the pages are centred in, in client coordinates.
    QRect pageArea() const { return area; }

    // Puts the keyboard focus where the current page wants it, else on the
    // default button (Next, or Finished).
    void FocusCurrentPage();

    // False when a page could not be built from its template.
    bool created() const;

    core::ImportJob& job() const { return importJob; }
    IdleProcessing& idle() const { return idleProcessing; }
    UiPalette& palette() const { return uiPalette; }
    // What the imports of the pages did, item by item, for the done page.
    core::RunReport& report() { return importResults.report; }
    // With how each import ended, for the done page and the program's summary.
    ImportResults& results() { return importResults; }
    // The mailboxes are written in the modern form, for today's mail readers.
    void UseModernForm() { modernForm.emplace(); }
    // The mailboxes page's choice of the form, before each import.
    void ChooseModernForm(bool modern);
    // What the modern form's rewrites touched; nullptr without it.
    mailbox::ModernCounts* modernCounts() { return modernForm ? &*modernForm : nullptr; }
    // Mailboxes converted at once by the mailbox imports.
    void UseJobs(unsigned jobs) { mailboxJobs = jobs; }
    unsigned jobs() const { return mailboxJobs; }

    // The hooks that show the engines' jobs and questions (nullptr: none).
    void SetEngineHooks(EngineHooks* engineHooks) { hooks = engineHooks; }
    // Starts task (titled titleId) under the progress window of the hooks;
    // without hooks it runs to its end here.
    JobStart StartJob(core::ProgressTask& task, uint16_t titleId);
    // Asks the user about existing targets (nullptr without hooks: such a
    // question is answered cancel).
    core::CollisionPrompter* prompter() const;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // While a background job runs the window is disabled and does not close.
    void closeEvent(QCloseEvent* event) override;

  private:
    void CreatePages();
    void Navigate(std::optional<int> target);

    core::ImportJob& importJob;
    IdleProcessing& idleProcessing;
    UiPalette& uiPalette;
    ImportResults importResults;
    std::optional<mailbox::ModernCounts> modernForm;
    unsigned mailboxJobs = 1;
    EngineHooks* hooks = nullptr;
    std::array<CBasePage*, kPageCount> pages{};
    CBasePage* current = nullptr;
    CBasePage* previous = nullptr;
    WizardView* bar = nullptr;
    StepsView* steps = nullptr;
    QRect area;
};

}  // namespace wizard
