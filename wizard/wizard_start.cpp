#include "wizard/wizard_start.h"

#include <QApplication>
#include <QPalette>
#include <QStyleFactory>
#include <QToolTip>
#include <memory>

#include "platform/message_box.h"
#include "quillpost/running_suite.h"
#include "wizard/engine_hooks.h"
#include "wizard/idle_processing.h"
#include "wizard/message_box_presenter.h"
#include "wizard/suite_running_dialog.h"
#include "wizard/ui_palette.h"
#include "wizard/wizard_frame.h"

namespace wizard {
namespace {

// Qt reads its own options from the arguments; the wizard's command line is
// the program's, so Qt sees only the program name.
char kProgramName[] = "postrider-import";

// Installs a program-wide hook (the messages) for the life of the wizard,
// and puts back the one before.
template <class Hook>
class ScopedHook {
  public:
    using Setter = Hook* (*)(Hook*);
    ScopedHook(Setter setter, Hook& hook) : set(setter), previous(setter(&hook)) {}
    ~ScopedHook() { set(previous); }
    ScopedHook(const ScopedHook&) = delete;
    ScopedHook& operator=(const ScopedHook&) = delete;

  private:
    Setter set;
    Hook* previous;
};

}  // namespace

void SetUpApplication(QApplication& application) {
    application.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    const QPalette palette = ClassicPalette();
    application.setPalette(palette);
    // A desktop theme may give these classes colours of their own.
    for (const char* themed : kThemedPaletteClasses)
        QApplication::setPalette(palette, themed);
    QToolTip::setPalette(palette);
}

WizardEnd RunWizard(core::ImportJob& job) {
    int argc = 1;
    char* argv[] = {kProgramName, nullptr};
    QApplication application(argc, argv);
    SetUpApplication(application);

    IdleProcessing idle;
    UiPalette palette;
    auto frame = std::make_unique<WizardFrame>(job, idle, palette);
    if (!frame->created())
        return WizardEnd::noWindow;
    MessageBoxPresenter messages(frame.get());
    ScopedHook<platform::MessagePresenter> presenting(platform::SetMessagePresenter, messages);
    EngineHooks hooks(*frame);
    if (quillpost::IsSuiteRunning()) {
        SuiteRunningDialog waiting([] { return quillpost::IsSuiteRunning(); });
        waiting.exec();
        if (quillpost::IsSuiteRunning())
            return WizardEnd::suiteStillRunning;
    }
    frame->show();
    application.exec();
    return WizardEnd::closed;
}

}  // namespace wizard
