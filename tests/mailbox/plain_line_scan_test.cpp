#include "mailbox/plain_line_scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <random>
#include <string>

#include "core/char_tables.h"
#include "core/resources.h"
#include "mailbox/attachment_converter.h"
#include "platform/resource_store.h"
#include "resources/program_resources.h"

namespace {

using mailbox::PlainLineScan;

using mailbox::LinePlace;

// The run of plain lines by their definition, one line at a time.
size_t PlainLinesByLine(const std::string& text, size_t from, size_t stop, LinePlace place) {
    const bool header = place == LinePlace::header;
    const core::ProgramTexts& texts = core::Texts();
    size_t line = from;
    while (line < stop) {
        const size_t lineBreak = std::min(text.find_first_of("\r\n", line), text.size());
        const std::string_view lineText(text.data() + line, lineBreak - line);
        const bool marked =
            std::any_of(std::begin(texts.attachmentMarkers), std::end(texts.attachmentMarkers),
                        [lineText](const std::string& marker) {
                            return !marker.empty() &&
                                   core::CharTables::StartsWithIgnoringCase(lineText, marker);
                        });
        const bool analysed =
            core::CharTables::StartsWithIgnoringCase(lineText, mailbox::kMimeVersionHeader) ||
            core::CharTables::StartsWithIgnoringCase(lineText, mailbox::kContentTypeHeader);
        if (mailbox::IsFromLine(lineText) || mailbox::IsMarkerLine(lineText) || marked ||
            (header && (analysed || lineText.empty()))) {
            return line;
        }
        size_t next = lineBreak;
        while (next + 1 < text.size() && text[next] == '\r' && text[next + 1] == '\n')
            next += 2;
        if (next == lineBreak || (header && next != lineBreak + 2) || next >= text.size() ||
            next > stop || text[next] == '\r' || text[next] == '\n') {
            return line;
        }
        line = next;
    }
    return line;
}

class PlainLineScanTest : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::InstallResources(&resources::ProgramResources());
        ASSERT_TRUE(core::LoadProgramTexts());
        scan.NoteSpecialFirstBytes();
    }

    size_t PlainLinesEnd(const std::string& text, size_t from, size_t stop, LinePlace place) const {
        return static_cast<size_t>(scan.PlainLinesEnd(text.data() + from, text.data() + stop,
                                                      text.data() + text.size(), place) -
                                   text.data());
    }

    PlainLineScan scan;
};

// Text made of lines the scan must stop at and lines it must pass, with
// every kind of line break, so that each falls at every place of a 64-byte
// block: the scan ends where the line-by-line definition does, from every
// line start, for stops inside the text and in a header, with the wide
// registers and with SSE2's.
TEST_F(PlainLineScanTest, EndsWhereTheLineByLineDefinitionDoes) {
    const std::string pieces[] = {
        "plain words here",
        "Fine",
        "After",
        "From here",
        "from\tthere",
        "Frome",
        "attachment converted: C:\\A.DOC",
        core::Texts().attachmentKey,
        "",
        "x",
        "\xC4pfel",
        "a long plain line that runs past the end of one block of sixty-four bytes, and on",
        "Content-type: text/plain",
        "MIME-Version: 1.0",
        "Cc: ann",
        "\tfolded on",
        "Mime",
        "F",
        "Fr",
        "fROM x",
        "at last",
        "lumivard"};
    const std::string breaks[] = {"\r\n", "\r\n", "\r\n",   "\r\n\r\n",    "\n",
                                  "\r",   "\n\r", "\r\r\n", "\r\n\r\n\r\n"};
    std::mt19937 generator(20240);
    for (int round = 0; round < 2000; ++round) {
        const bool wide = round % 2 == 0;
        scan.UseWideRegisters(wide);
        std::string text;
        std::vector<size_t> lineStarts;
        while (text.size() < 700) {
            lineStarts.push_back(text.size());
            text += pieces[generator() % std::size(pieces)];
            // mostly CR LF, so that long plain runs occur
            text += generator() % 4 != 0 ? "\r\n" : breaks[generator() % std::size(breaks)];
        }
        for (size_t from : lineStarts) {
            for (const auto& [stop, place] :
                 {std::pair{text.size(), LinePlace::body},
                  std::pair{from + (text.size() - from) / 2, LinePlace::body},
                  std::pair{text.size(), LinePlace::header}}) {
                SCOPED_TRACE(testing::Message()
                             << "round " << round << (wide ? " wide" : " narrow") << " from "
                             << from << " stop " << stop
                             << (place == LinePlace::header ? " header" : " body"));
                ASSERT_EQ(PlainLinesEnd(text, from, stop, place),
                          PlainLinesByLine(text, from, stop, place));
            }
        }
    }
}

}  // namespace
