// Application identity, the links it may open, and vibration - all recorded, nothing launched.
#include <gtest/gtest.h>

#include "BuildConfig.h"
#include "platform/app/Application.h"
#include "platform/log/Log.h"

namespace {

TEST(ApplicationTest, IdentifierComesFromTheBuildSettings) {
    EXPECT_EQ(eng::Application::identifier(), buildconfig::kAppIdentifier);
    // The application's own identifier has to pass the link filter too, or its store page could
    // not be opened.
    EXPECT_TRUE(
        eng::Application::IsAllowedLink(std::string(eng::Application::kStoreLinkPrefix) + eng::Application::identifier()));
}

TEST(ApplicationTest, OnlyStoreLinksAreOpened) {
    struct Case {
        const char* url;
        bool allowed;
    };
    // An accepted link is the store prefix followed by an identifier of letters, digits, dots and
    // underscores. The refused rows cover an empty identifier, a leading dot or dash, spaces,
    // shell characters, a second query parameter and other schemes.
    const Case cases[] = {
        {"market://details?id=com.example.game", true},
        {"market://details?id=com.example_2.Game", true},
        {"market://details?id=", false},
        {"market://details?id=.com", false},
        {"market://details?id=com.x; rm -rf ~", false},
        {"market://details?id=com.x$(reboot)", false},
        {"market://details?id=com.x&y=1", false},
        {"market://details?id=-help", false},
        {"https://example.com", false},
        {"--help", false},
        {"", false},
    };
    // Has to exist before the first OpenURL, so that accepted links are recorded here.
    eng::LinkRecorder opened;
    eng::LogCapture log;
    int allowed = 0;
    for (const auto& c : cases) {
        EXPECT_EQ(eng::Application::IsAllowedLink(c.url), c.allowed) << c.url;
        eng::Application::OpenURL(c.url);
        // Counting from the table keeps the totals below right when rows are added. Now 2 of 11
        // rows are allowed, so 2 links and 9 warnings are expected.
        allowed += c.allowed ? 1 : 0;
    }
    // An ASSERT, because the next line indexes the first link.
    ASSERT_EQ(static_cast<int>(opened.links.size()), allowed);
    EXPECT_EQ(opened.links[0], "market://details?id=com.example.game");
    EXPECT_EQ(log.Count(eng::LogLevel::Warning), static_cast<int>(std::size(cases)) - allowed);
}

// The page's store address comes from a server: only a plain https address is taken, and the
// desktop keeps its market link whatever is set.
TEST(ApplicationTest, OnlyHttpsStoreAddressesAreTakenAndTheDesktopKeepsItsLink) {
    struct Case {
        const char* url;
        bool taken;
    };
    // The accepted rows have a lower-case https scheme and a host, with an optional port, path,
    // query and fragment. The refused ones have another scheme, no host, a user part, white space,
    // a quote or an angle bracket.
    const Case cases[] = {
        {"https://example.com/duel", true},
        {"https://example.com", true},
        {"https://shop.example.com:8443/app?id=7#top", true},
        {"http://example.com/duel", false},
        {"market://details?id=com.example.game", false},
        {"javascript:alert(1)", false},
        {"https://", false},
        {"https:///path", false},
        {"https://user@evil.example/", false},
        {"https://example.com/a b", false},
        {"https://example.com/\"onload", false},
        {"https://example.com/\n", false},
        {"https://example.com/<script>", false},
        {"HTTPS://example.com", false},
    };
    const std::string market = std::string(eng::Application::kStoreLinkPrefix) + eng::Application::identifier();
    // A known address to start from, so that a refused one can be seen to leave the earlier value
    // alone.
    ASSERT_TRUE(eng::Application::SetStorePageAddress("https://first.example/"));
    for (const auto& c : cases) {
        EXPECT_EQ(eng::Application::IsHttpsAddress(c.url), c.taken) << c.url;
        EXPECT_EQ(eng::Application::SetStorePageAddress(c.url), c.taken) << c.url;
        EXPECT_EQ(eng::Application::storePageAddress(), c.taken ? c.url : "https://first.example/") << c.url;
        EXPECT_EQ(eng::Application::StorePageLink(), market) << "the desktop keeps its link";
        // Puts the known address back. Without it the http row would find the shop address that
        // the row before it had set.
        ASSERT_TRUE(eng::Application::SetStorePageAddress("https://first.example/"));
    }
    // An empty address is accepted and clears the stored one, which also leaves nothing behind for
    // later tests.
    EXPECT_TRUE(eng::Application::SetStorePageAddress(""));
    EXPECT_EQ(eng::Application::storePageAddress(), "");
    EXPECT_EQ(eng::Application::StorePageLink(), market);
}

TEST(ApplicationTest, VibrationIsRecordedWhileARecorderLives) {
    {
        // The inner block ends the recorder's life, so the last call in this test runs with no
        // recorder.
        eng::VibrationRecorder rec;
        eng::Device::Vibrate();
        eng::Device::Vibrate();
        EXPECT_EQ(rec.count, 2);
    }
    // Headless, without controllers, a vibration is simply nothing.
    eng::Device::Vibrate();
}

}  // namespace
