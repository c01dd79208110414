// Finding the Eudora nickname files (the address books): "nndbase.txt" in the
// Eudora directory, the files of localised editions (the Japanese ones named
// in code page 932), and every "*.txt" file of the "Nickname" directory and
// of the localised nickname directories.
#pragma once

#include <string_view>

#include "platform/code_page.h"

namespace core {
class NicknameFileSink;
}

namespace eudora {

class EudoraCatalogue;

// Empties the catalogue's nicknameFileList, then adds each nickname file
// found below the catalogue's rootDir as (display name, full path), in the
// order found, reporting each display name to the sink. Missing files and
// directories are passed over; a file whose status cannot be taken is listed
// (its conversion says what fails); a directory that cannot be listed is
// noted (kUnableToOpenFile) in the catalogue's searchFailures.
// No file is opened. Display names are not made unique. An empty rootDir (no Eudora directory
// known) finds nothing. The localised files' names, given in the code page of their edition, are
// reported and listed in UTF-8.
void ListNicknameFiles(EudoraCatalogue& catalogue, core::NicknameFileSink& sink);

// The code page of a nickname file's text: 932 for the Japanese editions'
// files (known by their file name, in either spelling), else 1252.
platform::CodePage NicknameTextCodePage(std::string_view path);

}  // namespace eudora
