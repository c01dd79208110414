// Writes a PNG of every page of the wizard and of each of its dialogs, drawn
// on Qt's offscreen platform, for review: the pages as the user meets them on
// the drive map of the environment (scripts/wizard-screenshots sets up a
// scratch copy of the demo drive, which the walk imports into), the dialogs
// as their classes show them with sample texts, and two message boxes:
// page 2's advice without a drive map and a refused folder name.
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QPalette>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <cstdio>
#include <string>
#include <utility>

#include "core/folder_name.h"
#include "core/import_job.h"
#include "core/messages.h"
#include "core/progress_task.h"
#include "core/resources.h"
#include "core/text_ids.h"
#include "platform/drive_map.h"
#include "platform/message_box.h"
#include "platform/resource_store.h"
#include "resources/program_resources.h"
#include "wizard/base_page.h"
#include "wizard/check_list_box.h"
#include "wizard/collision_dialogs.h"
#include "wizard/directory_choices.h"
#include "wizard/directory_chooser.h"
#include "wizard/engine_hooks.h"
#include "wizard/finish_page.h"
#include "wizard/idle_processing.h"
#include "wizard/mailbox_page.h"
#include "wizard/message_box_presenter.h"
#include "wizard/progress_dialog.h"
#include "wizard/progress_pacing.h"
#include "wizard/search_dialog.h"
#include "wizard/settings_page.h"
#include "wizard/suite_running_dialog.h"
#include "wizard/ui_palette.h"
#include "wizard/wizard_frame.h"
#include "wizard/wizard_start.h"
#include "wizard/wizard_view.h"

