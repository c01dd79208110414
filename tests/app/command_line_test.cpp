// The options before -c as getopt_long reads long options: whole, or
// shortened to a start that no other option shares.
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The list is taken by value, so putting the program name in slot 0, where argv has it, leaves the
// caller's list alone. No null pointer follows the last argument: the count alone marks the end.
app::ProgramOptions Parse(std::vector<const char*> arguments) {
    arguments.insert(arguments.begin(), "postrider-import");
    return app::ParseProgramOptions(static_cast<int>(arguments.size()), arguments.data());
}

// "--js" is as short as --json can get here, since "--j" also begins --jobs.
TEST(CommandLineTest, LongOptionsMayBeShortened) {
    const app::ProgramOptions flags = Parse({"--dry", "--qu", "--js", "--mod", "-c", "-iset"});
    EXPECT_EQ(flags.usageError, "");
    EXPECT_TRUE(flags.dryRun);
    EXPECT_TRUE(flags.quiet);
    EXPECT_TRUE(flags.json);
    EXPECT_TRUE(flags.modernForm);

    // The value may be the next word or follow "=", and a shortened name must work with both
    // forms.
    for (const std::vector<const char*>& wait :
         {std::vector<const char*>{"--wa", "7"}, std::vector<const char*>{"--w=7"}}) {
        const app::ProgramOptions options = Parse(wait);
        EXPECT_EQ(options.usageError, "");
        EXPECT_EQ(options.waitSeconds, 7u);
    }
    EXPECT_EQ(Parse({"--he"}).request, app::ProgramOptions::Request::help);
    EXPECT_EQ(Parse({"--vers"}).request, app::ProgramOptions::Request::version);
}

TEST(CommandLineTest, ShortenedOptionsKeepTheirMistakes) {
    struct Case {
        std::vector<const char*> arguments;
        const char* problem;
    };
    // The texts are compared whole, so the order of the possibilities counts too. "--qu=yes" is
    // reported as '--quiet=yes': the name is completed before its value is refused. "--=quiet" has
    // an empty name, which would begin every option, yet it must count as unrecognised and not as
    // ambiguous.
    const Case cases[] = {
        {{"--bogus"}, "unrecognised option '--bogus'"},
        {{"--dry-runs"}, "unrecognised option '--dry-runs'"},
        {{"--qu=yes"}, "unrecognised option '--quiet=yes'"},
        {{"--wa=soon"}, "the option --wait takes a whole number of seconds, not 'soon'"},
        {{"--wa"}, "the option --wait needs a number of seconds"},
        {{"--=quiet"}, "unrecognised option '--=quiet'"},
        {{"--ver"}, "option '--ver' is ambiguous; possibilities: '--version' '--verify'"},
        {{"--j"}, "option '--j' is ambiguous; possibilities: '--jobs' '--json'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.front());
        EXPECT_EQ(Parse(c.arguments).usageError, c.problem);
    }
}

// --jobs N: 1 to the limit, as a separate word or after "="; anything
// else is a mistake.
TEST(CommandLineTest, JobsTakesANumberUpToTheLimit) {
    // The argument lists hold bare pointers, so these strings must stay alive until the last Parse
    // that uses them.
    const std::string limit = std::to_string(app::kMaxJobs);
    const std::string over = std::to_string(app::kMaxJobs + 1);
    const std::string overJoined = "--jobs=" + over;
    struct Accepted {
        std::vector<const char*> arguments;
        unsigned jobs;
    };
    for (const Accepted& c : {Accepted{{"--jobs", "1"}, 1u}, Accepted{{"--jobs=4"}, 4u},
                              Accepted{{"--jo", limit.c_str()}, app::kMaxJobs}}) {
        const app::ProgramOptions options = Parse(c.arguments);
        EXPECT_EQ(options.usageError, "") << c.arguments.front();
        EXPECT_EQ(options.jobs, c.jobs) << c.arguments.front();
        EXPECT_TRUE(options.unattendedOption.empty()) << "the wizard follows --jobs too";
    }
    // Without --jobs the field stays empty, so a caller can tell "not given" from any number.
    EXPECT_FALSE(Parse({"-c", "-iset"}).jobs.has_value());
    for (const std::vector<const char*>& mistake :
         {std::vector<const char*>{"--jobs", "0"}, std::vector<const char*>{"--jobs", "four"},
          std::vector<const char*>{"--jobs", over.c_str()},
          std::vector<const char*>{overJoined.c_str()}, std::vector<const char*>{"--jobs=-1"},
          std::vector<const char*>{"--jobs=2x"}, std::vector<const char*>{"--jobs"}}) {
        const app::ProgramOptions options = Parse(mistake);
        EXPECT_NE(options.usageError, "") << mistake.front();
        // A refused value must leave nothing behind, for example no 2 taken from the start of
        // "2x".
        EXPECT_FALSE(options.jobs.has_value()) << mistake.front();
    }
}

// Over any table: a whole option wins over the longer ones it begins, a
// start that two share is ambiguous, and one that none has names nothing.
TEST(CommandLineTest, AStartSharedByTwoOptionsIsAmbiguous) {
    // "--json" is both a whole option and the start of "--json-seq", so it tests the exact match,
    // while "--js" finds both.
    const std::vector<std::string_view> options = {"--verify", "--version", "--json", "--json-seq"};
    using Named = std::vector<std::string_view>;
    // Matches come back in table order. The extra parentheses keep the comma inside the braces
    // from splitting the macro's arguments.
    EXPECT_EQ(app::LongOptionsNamed("--ver", options), (Named{"--verify", "--version"}));
    EXPECT_EQ(app::LongOptionsNamed("--vers", options), Named{"--version"});
    EXPECT_EQ(app::LongOptionsNamed("--json", options), Named{"--json"});
    EXPECT_EQ(app::LongOptionsNamed("--js", options), (Named{"--json", "--json-seq"}));
    EXPECT_EQ(app::LongOptionsNamed("--x", options), Named{});
}

}  // namespace
