// The platform's file dialogs on DOS paths: they open in the host directory
// behind a DOS directory and answer with the DOS path of the file chosen.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class QWidget;

namespace wizard {

// A filter of the Windows file dialogs ("Name|*.ext||") as Qt writes one
// ("Name (*.ext)").
QString ToQtFileFilter(std::string_view windowsFilter);

// The file-open dialog: an existing file, the filter of a string-table text
// ("Name|*.ext||") and an initial file name. Nothing when the user cancels.
std::optional<std::string> ChooseOpenFile(QWidget* parent, uint16_t filterText,
                                          const std::string& initialName,
                                          const std::string& startDirectory);

// The file-save dialog, with a default extension; it does not ask before
// overwriting (the conversion asks). It opens in the directory of startPath
// (itself when it ends with a backslash).
std::optional<std::string> ChooseSaveFile(QWidget* parent, uint16_t filterText,
                                          const std::string& initialName,
                                          const std::string& defaultExtension,
                                          const std::string& startPath);

}  // namespace wizard