namespace {

// The longest the disk search or an import may take on the demo drive.
constexpr int kJobMilliseconds = 60000;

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

// Presses a button of the bar, then lets the job it starts (the disk
// search, an import under the progress window) run to its end.
void Press(wizard::WizardFrame& frame, wizard::IdleProcessing& idle, wizard::ButtonMask button) {
    frame.buttonBar().button(button)->click();
    wizard::RunUntilIdle(idle, kJobMilliseconds);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Presses Next on a page whose import runs under the progress window, and
// saves the window after its first idle call when the import is not over.
bool NextUnderProgress(wizard::WizardFrame& frame, wizard::IdleProcessing& idle, const QString& out,
                       const QString& name) {
    frame.buttonBar().button(wizard::Button::kNext)->click();
    bool saved = true;
    if (auto* progress = dynamic_cast<wizard::ProgressDialog*>(idle.idleTask())) {
        idle.OnIdle();
        if (idle.idleTask() == progress)
            saved = Save(*progress, out, name);
    }
    wizard::RunUntilIdle(idle, kJobMilliseconds);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return saved;
}

// The done page's Details window, saved once it is up and then closed.
bool SaveDetails(wizard::CFinishPage& done, const QString& out) {
    bool saved = false;
    QTimer::singleShot(0, [&saved, &out] {
        if (QWidget* window = QApplication::activeModalWidget()) {
            saved = Save(*window, out, QStringLiteral("dialog-details"));
            window->close();
        }
    });
    done.detailsButton()->click();
    return saved;
}

// The pages in turn as a user goes through them with Next: the disk search,
// the directories' checks, the mailboxes with Out unchecked imported under
// the progress window, the address books converted, the settings imported,
// and the done page with its Details.
bool SavePages(wizard::WizardFrame& frame, wizard::IdleProcessing& idle, const QString& out) {
    bool saved = Save(frame, out, PageName(frame));
    frame.buttonBar().button(wizard::Button::kNext)->click();
    if (wizard::SearchDialog* search = wizard::SearchDialog::Running())
        saved = Save(*search, out, QStringLiteral("dialog-401-search")) && saved;
    wizard::RunUntilIdle(idle, kJobMilliseconds);
    saved = Save(frame, out, PageName(frame)) && saved;
    Press(frame, idle, wizard::Button::kNext);
    if (frame.currentPage()->pageId() != wizard::PageId::mailboxes)
        return false;

    auto* mailboxes = static_cast<wizard::CMailboxPage*>(frame.currentPage());
    wizard::CCheckListBox* list = mailboxes->mailboxList();
    const int outbox = list->FindStringExact(0, "  Out");
    if (outbox >= 0) {
        list->SetCheck(outbox, wizard::CCheckListBox::kUnticked);
        list->setCurrentRow(outbox);
    }
    saved = Save(frame, out, PageName(frame)) && saved;
    saved = NextUnderProgress(frame, idle, out, QStringLiteral("dialog-403-progress-mailboxes")) &&
            saved;
    if (frame.currentPage()->pageId() != wizard::PageId::addressBooks)
        return false;
    saved = Save(frame, out, PageName(frame)) && saved;
    saved =
        NextUnderProgress(frame, idle, out, QStringLiteral("dialog-403-progress-address-books")) &&
        saved;
    if (frame.currentPage()->pageId() != wizard::PageId::settings)
        return false;
    auto* settings = static_cast<wizard::CSettingsPage*>(frame.currentPage());
    if (settings->importButton()->isEnabled())
        settings->importButton()->click();
    saved = Save(frame, out, PageName(frame)) && saved;
    Press(frame, idle, wizard::Button::kNext);
    if (frame.currentPage()->pageId() != wizard::PageId::done)
        return false;
    saved = Save(frame, out, PageName(frame)) && saved;
    return SaveDetails(static_cast<wizard::CFinishPage&>(*frame.currentPage()), out) && saved;
}

// Shows a dialog as the user meets it, saves it and puts it away.
bool SaveDialog(QDialog& dialog, const QString& out, const QString& name) {
    dialog.show();
    const bool saved = Save(dialog, out, name);
    dialog.hide();
    return saved;
}

// A job that stays on one mailbox of many, with a long name.
class SampleJob : public core::ProgressTask {
  public:
    bool Step(bool& done) override {
        done = false;
        return true;
    }
    int GetPercent() override { return 42; }
    core::ProgressItem CurrentItem() const override {
        return {"Work\\Customers\\Quarterly reports\\1997 second half, with attachments", 123, 300,
                core::TextId::kMailboxCount};
    }
};

// The progress window on the sample job, after one idle call.
bool SaveProgress(const QString& out) {
    wizard::IdleProcessing idle;
    SampleJob job;
    auto* progress =
        new wizard::ProgressDialog(job, core::LoadText(core::TextId::kImportingMailboxes), idle,
                                   nullptr, wizard::MonotonicMilliseconds());
    progress->show();
    bool done = false;
    progress->IdleStep(done);
    const bool saved = Save(*progress, out, QStringLiteral("dialog-403-progress-sample"));
    progress->Stop();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return saved;
}

bool SaveDialogs(const QString& out) {
    wizard::SuiteRunningDialog suiteRunning([] { return true; });
    bool saved = SaveDialog(suiteRunning, out, QStringLiteral("dialog-426-suite-running"));
    wizard::MailboxExistsDialog mailboxExists("Work\\Projects");
    saved = SaveDialog(mailboxExists, out, QStringLiteral("dialog-404-mailbox-exists")) && saved;
    wizard::AddressBookExistsDialog addressBookExists("C:\\AddrBks\\nndbase.ldi");
    saved = SaveDialog(addressBookExists, out, QStringLiteral("dialog-405-address-book-exists")) &&
            saved;
    wizard::DirectoriesDialog directories(core::LoadText(core::TextId::kSaveAddressBooksIn),
                                          "C:\\EUDORA\\", nullptr);
    saved = SaveDialog(directories, out, QStringLiteral("dialog-425-directories")) && saved;
    wizard::NewFolderDialog newFolder("C:\\EUDORA", nullptr);
    saved = SaveDialog(newFolder, out, QStringLiteral("dialog-424-new-folder")) && saved;
    return SaveProgress(out) && saved;
}

// The message box that show puts up over window, saved and closed.
template <typename Show>
bool SaveMessage(QWidget& window, const QString& out, const QString& name, Show show) {
    wizard::MessageBoxPresenter boxes(&window);
    platform::MessagePresenter* before = platform::SetMessagePresenter(&boxes);
    bool saved = false;
    QTimer::singleShot(0, [&saved, &out, &name] {
        if (QWidget* box = QApplication::activeModalWidget()) {
            saved = Save(*box, out, name);
            box->close();
        }
    });
    show();
    platform::SetMessagePresenter(before);
    return saved;
}

// Page 2's advice without a drive map, and the folder-name rule's messages.
bool SaveMessages(QWidget& window, const QString& out) {
    const platform::DriveMap drives = platform::CurrentDriveMap();
    platform::InstallDriveMap(platform::DriveMap::FromDrives({}, drives.windowsDirectory()));
    const wizard::DirectoryChoices choices;
    bool saved = SaveMessage(window, out, QStringLiteral("message-no-drive-map"),
                             [&choices] { (void)choices.SayWhatIsMissing(); });
    platform::InstallDriveMap(drives);
    saved = SaveMessage(window, out, QStringLiteral("message-folder-name"),
                        [] {
                            platform::PresentWarning(
                                core::kApplicationName,
                                core::FormatText(core::TextId::kFolderNameRefused, "Old:Mail",
                                                 core::FolderNameProblemText(
                                                     core::FolderNameProblem::reservedCharacter)));
                        }) &&
            saved;
    return saved;
}

// What a dark desktop scheme hands every application before the wizard sets
// its own colours.
void UseDarkDesktopPalette(QApplication& application) {
    const QColor window(53, 53, 53);
    const QColor base(35, 35, 35);
    QPalette dark;
    for (const auto& [role, colour] : {std::pair{QPalette::Window, window},
                                       {QPalette::WindowText, QColor(Qt::white)},
                                       {QPalette::Base, base},
                                       {QPalette::AlternateBase, window},
                                       {QPalette::Text, QColor(Qt::white)},
                                       {QPalette::Button, window},
                                       {QPalette::ButtonText, QColor(Qt::white)},
                                       {QPalette::ToolTipBase, base},
                                       {QPalette::ToolTipText, QColor(Qt::white)},
                                       {QPalette::Highlight, QColor(42, 130, 218)},
                                       {QPalette::HighlightedText, QColor(Qt::black)}}) {
        dark.setColor(role, colour);
    }
    application.setPalette(dark);
}

}  // namespace

int main(int argc, char** argv) {
    const bool dark = argc == 3 && std::string(argv[1]) == "--dark";
    if (argc != 2 && !dark) {
        std::fprintf(stderr, "usage: wizard-screenshots [--dark] DIRECTORY\n");
        return 2;
    }
    platform::InstallResources(&resources::ProgramResources());
    if (!core::LoadProgramTexts())
        return 1;
    int qtArgc = 1;
    QApplication application(qtArgc, argv);
    if (dark)
        UseDarkDesktopPalette(application);
    wizard::SetUpApplication(application);
    const QString out = QString::fromLocal8Bit(argv[argc - 1]);

    wizard::IdleProcessing idle;
    wizard::UiPalette palette;
    core::ImportJob job;
    wizard::WizardFrame frame(job, idle, palette);
    if (!frame.created())
        return 1;
    const wizard::EngineHooks hooks(frame);
    frame.show();
    const bool pages = SavePages(frame, idle, out);
    const bool dialogs = SaveDialogs(out);
    const bool messages = SaveMessages(frame, out);
    return pages && dialogs && messages ? 0 : 1;
}
