// Writes a PNG of every page of the wizard and of each of its dialogs, drawn
// on Qt's offscreen platform, for review: the pages as the user meets them on
// the drive map of the environment (scripts/wizard-screenshots sets up the
// demo drive), the dialogs as their classes or, for those this program does
// not drive, as their templates build.
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QPixmap>
#include <cstdio>
#include <string>

#include "core/import_job.h"
#include "core/resources.h"
#include "platform/resource_store.h"
#include "resources/program_resources.h"
#include "wizard/base_page.h"
#include "wizard/dialog_builder.h"
#include "wizard/idle_processing.h"
#include "wizard/search_dialog.h"
#include "wizard/suite_running_dialog.h"
#include "wizard/ui_palette.h"
#include "wizard/wizard_frame.h"
#include "wizard/wizard_start.h"

namespace {

// The longest the disk search may take on the demo drive.
constexpr int kSearchMilliseconds = 60000;

// The dialogs shown as their templates build.
constexpr uint16_t kTemplateDialogs[] = {403, 404, 405, 424, 425};

bool Save(QWidget& widget, const QString& directory, const QString& name) {
    QApplication::processEvents();
    const QString path = directory + QLatin1Char('/') + name + QStringLiteral(".png");
    if (!widget.grab().save(path)) {
        std::fprintf(stderr, "wizard-screenshots: cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

QString PageName(const wizard::WizardFrame& frame) {
    const int index = wizard::PageIndex(frame.currentPage()->pageId());
    return QStringLiteral("page-%1").arg(index + 1);
}

// The pages in turn: Next from the welcome page (the disk search), Next
// from the directories page (its checks), then Skip, which runs no import.
bool SavePages(wizard::WizardFrame& frame, wizard::IdleProcessing& idle, const QString& out) {
    bool saved = Save(frame, out, PageName(frame));
    frame.GoForward(true);
    if (wizard::SearchDialog* search = wizard::SearchDialog::Running())
        saved = Save(*search, out, QStringLiteral("dialog-401-search")) && saved;
    wizard::RunUntilIdle(idle, kSearchMilliseconds);
    saved = Save(frame, out, PageName(frame)) && saved;
    frame.GoForward(true);
    wizard::RunUntilIdle(idle, kSearchMilliseconds);
    while (frame.currentPage()->pageId() != wizard::PageId::done) {
        saved = Save(frame, out, PageName(frame)) && saved;
        const wizard::PageId before = frame.currentPage()->pageId();
        frame.GoForward(false);
        wizard::RunUntilIdle(idle, kSearchMilliseconds);
        if (frame.currentPage()->pageId() == before)
            return false;
    }
    return Save(frame, out, PageName(frame)) && saved;
}

bool SaveDialogs(const QString& out) {
    wizard::SuiteRunningDialog suiteRunning([] { return true; });
    suiteRunning.show();
    bool saved = Save(suiteRunning, out, QStringLiteral("dialog-426-suite-running"));
    suiteRunning.hide();
    for (uint16_t id : kTemplateDialogs) {
        QDialog dialog;
        if (!wizard::BuildFromTemplate(id, dialog)) {
            std::fprintf(stderr, "wizard-screenshots: template %u does not build\n", id);
            saved = false;
            continue;
        }
        dialog.show();
        saved = Save(dialog, out, QStringLiteral("dialog-%1-template").arg(id)) && saved;
        dialog.hide();
    }
    return saved;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: wizard-screenshots DIRECTORY\n");
        return 2;
    }
    platform::InstallResources(&resources::ProgramResources());
    if (!core::LoadProgramTexts())
        return 1;
    int qtArgc = 1;
    QApplication application(qtArgc, argv);
    wizard::SetUpApplication(application);
    const QString out = QString::fromLocal8Bit(argv[1]);

    wizard::IdleProcessing idle;
    wizard::UiPalette palette;
    core::ImportJob job;
    wizard::WizardFrame frame(job, idle, palette);
    if (!frame.created())
        return 1;
    frame.show();
    const bool pages = SavePages(frame, idle, out);
    const bool dialogs = SaveDialogs(out);
    return pages && dialogs ? 0 : 1;
}
