// Helpers of the address-book tests: the program's texts, LF-to-CR LF
// fixtures, a nickname-to-LDIF conversion on an in-memory drive, and a check
// that every output line is well-formed LDIF.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "addressbook/group_collector.h"
#include "addressbook/nickname_converter.h"
#include "core/file_utils.h"
#include "core/owned_file.h"
#include "core/resources.h"
#include "core/text_file_writer.h"
#include "platform/memory.h"
#include "platform/resource_store.h"
#include "resources/program_resources.h"
#include "tests/support/fault_file_system.h"
#include "tests/support/memory_file_system.h"
#include "tests/support/python_checks.h"

namespace testing_support {

inline void LoadProgramResources() {
    platform::InstallResources(&resources::ProgramResources());
    ASSERT_TRUE(core::LoadProgramTexts());
}

// The text with every LF turned into CR LF (fixtures are written with LF).
inline std::string Crlf(std::string_view text) {
    std::string out;
    for (const char c : text) {
        if (c == '\n') {
            out += '\r';
        }
        out += c;
    }
    return out;
}

struct ConversionOptions {
    uint32_t bufferSize = 16384;
    size_t readChunk = 0;  // 0: whole reads
    uint32_t writerSize = 16384;
    std::optional<size_t> diskCapacity;  // nothing: no limit
};

struct ConversionResult {
    std::string ldif;
    bool converted = false;              // every read step and write succeeded
    std::vector<uint32_t> skippedLines;  // too long to read
};

// Converts nickname text as one address book of the run does: the
// converter over the input, then WriteGroups and a flush.
inline ConversionResult ConvertNicknames(std::string_view nicknames,
                                         const ConversionOptions& options = {}) {
    MemoryFileSystem files;
    ScopedFileSystem installed(files);
    files.AddFile("C:\\IN.TXT", nicknames);
    files.SetReadChunkLimit(options.readChunk);
    files.SetCapacity(options.diskCapacity);

    platform::ByteBlock input = platform::AllocateBlock(options.bufferSize);
    platform::ByteBlock output = platform::AllocateBlock(options.writerSize);
    core::OwnedFile in;
    EXPECT_EQ(core::FileOpenRead("C:\\IN.TXT", in.Reset()), platform::FsResult::ok);
    platform::FileHandle out = platform::kNoFile;
    EXPECT_EQ(core::FileCreate("C:\\OUT.LDI", out), platform::FsResult::ok);
    core::TextFileWriter writer;
    writer.Init(out, output.data(), options.writerSize);
    addressbook::GroupCollector collector;
    addressbook::NicknameConverter converter;
    converter.Attach(std::move(in), input.data(), options.bufferSize, writer);
    converter.SetCollector(collector);

    bool done = false;
    bool ok = true;
    while (ok && !done) {
        ok = converter.ReadStep(done);
    }
    ok = ok && !converter.OutputFailed() && addressbook::WriteGroups(writer, collector) &&
         writer.Flush();
    std::vector<uint32_t> skipped = converter.SkippedLines();
    converter.Close();
    core::FileClose(out);
    return {files.Contents("C:\\OUT.LDI").value_or(""), ok, std::move(skipped)};
}

// The LDIF output of a conversion that must succeed.
inline std::string Ldif(std::string_view nicknames, const ConversionOptions& options = {}) {
    const ConversionResult result = ConvertNicknames(nicknames, options);
    EXPECT_TRUE(result.converted);
    return result.ldif;
}

// Every line ends in CR LF, and is empty, "name: printable ASCII" or
// "name:: base64". Returns the first offending line, or nothing.
inline std::optional<std::string> FirstMalformedLdifLine(std::string_view ldif) {
    while (!ldif.empty()) {
        const size_t end = ldif.find("\r\n");
        if (end == std::string_view::npos) {
            return std::string(ldif);
        }
        const std::string_view line = ldif.substr(0, end);
        ldif.remove_prefix(end + 2);
        if (line.empty()) {
            continue;
        }
        const size_t colon = line.find(':');
        bool good = colon != std::string_view::npos && colon > 0;
        for (size_t i = 0; good && i < colon; ++i) {
            const char c = line[i];
            good = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        }
        if (good && line.substr(colon).starts_with(":: ")) {
            for (const char c : line.substr(colon + 3)) {
                good = good && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                                (c >= '0' && c <= '9') || c == '+' || c == '/' || c == '=');
            }
        } else if (good) {
            good = line.substr(colon).starts_with(": ");
            const std::string_view value = line.substr(std::min(line.size(), colon + 2));
            for (const char c : value) {
                good = good && c >= 0x20 && c <= 0x7E;
            }
            good = good && (value.empty() || (value.front() != ' ' && value.front() != ':' &&
                                              value.front() != '<' && value.back() != ' '));
        }
        if (!good) {
            return std::string(line);
        }
    }
    return std::nullopt;
}

// An LDIF record as a test expects it: its dn and its attributes in order.
struct Record {
    std::string dn;
    std::vector<std::pair<std::string, std::string>> attributes;
};

// The records as the JSON list check_ldif.py reads.
inline std::string Json(const std::vector<Record>& records) {
    std::string out = "[";
    for (const Record& record : records) {
        out += (out.size() > 1 ? ",\n[" : "[") + JsonString(record.dn) + ", [";
        for (size_t i = 0; i < record.attributes.size(); ++i) {
            out += (i > 0 ? ", [" : "[") + JsonString(record.attributes[i].first) + ", " +
                   JsonString(record.attributes[i].second) + "]";
        }
        out += "]]";
    }
    return out + "]\n";
}

}  // namespace testing_support
