// The wizard's part of start-up, for a command line without "-c ": the Qt
// application with the dialogs' light grey, the main window, the wait for a
// running suite in its dialog, then the event loop until the window closes.
#pragma once

class QApplication;

namespace core {
struct ImportJob;
}

namespace wizard {

enum class WizardEnd {
    closed,             // the user closed the wizard (Cancel, Finished)
    suiteStillRunning,  // the suite still ran when its dialog closed
    noWindow,           // the main window could not be created
    noTexts,            // the program's texts could not be loaded
};

// The look every window of the wizard shares: one style, and light grey
// behind dialogs and pages.
void SetUpApplication(QApplication& application);

// Needs a display (or QT_QPA_PLATFORM); the program's texts must be loaded.
WizardEnd RunWizard(core::ImportJob& job);

}  // namespace wizard
