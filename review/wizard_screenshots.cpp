// Writes a PNG of every page of the wizard and of each of its dialogs, drawn
// on Qt's offscreen platform, for review: the pages as the user meets them on
// the drive map of the environment (scripts/wizard-screenshots sets up the
// demo drive), the dialogs as their classes show them with sample texts.
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QPixmap>
#include <cstdio>
#include <string>

#include "core/import_job.h"
#include "core/progress_task.h"
#include "core/resources.h"
#include "core/text_ids.h"
#include "platform/resource_store.h"
#include "resources/program_resources.h"
#include "wizard/base_page.h"
#include "wizard/collision_dialogs.h"
#include "wizard/directory_chooser.h"
#include "wizard/idle_processing.h"
#include "wizard/progress_dialog.h"
#include "wizard/search_dialog.h"
#include "wizard/suite_running_dialog.h"
#include "wizard/ui_palette.h"
#include "wizard/wizard_frame.h"
#include "wizard/wizard_start.h"

namespace {

// The longest the disk search may take on the demo drive.
constexpr int kSearchMilliseconds = 60000;

// A job that stays half done, for the progress window.
class HalfDoneJob : public core::ProgressTask {
  public:
    bool Step(bool& done) override {
        done = false;
        return true;
    }
    void Release() override { delete this; }
    int GetPercent() override { return 50; }
};

class SteppedClock : public wizard::SecondsClock {
  public:
    int64_t NowSeconds() override { return now; }
    int64_t now = 0;
};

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

// Shows a dialog as the user meets it, saves it and puts it away.
bool SaveDialog(QDialog& dialog, const QString& out, const QString& name) {
    dialog.show();
    const bool saved = Save(dialog, out, name);
    dialog.hide();
    return saved;
}

// The progress window with its bar at a third, as after the first second.
bool SaveProgress(wizard::IdleProcessing& idle, const QString& out) {
    SteppedClock clock;
    bool ended = false;
    auto* progress = new wizard::ProgressDialog(
        new HalfDoneJob, core::LoadText(core::TextId::kImportingMailboxes), idle,
        [&ended](bool) { ended = true; }, clock);
    progress->show();
    bool done = false;
    progress->IdleStep(done);
    clock.now = 1;
    progress->IdleStep(done);
    const bool saved = Save(*progress, out, QStringLiteral("dialog-403-progress"));
    progress->Stop();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return saved && ended;
}

bool SaveDialogs(wizard::IdleProcessing& idle, const QString& out) {
    wizard::SuiteRunningDialog suiteRunning([] { return true; });
    bool saved = SaveDialog(suiteRunning, out, QStringLiteral("dialog-426-suite-running"));
    saved = SaveProgress(idle, out) && saved;
    wizard::MailboxExistsDialog mailboxExists("Work\\Projects");
    saved = SaveDialog(mailboxExists, out, QStringLiteral("dialog-404-mailbox-exists")) && saved;
    wizard::AddressBookExistsDialog addressBookExists("C:\\AddrBks\\nndbase.ldi");
    saved = SaveDialog(addressBookExists, out, QStringLiteral("dialog-405-address-book-exists")) &&
            saved;
    wizard::DirectoriesDialog directories(core::LoadText(core::TextId::kSaveAddressBooksIn),
                                          "C:\\EUDORA\\", nullptr);
    saved = SaveDialog(directories, out, QStringLiteral("dialog-424-directories")) && saved;
    wizard::NewFolderDialog newFolder("C:\\EUDORA", nullptr);
    saved = SaveDialog(newFolder, out, QStringLiteral("dialog-425-new-folder")) && saved;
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
    const bool dialogs = SaveDialogs(idle, out);
    return pages && dialogs ? 0 : 1;
}
