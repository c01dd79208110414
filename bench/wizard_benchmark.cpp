// The wizard's side of bench/wizard_benchmark.py: on Qt's offscreen platform,
// on the drive map of the environment, it goes through the wizard as a user
// does (the disk search, the directories as found, every mailbox checked
// into the folder "Eudora", N mailboxes converted at once as with the
// program's --jobs N) and prints how long the mailbox import took, from
// Next on the directories page (the checks and the mailbox catalogue, as the
// unattended run has them too) until the address-books page is up, Next on
// the mailboxes page pressed at once; and the part of it until the mailboxes
// page was up.
#include <QApplication>
#include <QPushButton>
#include <chrono>
#include <cstdio>
#include <string_view>

#include "core/import_job.h"
#include "core/resources.h"
#include "platform/resource_store.h"
#include "resources/program_resources.h"
#include "wizard/base_page.h"
#include "wizard/engine_hooks.h"
#include "wizard/idle_processing.h"
#include "wizard/page_navigation.h"
#include "wizard/ui_palette.h"
#include "wizard/wizard_frame.h"
#include "wizard/wizard_start.h"
#include "wizard/wizard_view.h"

namespace {

// The longest the disk search or the import may take.
constexpr int kJobMilliseconds = 30 * 60 * 1000;

void PressNext(wizard::WizardFrame& frame, wizard::IdleProcessing& idle) {
    frame.buttonBar().button(wizard::Button::kNext)->click();
    wizard::RunUntilIdle(idle, kJobMilliseconds);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

bool On(const wizard::WizardFrame& frame, wizard::PageId page, const char* what) {
    if (frame.currentPage()->pageId() == page)
        return true;
    std::fprintf(stderr, "wizard-benchmark: %s\n", what);
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    platform::InstallResources(&resources::ProgramResources());
    if (!core::LoadProgramTexts())
        return 1;
    int qtArgc = 1;
    QApplication application(qtArgc, argv);
    wizard::SetUpApplication(application);
    unsigned jobs = 0;
    if (argc != 3 || std::string_view(argv[1]) != "--jobs" ||
        std::sscanf(argv[2], "%u", &jobs) != 1 || jobs == 0) {
        std::fprintf(stderr,
                     "usage: wizard-benchmark --jobs N (on the drive map of the "
                     "environment)\n");
        return 2;
    }

    wizard::IdleProcessing idle;
    wizard::UiPalette palette;
    core::ImportJob job;
    wizard::WizardFrame frame(job, idle, palette);
    if (!frame.created())
        return 1;
    frame.UseJobs(jobs);
    const wizard::EngineHooks hooks(frame);
    frame.show();
    PressNext(frame, idle);
    if (!On(frame, wizard::PageId::directories, "the disk search found nothing"))
        return 1;

    const auto start = std::chrono::steady_clock::now();
    PressNext(frame, idle);
    if (!On(frame, wizard::PageId::mailboxes, "the mailboxes page did not come up"))
        return 1;
    const auto listed = std::chrono::steady_clock::now();
    PressNext(frame, idle);
    const auto end = std::chrono::steady_clock::now();
    if (!On(frame, wizard::PageId::addressBooks, "the mailbox import did not end well"))
        return 1;
    const std::chrono::duration<double> catalogue = listed - start;
    const std::chrono::duration<double> import = end - listed;
    std::printf("catalogue seconds: %.3f\n", catalogue.count());
    std::printf("import seconds: %.3f\n", (catalogue + import).count());
    return 0;
}
