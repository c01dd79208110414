/*
 * Picks two kinds of marks out of mail text, the lines naming an embedded image and the "cid:"
 * references to one, and writes an image file as an inline MIME part. No state is kept between
 * calls: the finders look only at the line given, and name and id reach the writer together in an
 * EmbeddedImage. WriteInlineImage sends the part header first, then WriteBase64Body reads the file
 * in blocks and passes it on line by line.
 */
#include "mailbox/embedded_content.h"

#include <algorithm>

#include "core/char_tables.h"
#include "core/file_utils.h"
#include "core/owned_file.h"
#include "mailbox/base64.h"
#include "mailbox/mime_parameter.h"

namespace mailbox {
namespace {

using core::CharTables;

constexpr std::string_view kEmbeddedMarker = "Embedded Content:";
constexpr std::string_view kCidScheme = "cid:";
constexpr std::string_view kFieldSeparator = ": ";
// A multiple of 3, so full lines need no "=" padding; only the last line of a file can have it.
constexpr uint32_t kBytesPerLine = 57;  // 76 base64 characters
constexpr size_t kLongestContentId = 255;

struct ImageType {
    std::string_view extension;
    std::string_view type;
};
constexpr ImageType kImageTypes[] = {
    {"jpg", "image/jpeg"}, {"jpeg", "image/jpeg"}, {"jpe", "image/jpeg"}, {"gif", "image/gif"},
    {"png", "image/png"},  {"bmp", "image/bmp"},   {"tif", "image/tiff"}, {"tiff", "image/tiff"},
};
constexpr std::string_view kUnknownType = "application/octet-stream";

std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && core::IsBlankOrTab(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && core::IsBlankOrTab(text.back()))
        text.remove_suffix(1);
    return text;
}

// Eudora's "00000001,586425e8,00000000,00000000" after the name.
bool IsHexFields(std::string_view text) {
    if (text.empty())
        return false;
    // Neither the number of fields nor their widths are checked: one run of hexadecimal digits
    // passes too.
    return std::all_of(text.begin(), text.end(), [](char c) {
        return c == ',' || CharTables::IsDigit(c) || (c >= 'a' && c <= 'f') ||
               (c >= 'A' && c <= 'F');
    });
}

bool EndsContentId(char c) {
    return c == '"' || c == '\'' || c == '<' || c == '>' || c == ')' || c == '(' ||
           CharTables::IsWhiteSpace(c);
}

// Goes by what follows the last dot, ignoring case: "a.b.PNG" gives image/png, while "photo" and
// "photo." get the unknown type.
std::string_view TypeOf(std::string_view name) {
    const size_t dot = name.rfind('.');
    if (dot == std::string_view::npos)
        return kUnknownType;
    const std::string_view extension = name.substr(dot + 1);
    for (const ImageType& known : kImageTypes) {
        if (CharTables::EqualsIgnoringCase(extension, known.extension))
            return known.type;
    }
    return kUnknownType;
}

// One output line of up to kBytesPerLine bytes.
bool WriteBase64Line(core::TextFileWriter& out, const char* bytes, uint32_t count) {
    // Room for 57 / 3 * 4 = 76 characters and the line feed, so count must not exceed
    // kBytesPerLine.
    char line[kBytesPerLine / 3 * 4 + 1];
    uint32_t length = 0;
    for (uint32_t i = 0; i < count; i += 3) {
        EncodeBase64Group(bytes + i, std::min<uint32_t>(3, count - i), line + length);
        length += 4;
    }
    line[length++] = '\n';
    return out.WriteBytes(line, length);
}

// The file in lines; the buffer holds whole lines' worth of bytes, so only
// the file's last line is short.
bool WriteBase64Body(core::TextFileWriter& out, platform::FileHandle file, char* buffer,
                     uint32_t bufferSize) {
    // Rounded down to whole lines: a buffer of 8192 bytes gives 143 * 57 = 8151. One smaller than
    // a line gives 0 and is refused, since nothing could be read into it.
    const uint32_t chunk = bufferSize / kBytesPerLine * kBytesPerLine;
    if (chunk == 0)
        return false;
    uint32_t filled = 0;
    while (!core::FileAtEnd(file)) {
        // At most 56 bytes are carried over from the round before and chunk is at least 57, so
        // there is room to read at least one byte.
        uint32_t count = chunk - filled;
        if (core::FileReadBlock(file, buffer + filled, count) != platform::FsResult::ok)
            return false;
        filled += count;
        uint32_t pos = 0;
        for (; filled - pos >= kBytesPerLine; pos += kBytesPerLine) {
            if (!WriteBase64Line(out, buffer + pos, kBytesPerLine))
                return false;
        }
        // The bytes short of a line move to the front and the next read continues behind them, so
        // a short read in mid-file does not cause a short line.
        std::copy(buffer + pos, buffer + filled, buffer);
        filled -= pos;
    }
    // An empty file writes no line at all and still succeeds.
    return filled == 0 || WriteBase64Line(out, buffer, filled);
}

}  // namespace

