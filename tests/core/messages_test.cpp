/*
 * Checks the text that core hands to the message presenter, by putting a recorder in its place.
 * Program texts come from the real resources, while the rules for "%1" are tried on small string
 * tables built inside the tests. ShowMessage puts its argument in place of "%1"; ShowMessageId
 * passes the text on unchanged.
 */
#include "core/messages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/resources.h"
#include "core/text_ids.h"
#include "platform/message_box.h"
#include "platform/resource_store.h"
#include "resources/program_resources.h"

namespace {

// Keeps caption and text of every message shown while it lives.
class RecordingPresenter : public platform::MessagePresenter {
  public:
    // Installs itself and remembers the presenter it displaced, which the destructor puts back.
    // Nested recorders therefore have to end in reverse order of their creation.
    RecordingPresenter() : previous_(platform::SetMessagePresenter(this)) {}
    ~RecordingPresenter() override { platform::SetMessagePresenter(previous_); }

    void Present(std::string_view caption, std::string_view text) override {
        captions.emplace_back(caption);
        texts.emplace_back(text);
    }

    std::vector<std::string> captions;
    std::vector<std::string> texts;

  private:
    platform::MessagePresenter* previous_;
};

class MessagesTest : public testing::Test {
  protected:
    void SetUp() override { platform::InstallResources(&resources::ProgramResources()); }
    // Some tests install a bundle that lives on their own stack. Putting the program's resources
    // back keeps later code from reading it after the test has returned.
    void TearDown() override { platform::InstallResources(&resources::ProgramResources()); }
};

TEST_F(MessagesTest, ShowsProgramTextsWithTheArgument) {
    RecordingPresenter shown;
    core::ShowMessage(core::TextId::kUnableToOpenFile, "C:\\EUDORA\\IN.MBX");
    core::ShowMessage(core::TextId::kMailboxExists, "WORK\\BUDGET");
    core::ShowMessageId(core::TextId::kNoEudoraSettings);

    ASSERT_EQ(shown.texts.size(), 3u);
    EXPECT_EQ(shown.texts[0], "Unable to open file: C:\\EUDORA\\IN.MBX");
    // Compares the first 36 characters only, so the rest of the wording may change without
    // breaking the test.
    EXPECT_EQ(shown.texts[1].substr(0, 36), "The \"WORK\\BUDGET\" mailbox already ex");
    EXPECT_EQ(shown.texts[2], "Unable to find any Eudora settings.");
    for (const std::string& caption : shown.captions) {
        EXPECT_EQ(caption, "Postrider Import Utility");
    }
}

TEST_F(MessagesTest, ReplacesEveryPlaceholder) {
    // Each entry holds an id, a text and the length of that text, which must be kept in step by
    // hand: "a %1 b %1%1" has 11 characters.
    const platform::StringResource strings[] = {
        {1, "%1", 2},
        {2, "a %1 b %1%1", 11},
        {3, "no placeholder", 14},
        {4, "100% %2 %%1 %", 13},
    };
    const platform::ResourceBundle bundle{{}, strings};
    platform::InstallResources(&bundle);

    struct Case {
        uint16_t id;
        const char* argument;
        const char* shown;
    };
    // Only the exact pair "%1" is replaced. In text 4, "%%1" becomes "%x", while "%2" and the
    // single "%" stay as they are.
    const Case cases[] = {
        {1, "x", "x"},
        {2, "x", "a x b xx"},
        {2, "", "a  b "},
        {2, "%1", "a %1 b %1%1"},  // the argument is never searched again
        {3, "x", "no placeholder"},
        {4, "x", "100% %2 %x %"},
        {5, "x", ""},  // a missing text is an empty text
    };
    RecordingPresenter shown;
    for (const Case& c : cases) {
        core::ShowMessage(c.id, c.argument);
    }
    // Stops the test before the loop below reads past the recorded texts. Every call must show a
    // message, even the one whose text is missing.
    ASSERT_EQ(shown.texts.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].id);
        EXPECT_EQ(shown.texts[i], cases[i].shown);
    }
}

TEST_F(MessagesTest, ShowMessageIdShowsTheTextAsItStands) {
    const platform::StringResource strings[] = {{1, "keep %1", 7}};
    const platform::ResourceBundle bundle{{}, strings};
    platform::InstallResources(&bundle);
    RecordingPresenter shown;
    core::ShowMessageId(1);
    ASSERT_EQ(shown.texts.size(), 1u);
    EXPECT_EQ(shown.texts[0], "keep %1");
}

}  // namespace
