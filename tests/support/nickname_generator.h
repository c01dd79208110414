// Generated Eudora nickname files for property tests: aliases of people in
// every address form the converter reads (with and without notes, whose tags
// may rename them), groups naming people, addresses, unknown nicknames and
// other groups, odd quoting, binary bytes, lines that are no alias at all,
// and every kind of line end. The generator knows which people the LDIF must
// hold and which groups it must list.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/eudora_mailbox_generator.h"

namespace testing_support {

// A person the LDIF must hold as a record with this name and mail.
struct ExpectedPerson {
    std::string nickname;
    std::string name;
    std::string mail;
};

struct GeneratedNicknames {
    std::string text;
    std::vector<ExpectedPerson> persons;  // from the person aliases, in file order
    std::vector<std::string> groups;      // nicknames of the groups with at least one member text
};

struct NicknameShape {
    int aliases = 20;         // on average
    bool binaryBytes = true;  // high bytes, NUL and 0x03 in names and notes
    bool utf8Names = false;   // names with UTF-8 letters (and otherwise ASCII only)
};

class NicknameGenerator {
  public:
    explicit NicknameGenerator(uint64_t seed) : random_(seed) {}

    // A new nickname file; each call gives another. Every line, an alias
    // with its note and what lies between them included, is shorter than
    // 1000 bytes.
    GeneratedNicknames Generate(const NicknameShape& shape);

  private:
    std::string Nickname(std::string& quotedForm);
    std::string Name(const NicknameShape& shape, int words);
    std::string Mail();
    std::string NoteText(const NicknameShape& shape, std::string& nameTag);
    std::string LineEnd();
    std::string NoiseLine(const NicknameShape& shape);
    std::string AliasKeyword();

    SeededRandom random_;
    int serial_ = 0;  // keeps nicknames and mails apart
};

}  // namespace testing_support