bool IsBareFileName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of("\\/:") == std::string_view::npos;
}

bool FindEmbeddedName(std::string_view line, std::string_view& name) {
    if (!CharTables::StartsWithIgnoringCase(line, kEmbeddedMarker))
        return false;
    std::string_view rest = TrimBlanks(line.substr(kEmbeddedMarker.size()));
    // The last separator is taken, and cut off only when hexadecimal fields follow, so a name may
    // itself contain ": ". "a.gif: 00000001,586425e8" yields "a.gif".
    const size_t fields = rest.rfind(kFieldSeparator);
    if (fields != std::string_view::npos &&
        IsHexFields(TrimBlanks(rest.substr(fields + kFieldSeparator.size())))) {
        rest = TrimBlanks(rest.substr(0, fields));
    }
    // The name is a view into line and lasts only as long as the text behind it.
    name = rest;
    return !name.empty();
}

// Each ":" is looked for, then whether "cid" stands before it.
void CollectContentIds(std::string_view line, std::vector<std::string>& cids) {
    const size_t schemeLength = kCidScheme.size() - 1;
    // The search starts at index 3, so that stepping back over "cid" cannot go before the start of
    // the line. In src="cid:ab1" the colon is at 8, the scheme is compared from 5, and the id runs
    // from 9 up to the quote at 12.
    for (size_t colon = line.find(':', schemeLength); colon != std::string_view::npos;
         colon = line.find(':', colon + 1)) {
        if (!CharTables::StartsWithIgnoringCase(line.substr(colon - schemeLength), kCidScheme))
            continue;
        size_t end = colon + 1;
        while (end < line.size() && !EndsContentId(line[end]))
            ++end;
        const std::string cid(line.substr(colon + 1, end - colon - 1));
        // An id over the limit is dropped whole, not shortened; duplicates are compared with case.
        if (!cid.empty() && cid.size() <= kLongestContentId &&
            std::find(cids.begin(), cids.end(), cid) == cids.end()) {
            cids.push_back(cid);
        }
    }
}

bool WriteInlineImage(core::TextFileWriter& out, std::string_view boundary,
                      const EmbeddedImage& image, char* buffer, uint32_t bufferSize) {
    core::OwnedFile file;
    // Opened before anything is written, so a file that cannot be opened leaves no part header in
    // the output. A later failure leaves the part incomplete there.
    if (core::FileOpenRead(image.path, file.Reset()) != platform::FsResult::ok)
        return false;
    // The boundary gets no line break before it, so the output must already be at the start of a
    // line.
    std::string header = "--" + std::string(boundary) + "\nContent-Type: ";
    header += TypeOf(image.name);
    header +=
        FileNameParameter("; name=\"", image.name, true) + "\nContent-Transfer-Encoding: base64\n";
    if (!image.contentId.empty())
        header += "Content-ID: <" + image.contentId + ">\n";
    // The second line feed makes the empty line that ends the part header.
    header +=
        FileNameParameter("Content-Disposition: inline; filename=\"", image.name, true) + "\n\n";
    return out.WriteBytes(header) && WriteBase64Body(out, file.get(), buffer, bufferSize);
}

}  // namespace mailbox
