// The images of HTML mail that Eudora kept in its "Embedded" folder, named
// by "Embedded Content:" lines in the body, and the "cid:" references of
// the HTML that point at them; each image can be written back as an inline
// base64 part.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/text_file_writer.h"

namespace mailbox {

// The file name of an "Embedded Content:" line (marker ignoring case, then
// the name, then Eudora's ": " and its four hexadecimal fields, which may be
// missing). False for any other line, or an empty name.
[[nodiscard]] bool FindEmbeddedName(std::string_view line, std::string_view& name);

// A name of a file in one folder, never a path: not "." or "..", and without
// "\", "/" or ":".
[[nodiscard]] bool IsBareFileName(std::string_view name);

// Appends each "cid:" reference of the line (ignoring case) not yet in cids,
// in order of appearance.
void CollectContentIds(std::string_view line, std::vector<std::string>& cids);

// One image to attach: the file found, the name the line gave, and the
// Content-ID it gets (empty: none).
struct EmbeddedImage {
    std::string path;
    std::string name;
    std::string contentId;
};

// Writes image as an inline part of a multipart body with this boundary,
// lines ending in LF, the file in 76-character base64 lines read through
// buffer. False when the file cannot be read or a write fails.
[[nodiscard]] bool WriteInlineImage(core::TextFileWriter& out, std::string_view boundary,
                                    const EmbeddedImage& image, char* buffer, uint32_t bufferSize);

}  // namespace mailbox
