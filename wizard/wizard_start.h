// The wizard's part of start-up, for a command line without "-c": the Qt
// application with the dialogs' light grey, the main window, the wait for a
// running suite in its dialog, then the event loop until the window closes.
#pragma once

#include <string>

#include "wizard/import_results.h"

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
    noDisplay,          // no display named could be reached
    interrupted,        // a stopping signal ended it; the running job was let go of
};

struct WizardOutcome {
    WizardEnd end = WizardEnd::closed;
    int signal = 0;  // interrupted: the signal's number
    // closed or interrupted: what the imports did; the report names the
    // profile once an import ran.
    ImportResults results;
};

// The platforms Qt tries in turn: the one QT_QPA_PLATFORM names, else X
// and Wayland as their variables are set; then offscreen, which Qt takes
// when none of them can be reached, in place of aborting the program.
struct PlatformChoice {
    std::string platforms;                 // separated by ';'
    bool offscreenMeansNoDisplay = false;  // offscreen is only the last resort
};
PlatformChoice PlatformsToTry();

// What the program's options ask of the wizard.
struct WizardStart {
    bool modernForm = false;  // --modern: the mailboxes written for today's readers
    unsigned jobs = 1;        // --jobs: mailboxes converted at once
};

// The widget classes to which a desktop theme may give colours of their own.
inline constexpr const char* kThemedPaletteClasses[] = {
    "QAbstractButton",  "QToolButton",    "QCheckBox",
    "QRadioButton",     "QHeaderView",    "QAbstractItemView",
    "QMessageBoxLabel", "QTabBar",        "QLabel",
    "QGroupBox",        "QMenu",          "QMenuBar",
    "QTextEdit",        "QTextControl",   "QLineEdit",
    "QComboBox",        "QPlainTextEdit",
};

// The look every window of the wizard shares: one style and the classic
// colours, the same on a light or a dark desktop.
void SetUpApplication(QApplication& application);

// The program's texts must be loaded. The stopping signals end it as
// interrupted (InterruptWatch).
WizardOutcome RunWizard(core::ImportJob& job, const WizardStart& start);

}  // namespace wizard
