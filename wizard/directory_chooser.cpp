/*
 * Shows a browsable directory list, a drive box and a prompt for a new folder, as Qt widgets laid
 * over the plain models DirectoryLines and DriveList. The models build the rows and the widgets
 * copy them one for one, so a row number means the same in both. A click changes just the widget's
 * row; the selection getters turn that row into a path. In the main dialog, moves go through
 * MoveTo, which takes the path back from the list, so the path drawn is the one listed.
 */
#include "wizard/directory_chooser.h"

#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>

#include "core/file_utils.h"
#include "core/messages.h"
#include "core/path_utils.h"
#include "core/resources.h"
#include "core/text_ids.h"
#include "platform/drive_map.h"
#include "platform/file_system.h"
#include "wizard/ansi_text.h"
#include "wizard/artwork.h"
#include "wizard/dialog_builder.h"
#include "wizard/ui_helpers.h"

namespace wizard {
namespace {

constexpr int kPictureWidth = 16;
// Counted from the picture's left edge, so a picture 16 pixels wide leaves a gap of 4 before the
// text.
constexpr int kTextAfterPicture = 20;
constexpr int kOpenFolder = 1;
constexpr int kClosedFolder = 0;
// Positions in the drive strip, counted from 0: the network picture starts at x = 2 * 16 = 32.
constexpr int kRemovableDrive = 0;
constexpr int kFixedDrive = 1;
constexpr int kNetworkDrive = 2;
// Holds a directory line's signed indent, which the delegate reads back when painting.
constexpr int kValueRole = Qt::UserRole;

// Control ids of the two templates.
constexpr uint16_t kOkButton = 1;
constexpr uint16_t kCancelButton = 2;
constexpr uint16_t kNewFolderButton = 3;
constexpr uint16_t kNewFolderParent = 1029;
constexpr uint16_t kNewFolderName = 1030;
constexpr uint16_t kTitleText = 1031;
// Its rectangle marks where paintEvent draws the current path.
constexpr uint16_t kPathPlaceHolder = 1032;
constexpr uint16_t kDirectoryListId = 1033;
constexpr uint16_t kDriveComboId = 1034;

// Loaded on the first call and then kept, because each painted line asks for it.
const QImage& FolderPictures() {
    static const QImage strip = LoadBitmapResource(core::BitmapId::kFolders);
    return strip;
}

// A drive picture for the box, its key colour made transparent.
QIcon DrivePicture(int index) {
    static const QImage strip = LoadBitmapResource(core::BitmapId::kDrives);
    // The copy leaves the shared strip unchanged, and ARGB32 gives it the alpha channel that the
    // cleared pixels need.
    QImage picture = strip.copy(index * kPictureWidth, 0, kPictureWidth, kStripImageHeight)
                         .convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            // Alpha is forced to opaque on both sides so that the colour alone decides the match.
            if ((picture.pixel(x, y) | 0xFF000000u) == (kTransparentKey | 0xFF000000u))
                picture.setPixel(x, y, qRgba(0, 0, 0, 0));
        }
    }
    return QIcon(QPixmap::fromImage(picture));
}

// Draws a directory line: its picture at its indent, then its text in lower
// case; the selection in the highlight colours.
class DirectoryLineDelegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const bool selected = (option.state & QStyle::State_Selected) != 0;
        const QPalette& palette = option.palette;
        painter->fillRect(option.rect, selected ? palette.color(QPalette::Highlight) : Qt::white);
        // One number carries two facts: 14 is an ancestor at 14 pixels with the open folder, -24 a
        // subdirectory at 24 pixels with the closed one.
        const int value = index.data(kValueRole).toInt();
        const int indent = value < 0 ? -value : value;
        const int picture = value < 0 ? kClosedFolder : kOpenFolder;
        const QPoint at(option.rect.left() + indent, option.rect.top() + 1);
        DrawStripImage(*painter, FolderPictures(), at, picture, kPictureWidth);
        painter->setPen(selected ? palette.color(QPalette::HighlightedText) : QColor(Qt::black));
        QRect text = option.rect;
        // With an indent of 14 the text starts 14 + 20 = 34 pixels from the line's left edge.
        text.setLeft(at.x() + kTextAfterPicture);
        painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                          index.data(Qt::DisplayRole).toString().toLower());
        if ((option.state & QStyle::State_HasFocus) != 0) {
            painter->setPen(QPen(Qt::black, 1, Qt::DotLine));
            // A one-pixel outline reaches one pixel past the rectangle's width and height, so it
            // is shrunk to stay inside the line.
            painter->drawRect(option.rect.adjusted(0, 0, -1, -1));
        }
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
        // The extra pixel matches the offset paint leaves above the picture; a taller font sets
        // the height instead.
        return {-1, std::max(kStripImageHeight + 1, option.fontMetrics.height())};
    }
};

}  // namespace

