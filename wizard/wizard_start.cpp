/*
 * Runs the wizard from Qt's start to the final outcome. RunWizard picks the platforms for Qt to
 * try, creates the application and the main window, installs the message presenter and hooks, and
 * waits for a running suite to quit before it shows the window. When the event loop ends,
 * ResultsOf moves the results out of the frame. Each early return names its reason in the outcome,
 * and the locals are declared so that whatever uses another object is destroyed before it.
 */
#include "wizard/wizard_start.h"

#include <QApplication>
#include <QPalette>
#include <QStyleFactory>
#include <QToolTip>
#include <algorithm>
#include <iterator>
#include <memory>
#include <optional>
#include <string>

#include "core/import_job.h"
#include "platform/message_box.h"
#include "platform/system.h"
#include "quillpost/running_suite.h"
#include "wizard/base_page.h"
#include "wizard/engine_hooks.h"
#include "wizard/idle_processing.h"
#include "wizard/interrupt_watch.h"
#include "wizard/message_box_presenter.h"
#include "wizard/suite_running_dialog.h"
#include "wizard/ui_palette.h"
#include "wizard/wizard_frame.h"

namespace wizard {
namespace {

// Qt reads its own options from the arguments; the wizard's command line is
// the program's, so Qt sees only the program name and the platforms to try.
char kProgramName[] = "postrider-import";
// Not const, because argv takes pointers to plain char.
char kPlatformOption[] = "-platform";
constexpr char kOffscreen[] = "offscreen";

// Installs a program-wide hook (the messages) for the life of the wizard,
// and puts back the one before.
template <class Hook>
class ScopedHook {
  public:
    using Setter = Hook* (*)(Hook*);
    // The setter returns the hook it replaces, which the destructor hands back to it.
    ScopedHook(Setter setter, Hook& hook) : set(setter), previous(setter(&hook)) {}
    ~ScopedHook() { set(previous); }
    // A copy would put the previous hook back a second time.
    ScopedHook(const ScopedHook&) = delete;
    ScopedHook& operator=(const ScopedHook&) = delete;

  private:
    Setter set;
    Hook* previous;
};

bool IsSet(const char* name) {
    const std::optional<std::string> value = platform::GetEnvironment(name);
    return value && !value->empty();
}

}  // namespace

PlatformChoice PlatformsToTry() {
    PlatformChoice choice;
    if (const std::optional<std::string> named = platform::GetEnvironment("QT_QPA_PLATFORM");
        named && !named->empty()) {
        // A platform named by the user replaces the display checks altogether.
        choice.platforms = *named;
    } else {
        if (IsSet("DISPLAY"))
            choice.platforms = "xcb";
        if (IsSet("WAYLAND_DISPLAY"))
            choice.platforms += choice.platforms.empty() ? "wayland" : ";wayland";
    }
    // Offscreen was asked for here, so ending up on it does not mean that a display is lacking.
    if (choice.platforms.find(kOffscreen) != std::string::npos)
        return choice;
    // With both displays set the list is "xcb;wayland;offscreen", which Qt tries in order. Qt
    // aborts the program when no platform can be loaded; the last entry lets it start, so that
    // RunWizard can report noDisplay instead.
    choice.platforms += choice.platforms.empty() ? kOffscreen : std::string(";") + kOffscreen;
    choice.offscreenMeansNoDisplay = true;
    return choice;
}

void SetUpApplication(QApplication& application) {
    application.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    const QPalette palette = ClassicPalette();
    application.setPalette(palette);
    // A desktop theme may give these classes colours of their own.
    for (const char* themed : kThemedPaletteClasses)
        QApplication::setPalette(palette, themed);
    QToolTip::setPalette(palette);
}

namespace {

WizardOutcome Interrupted() {
    return WizardOutcome{WizardEnd::interrupted, platform::InterruptSignal(), {}};
}

ImportResults ResultsOf(WizardFrame& frame, const core::ImportJob& job) {
    // The page lets go of the job before the results are moved away from the frame.
    if (CBasePage* page = frame.currentPage())
        page->LetGoOfJob();
    ImportResults results = std::move(frame.results());
    const ImportResult* ends[] = {&results.mailboxes, &results.addressBooks, &results.settings};
    // The profile is named only if at least one import has run.
    if (std::any_of(std::begin(ends), std::end(ends),
                    [](const ImportResult* result) { return result->end != ImportEnd::notRun; }))
        results.report.profileName = job.profileName;
    if (const CBasePage* page = frame.currentPage())
        results.lastPage = page->pageId();
    return results;
}

}  // namespace

WizardOutcome RunWizard(core::ImportJob& job, const WizardStart& start) {
    // Must outlive the application: argv points into this string, and Qt needs its arguments for
    // as long as the application exists.
    PlatformChoice choice = PlatformsToTry();
    int argc = 3;
    char* argv[] = {kProgramName, kPlatformOption, choice.platforms.data(), nullptr};
    QApplication application(argc, argv);
    if (choice.offscreenMeansNoDisplay && QGuiApplication::platformName() == kOffscreen)
        return {WizardEnd::noDisplay, 0, {}};
    SetUpApplication(application);

    IdleProcessing idle;
    platform::InstallInterruptHandler();
    InterruptWatch watch(idle, [] { QApplication::exit(); });
    UiPalette palette;
    // Declared after the application and the palette, so the window is destroyed before both.
    auto frame = std::make_unique<WizardFrame>(job, idle, palette);
    if (!frame->created())
        return {WizardEnd::noWindow, 0, {}};
    if (start.modernForm)
        frame->UseModernForm();
    frame->UseJobs(start.jobs);
    MessageBoxPresenter messages(frame.get());
    // Declared after messages, so the earlier presenter is back in place before messages is
    // destroyed.
    ScopedHook<platform::MessagePresenter> presenting(platform::SetMessagePresenter, messages);
    EngineHooks hooks(*frame);
    if (quillpost::IsSuiteRunning()) {
        SuiteRunningDialog waiting([] { return quillpost::IsSuiteRunning(); });
        waiting.exec();
        if (platform::InterruptRequested())
            return Interrupted();
        // The dialog closes both on Cancel and when the suite has gone, so the suite is looked for
        // once more to tell the two apart.
        if (quillpost::IsSuiteRunning())
            return {WizardEnd::suiteStillRunning, 0, {}};
    }
    frame->show();
    application.exec();
    WizardOutcome outcome = platform::InterruptRequested() ? Interrupted() : WizardOutcome{};
    // Collected after an interrupt too, so that imports already done are still reported.
    outcome.results = ResultsOf(*frame, job);
    return outcome;
}

}  // namespace wizard
