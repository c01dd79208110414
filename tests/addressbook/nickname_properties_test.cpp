// Properties of the nickname-to-LDIF conversion over generated nickname
// files, for a fixed set of seeds: the output is valid LDIF (every line
// "attr: value" with a safe value or "attr:: base64", records apart by empty
// lines, each beginning with its dn), the same for every buffer size and read
// split, every person alias with a name and a mail is a record with that
// name and mail, every group is a record, and every member line names the dn
// of a record in the same file.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "addressbook/ldif_writer.h"
#include "platform/code_page.h"
#include "tests/addressbook/address_book_testing.h"
#include "tests/support/nickname_generator.h"

namespace {

using testing_support::ConversionOptions;
using testing_support::ExpectedPerson;
using testing_support::GeneratedNicknames;
using testing_support::NicknameGenerator;
using testing_support::NicknameShape;

constexpr int kSeedCount = 300;
constexpr uint64_t kFirstSeed = 0xAB0000;

// Buffer sizes and the most bytes one read returns (0: all asked for);
// every generated line, an alias with its note included, fits the smallest
// buffer.
struct ReadSplit {
    uint32_t bufferSize;
    size_t readChunk;
};
constexpr ReadSplit kSplits[] = {{4096, 0}, {1024, 0}, {16384, 1}, {1024, 3}, {4096, 61}};

// An LDIF record: its dn and its attributes in order, values decoded.
struct Record {
    std::string dn;
    std::multimap<std::string, std::string> attributes;

    bool Has(const std::string& name, const std::string& value) const {
        const auto [from, to] = attributes.equal_range(name);
        for (auto it = from; it != to; ++it) {
            if (it->second == value)
                return true;
        }
        return false;
    }
};

std::optional<std::string> DecodeBase64(std::string_view text) {
    static const std::string kAlphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    if (text.size() % 4 != 0)
        return std::nullopt;
    std::string bytes;
    uint32_t value = 0;
    int bits = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '=') {
            if (i + 2 < text.size() || (i + 1 < text.size() && text[i + 1] != '='))
                return std::nullopt;
            continue;
        }
        const size_t digit = kAlphabet.find(text[i]);
        if (digit == std::string::npos)
            return std::nullopt;
        value = value << 6 | static_cast<uint32_t>(digit);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            bytes += static_cast<char>(value >> bits & 0xFF);
        }
    }
    return bytes;
}

// Reads the records; on malformed LDIF an error says what is wrong.
std::vector<Record> ParseLdif(std::string_view ldif, std::string& error) {
    if (const auto bad = testing_support::FirstMalformedLdifLine(ldif)) {
        error = "malformed line: " + *bad;
        return {};
    }
    std::vector<Record> records;
    bool inRecord = false;
    while (!ldif.empty()) {
        const size_t end = ldif.find("\r\n");
        const std::string_view line = ldif.substr(0, end);
        ldif.remove_prefix(end + 2);
        if (line.empty()) {
            inRecord = false;
            continue;
        }
        const size_t colon = line.find(':');
        const std::string name(line.substr(0, colon));
        std::string value(line.substr(std::min(line.size(), colon + 2)));
        if (line.substr(colon).starts_with("::")) {
            const auto decoded = DecodeBase64(line.substr(colon + 3));
            if (!decoded) {
                error = "bad base64: " + std::string(line);
                return {};
            }
            value = *decoded;
        }
        if (!inRecord) {
            if (name != "dn") {
                error = "a record begins without its dn: " + std::string(line);
                return {};
            }
            records.push_back({value, {}});
            inRecord = true;
            continue;
        }
        if (name == "dn") {
            error = "a second dn in one record: " + std::string(line);
            return {};
        }
        records.back().attributes.emplace(name, value);
    }
    return records;
}

const Record* FindRecord(const std::vector<Record>& records, const std::string& dn) {
    for (const Record& record : records) {
        if (record.dn == dn)
            return &record;
    }
    return nullptr;
}

size_t FirstDifference(const std::string& a, const std::string& b) {
    return static_cast<size_t>(std::mismatch(a.begin(), a.end(), b.begin(), b.end()).first -
                               a.begin());
}

// The generated text is Windows-1252 (or UTF-8); the records are UTF-8.
std::string Utf8(const std::string& text) {
    return platform::TextAsUtf8(text, platform::CodePage::windows1252);
}

std::string PersonDn(const ExpectedPerson& person) {
    return "cn=" + addressbook::EscapeDnValue(Utf8(person.name)) +
           ",mail=" + addressbook::EscapeDnValue(Utf8(person.mail));
}

TEST(NicknamePropertiesTest, GeneratedFilesGiveValidLdifForEveryReadSplit) {
    testing_support::LoadProgramResources();
    for (int s = 0; s < kSeedCount; ++s) {
        const uint64_t seed = kFirstSeed + static_cast<uint64_t>(s);
        SCOPED_TRACE("seed " + std::to_string(seed));
        NicknameGenerator generator(seed);
        NicknameShape shape;
        shape.binaryBytes = s % 4 != 3;
        shape.utf8Names = s % 3 == 0;
        const GeneratedNicknames file = generator.Generate(shape);

        const std::string ldif = testing_support::Ldif(file.text);
        for (const ReadSplit& split : kSplits) {
            ConversionOptions options;
            options.bufferSize = split.bufferSize;
            options.readChunk = split.readChunk;
            const std::string other = testing_support::Ldif(file.text, options);
            EXPECT_TRUE(other == ldif)
                << "buffer " << split.bufferSize << ", reads of at most " << split.readChunk << ": "
                << other.size() << " bytes instead of " << ldif.size() << ", first difference at "
                << FirstDifference(other, ldif);
        }
        std::string error;
        const std::vector<Record> records = ParseLdif(ldif, error);
        ASSERT_TRUE(error.empty()) << error;

        for (const ExpectedPerson& person : file.persons) {
            const Record* record = FindRecord(records, PersonDn(person));
            ASSERT_NE(record, nullptr)
                << "no record for alias " << person.nickname << ": " << PersonDn(person);
            EXPECT_TRUE(record->Has("cn", Utf8(person.name))) << person.nickname;
            EXPECT_TRUE(record->Has("mail", Utf8(person.mail))) << person.nickname;
            EXPECT_TRUE(record->Has("objectclass", "person")) << person.nickname;
        }
        for (const std::string& group : file.groups) {
            const Record* record =
                FindRecord(records, "cn=" + addressbook::EscapeDnValue(Utf8(group)));
            ASSERT_NE(record, nullptr) << "no record for group " << group;
            EXPECT_TRUE(record->Has("objectclass", "groupOfNames")) << group;
        }
        for (const Record& record : records) {
            const auto [from, to] = record.attributes.equal_range("member");
            for (auto it = from; it != to; ++it) {
                EXPECT_NE(FindRecord(records, it->second), nullptr)
                    << record.dn << " has a member with no record: " << it->second;
            }
        }
        if (HasFailure())
            return;
    }
}

}  // namespace