DirectoryListBox::DirectoryListBox(QWidget* parent) : QListWidget(parent) {
    setItemDelegate(new DirectoryLineDelegate(this));
    // Lets Qt measure one line for all of them, which holds as long as sizeHint ignores the index.
    setUniformItemSizes(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

bool DirectoryListBox::SetPath(std::string_view path) {
    const bool listed = lines_.SetPath(path);
    // Needed after a failure too, since the model then lists the previous path again and may have
    // rebuilt its lines.
    Refill();
    return listed;
}

void DirectoryListBox::Refill() {
    clear();
    for (const DirectoryLine& line : lines_.lines()) {
        // Passing the list as parent appends the entry and hands over its ownership, so the rows
        // keep the order of the lines.
        auto* entry = new QListWidgetItem(ToQString(line.text), this);
        entry->setData(kValueRole, line.value);
    }
    if (lines_.selected() >= 0)
        setCurrentRow(lines_.selected());
}

std::string DirectoryListBox::GetSelection() const {
    // The user's row is applied to a copy, so asking for the selection leaves the model as it was.
    // With no current row, -1 gives the listed path itself.
    DirectoryLines chosen = lines_;
    chosen.Select(currentRow());
    return chosen.GetSelection();
}

DriveComboBox::DriveComboBox(QWidget* parent)
    : QComboBox(parent), drives_(DriveList::FromDriveMap()) {
    for (const std::string& item : drives_.items()) {
        const char letter = DriveList::DriveLetterOf(item);
        // Stays in force for an item without a drive letter and for types other than removable or
        // network.
        int picture = kFixedDrive;
        if (letter != 0) {
            // Drives are numbered from 0 for A, so 'C' - 'A' asks about drive 2.
            const platform::DriveType type = platform::Files().GetDriveType(letter - 'A');
            if (type == platform::DriveType::removable)
                picture = kRemovableDrive;
            else if (type == platform::DriveType::network)
                picture = kNetworkDrive;
        }
        const QString shown =
            letter != 0 ? QString(QChar(letter)).toLower() + ':' : ToQString(item);
        // Items are added in the model's order, so the box index can be handed to
        // DriveList::Select.
        addItem(DrivePicture(picture), shown, QString::fromStdString(item));
    }
}

void DriveComboBox::ShowSelection() {
    // Without the blocker, setting the index from code would emit currentIndexChanged and run
    // OnDriveChanged again from within itself.
    const QSignalBlocker quiet(this);
    setCurrentIndex(drives_.selected());
}

bool DriveComboBox::SelectDrive(char letter) {
    const bool found = drives_.SelectDrive(letter);
    ShowSelection();
    return found;
}

char DriveComboBox::SelectFirstFixedDrive() {
    const char letter = drives_.SelectFirstFixedDrive();
    ShowSelection();
    return letter;
}

std::string DriveComboBox::GetSelectedDrive() const {
    // The drive the user picked is known to the box alone until its index is applied to this copy.
    DriveList chosen = drives_;
    chosen.Select(currentIndex());
    return chosen.GetSelectedDrive();
}

NewFolderDialog::NewFolderDialog(std::string_view parentPath, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      parentPath_(parentPath) {
    // Lets accept append the typed name directly to the parent path.
    core::AddTrailingBackslash(parentPath_);
    if (!BuildFromTemplate(core::DialogId::kNewFolder, *this))
        return;
    if (auto* display = FindControl<QLabel>(*this, kNewFolderParent)) {
        display->setText(ToQString(parentPath_));
        FitWrappedText(*display);
    }
    nameEdit_ = FindControl<QLineEdit>(*this, kNewFolderName);
    nameEdit_->setText(ToQString(core::LoadText(core::TextId::kFolder)));
    // Typing replaces the default name.
    nameEdit_->selectAll();
    nameEdit_->setFocus();
    connect(FindControl<QPushButton>(*this, kOkButton), &QPushButton::clicked, this,
            &NewFolderDialog::accept);
    connect(FindControl<QPushButton>(*this, kCancelButton), &QPushButton::clicked, this,
            &NewFolderDialog::reject);
}

// A name with a character the ANSI code page lacks is kept in UTF-8, as
// the host names it.
std::string NewFolderDialog::newFolderName() const {
    // The edit stays null when the template could not be built.
    if (nameEdit_ == nullptr)
        return {};
    const std::optional<std::string> ansi = ToAnsi(nameEdit_->text());
    return ansi ? *ansi : nameEdit_->text().toStdString();
}

void NewFolderDialog::accept() {
    std::string directory = parentPath_ + newFolderName();
    core::AddTrailingBackslash(directory);
    // A file of that name is no folder to move into.
    if (core::MakeDirectory(directory, false) != platform::FsResult::ok ||
        !core::KnownToBeDirectory(directory)) {
        core::ShowMessage(core::TextId::kUnableToCreateDirectory, directory);
        // Leaving before QDialog::accept keeps the typed name on screen to be changed.
        return;
    }
    QDialog::accept();
}

DirectoriesDialog::DirectoriesDialog(std::string_view title, std::string_view initialPath,
                                     QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    // The size test comes first so that index 1 exists. A bare "c:" is too short and falls to the
    // Windows drive, where "C:\WINDOWS" is cut to "C:\".
    if (initialPath.size() >= 3 && initialPath[1] == ':')
        currentPath_ = std::string(initialPath);
    else
        currentPath_ = platform::CurrentDriveMap().windowsDirectory().substr(0, 3);
    // The template builder calls these for the two custom controls, and the assignment inside each
    // keeps the pointer. If the build fails before that, the members stay null.
    const ControlFactories factories = {
        {kDirectoryListId,
         [this](const core::DialogControl&, QWidget& dialog) {
             return directoryList_ = new DirectoryListBox(&dialog);
         }},
        {kDriveComboId,
         [this](const core::DialogControl&, QWidget& dialog) {
             return driveCombo_ = new DriveComboBox(&dialog);
         }},
    };
    if (!BuildFromTemplate(core::DialogId::kDirectories, *this, factories))
        return;
    if (auto* label = FindControl<QLabel>(*this, kTitleText)) {
        label->setText(ToQString(title));
        FitWrappedText(*label);
    }
    pathArea_ = FindControl(*this, kPathPlaceHolder)->geometry();
    newFolder_ = FindControl<QPushButton>(*this, kNewFolderButton);

    // A drive missing from the box is replaced by the first fixed one, so "q:\mail" without a Q:
    // may open at "C:\".
    if (currentPath_.empty() || !driveCombo_->SelectDrive(currentPath_[0])) {
        currentPath_ = std::string(1, driveCombo_->SelectFirstFixedDrive()) + ":\\";
    }
    // A path that does not exist yet (the default C:\AddrBks\ before the
    // first conversion) opens the chooser at its drive's root, not empty.
    if (!directoryList_->SetPath(currentPath_))
        directoryList_->SetPath(currentPath_.substr(0, 3));
    // Read back from the list because it may have opened at the root, and to drop a trailing
    // backslash: "c:\mail\" becomes "c:\mail".
    currentPath_ = directoryList_->GetCurrent();

    // QDialog::accept is virtual, so OK reaches the override below and the highlighted line is
    // taken first.
    connect(FindControl<QPushButton>(*this, kOkButton), &QPushButton::clicked, this,
            &QDialog::accept);
    connect(FindControl<QPushButton>(*this, kCancelButton), &QPushButton::clicked, this,
            &QDialog::reject);
    connect(newFolder_, &QPushButton::clicked, this, &DirectoriesDialog::OnNewFolder);
    connect(driveCombo_, &QComboBox::currentIndexChanged, this, &DirectoriesDialog::OnDriveChanged);
    connect(directoryList_, &QListWidget::itemDoubleClicked, this,
            &DirectoriesDialog::OnDirectoryDoubleClicked);
}

// The highlighted line is the user's choice, as a double click on it would
// have made it.
void DirectoriesDialog::accept() {
    // Without a list or a highlighted line, currentPath_ stands as the choice.
    if (directoryList_ != nullptr && directoryList_->currentRow() >= 0) {
        currentPath_ = directoryList_->GetSelection();
        // "c:\" has exactly three characters and must keep its backslash, as "c:" alone does not
        // name the root.
        if (currentPath_.size() > 3)
            RemoveTrailingBackslash(currentPath_);
    }
    QDialog::accept();
}

void DirectoriesDialog::MoveTo(std::string_view path) {
    directoryList_->SetPath(path);
    // The result of SetPath can be ignored: after a failure the list reports the previous
    // directory, and that is what is stored.
    currentPath_ = directoryList_->GetCurrent();
    // The path is painted on the dialog itself, so no child widget would refresh it.
    update(pathArea_);
}

// A drive that cannot be listed leaves the list where it was; the drive box
// goes back to the drive still shown.
void DirectoriesDialog::OnDriveChanged() {
    MoveTo(driveCombo_->GetSelectedDrive());
    // If d: cannot be listed while c:\mail is shown, the path still begins with c and the box
    // returns to c:.
    if (!currentPath_.empty())
        driveCombo_->SelectDrive(currentPath_[0]);
}

void DirectoriesDialog::OnDirectoryDoubleClicked() {
    MoveTo(directoryList_->GetSelection());
}

void DirectoriesDialog::OnNewFolder() {
    NewFolderDialog dialog(currentPath_, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    std::string path = currentPath_;
    // "c:\mail" needs the separator before the new name can follow it.
    core::AddTrailingBackslash(path);
    // The folder exists by now, as the dialog accepts only after creating it, and the drive stays
    // the same, so the box needs no change.
    MoveTo(path + dialog.newFolderName());
}

void DirectoriesDialog::paintEvent(QPaintEvent* event) {
    QDialog::paintEvent(event);
    QPainter painter(this);
    painter.setPen(Qt::black);
    // Lower case is for display; currentPath_ keeps its own spelling.
    painter.drawText(pathArea_, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     ToQString(currentPath_).toLower());
}

}  // namespace wizard
