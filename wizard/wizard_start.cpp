#include "wizard/wizard_start.h"

#include <QApplication>
#include <QPalette>
#include <QStyleFactory>
#include <memory>

#include "platform/message_box.h"
#include "quillpost/running_suite.h"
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

// The wizard's messages go to boxes while it runs.
class ScopedPresenter {
  public:
    explicit ScopedPresenter(platform::MessagePresenter& presenter)
        : previous(platform::SetMessagePresenter(&presenter)) {}
    ~ScopedPresenter() { platform::SetMessagePresenter(previous); }
    ScopedPresenter(const ScopedPresenter&) = delete;
    ScopedPresenter& operator=(const ScopedPresenter&) = delete;

  private:
    platform::MessagePresenter* previous;
};

}  // namespace

void SetUpApplication(QApplication& application) {
    application.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QPalette palette = application.palette();
    const QColor lightGrey(192, 192, 192);
    palette.setColor(QPalette::Window, lightGrey);
    palette.setColor(QPalette::Button, lightGrey);
    application.setPalette(palette);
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
    ScopedPresenter presenting(messages);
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
