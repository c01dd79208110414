// Private temporary files: created exclusively, readable and writable by this
// user only, and named after the process that writes them, so that a later
// run can tell the files of a writer that has died from those of one that
// still runs.
#pragma once

#include <string>
#include <string_view>

#include "core/owned_file.h"

namespace core {

// Creates a new file in directory (which must exist) named stem, "-", this
// process's id, "-", random letters and digits, then extension; path is its
// DOS path. Holds nothing when no such file could be created, path then
// holding the last name tried.
OwnedFile CreateTemporaryFile(std::string_view directory, std::string_view stem,
                              std::string_view extension, std::string& path);

// The process id in a name that CreateTemporaryFile made with stem and
// extension; false for any other name.
bool WriterOfTemporaryFile(std::string_view name, std::string_view stem, std::string_view extension,
                           unsigned long& processId);

// Deletes the files in directory that CreateTemporaryFile made with stem and
// extension and whose writing process no longer runs; those of a live writer
// (another run at the same time) stay, and so does everything else.
void RemoveStaleTemporaryFiles(std::string_view directory, std::string_view stem,
                               std::string_view extension);

}  // namespace core
