/*
 * Both choosers follow one path: the DOS start directory becomes a host directory, the
 * string-table filter is rewritten for Qt, and a QFileDialog is given its mode. Run then shows the
 * dialog and turns the picked host path back into a DOS path. Paths are thus in DOS form on the
 * callers' side and in host form only inside the dialog.
 */
#include "wizard/file_dialogs.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QStringList>

#include "core/path_utils.h"
#include "core/resources.h"
#include "platform/dos_path.h"
#include "platform/drive_map.h"
#include "wizard/ansi_text.h"

namespace wizard {
namespace {

// Where a file dialog opens: the host directory of the DOS directory given,
// else that of drive C:, else the current directory.
QString HostDirectoryOf(const std::string& dosDirectory) {
    for (const std::string& candidate : {dosDirectory, std::string("C:\\")}) {
        std::string host;
        if (candidate.empty())
            continue;
        // Resolving alone is not enough: a path that leads to a file, or to nothing on the host,
        // is passed over as well.
        if (platform::ResolveDosPath(platform::CurrentDriveMap(), candidate, host) ==
                platform::FsResult::ok &&
            QFileInfo(QFile::decodeName(host.c_str())).isDir()) {
            return QFile::decodeName(host.c_str());
        }
    }
    return QString();
}

// Runs a file dialog made ready by the caller; the DOS path of the file.
std::optional<std::string> Run(QFileDialog& dialog, const std::string& initialName) {
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.selectFile(ToQString(initialName));
    // Both callers set a mode that allows a single file, so the first selected file is the whole
    // answer.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    // encodeName gives the file name's bytes in the host's encoding, the counterpart of decodeName
    // in HostDirectoryOf.
    const std::string host = QFile::encodeName(dialog.selectedFiles().first()).toStdString();
    return platform::AcceptPath(host);
}

}  // namespace

// Takes one name and pattern pair per round. "Mail|*.mbx;*.txt||" gives the name "Mail" and the
// pattern "*.mbx;*.txt", which become "Mail (*.mbx *.txt)"; what is left is "|", whose empty name
// ends the loop. Several pairs are joined with ";;".
QString ToQtFileFilter(std::string_view windowsFilter) {
    QStringList filters;
    while (!windowsFilter.empty()) {
        const size_t nameEnd = windowsFilter.find('|');
        if (nameEnd == std::string_view::npos || nameEnd == 0)
            break;
        const std::string_view name = windowsFilter.substr(0, nameEnd);
        std::string_view rest = windowsFilter.substr(nameEnd + 1);
        // A last pattern without a closing bar still counts: substr then takes all the rest, and
        // the remaining filter becomes empty.
        const size_t patternEnd = rest.find('|');
        const std::string_view pattern = rest.substr(0, patternEnd);
        QString patterns = ToQString(pattern);
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        QString filter = ToQString(name);
        // A name that already ends with its pattern in brackets is kept, so "Mail (*.mbx)|*.mbx||"
        // does not show the pattern twice.
        if (!filter.endsWith(QLatin1Char('(') + patterns + QLatin1Char(')')))
            filter += QStringLiteral(" (") + patterns + QLatin1Char(')');
        filters << filter;
        windowsFilter =
            patternEnd == std::string_view::npos ? std::string_view() : rest.substr(patternEnd + 1);
    }
    return filters.join(QStringLiteral(";;"));
}

std::optional<std::string> ChooseOpenFile(QWidget* parent, uint16_t filterText,
                                          const std::string& initialName,
                                          const std::string& startDirectory) {
    QFileDialog dialog(parent, QString(), HostDirectoryOf(startDirectory),
                       ToQtFileFilter(core::LoadText(filterText)));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    return Run(dialog, initialName);
}

std::optional<std::string> ChooseSaveFile(QWidget* parent, uint16_t filterText,
                                          const std::string& initialName,
                                          const std::string& defaultExtension,
                                          const std::string& startPath) {
    std::string startDirectory = startPath;
    // DirectoryOf works on the string in place, which is why a copy of startPath is made; a path
    // ending with a backslash already is a directory and stays whole.
    if (!startDirectory.ends_with('\\'))
        core::DirectoryOf(startDirectory);
    QFileDialog dialog(parent, QString(), HostDirectoryOf(startDirectory),
                       ToQtFileFilter(core::LoadText(filterText)));
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    QString suffix = ToQString(defaultExtension);
    if (suffix.startsWith(QLatin1Char('.')))
        suffix.remove(0, 1);
    dialog.setDefaultSuffix(suffix);
    return Run(dialog, initialName);
}

}  // namespace wizard
