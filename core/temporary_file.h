// Private temporary files: created exclusively, readable and writable by this
// user only, and locked for as long as they are open, so that a later run can
// tell the files of a writer that has died from those of one that still runs,
// wherever it runs. The writer's process id in the name is for people only.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/owned_file.h"

namespace core {

// Creates a new file in directory (which must exist) named stem, "-", this
// process's id, "-", random letters and digits, then extension; path is its
// DOS path. The file's lock (platform Lock) is held until it is closed.
// Holds nothing when no such file could be created, path then holding the
// last name tried. identity, when given, gets the new file's identity as the
// check after its lock saw it (nothing where no lock could be taken).
OwnedFile CreateTemporaryFile(std::string_view directory, std::string_view stem,
                              std::string_view extension, std::string& path,
                              std::optional<platform::EntryIdentity>* identity = nullptr);

// Creates the file path, which must not exist, readable and writable by this
// user only, and takes its lock, held until it is closed: ok; alreadyExists
// when the name is taken; locked when another run's sweep took the new file
// for a leftover meanwhile (it is gone, and the name may be tried again);
// any other failure with nothing left behind.
platform::FsResult CreateLockedFile(std::string_view path, OwnedFile& file,
                                    std::optional<platform::EntryIdentity>* identity = nullptr);

// Whether name has the form CreateTemporaryFile gives with stem and extension.
bool IsTemporaryFileName(std::string_view name, std::string_view stem, std::string_view extension);

// Deletes the files in directory that CreateTemporaryFile made with stem and
// extension and that nobody holds locked any more: their writer is gone.
// Those of a live writer (another run at the same time, here or on another
// machine) stay, so does a file whose lock cannot be tried, and so does
// everything else.
void RemoveStaleTemporaryFiles(std::string_view directory, std::string_view stem,
                               std::string_view extension);

}  // namespace core
