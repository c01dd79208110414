// Finding the Eudora nickname files (the address books): "nndbase.txt" in the
// Eudora directory, the files of localised editions (the Japanese ones named
// in code page 932), and every "*.txt" file of the "Nickname" directory and
// of the localised nickname directories.
#pragma once

namespace core {
class NicknameFileSink;
}

namespace eudora {

class EudoraCatalogue;

// Empties the catalogue's nicknameFileList, then adds each nickname file
// found below the catalogue's rootDir as (display name, full path), in the
// order found, reporting each display name to the sink. Missing files and
// directories are passed over; no file is opened. Display names are not made
// unique. An empty rootDir (no Eudora directory known) finds nothing.
void ListNicknameFiles(EudoraCatalogue& catalogue, core::NicknameFileSink& sink);

}  // namespace eudora
