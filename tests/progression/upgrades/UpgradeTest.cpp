/*
 * Checks how upgrades are bought with coins, given for free or paid for by an ad, and how the two
 * menu buttons show it. The fixture points storage at a temporary directory, installs fake
 * services and registers a scene builder. StartWith then saves an account, loads that scene and
 * steps one frame, after which a test presses a button or calls the upgrade manager directly.
 * Results are read from the shared static account data, the widgets, the fakes' recorded events
 * and pulses, and the save file. Settings that the builder reads, such as withAds, must be in
 * place before the scene loads.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "account/AccountMgr.h"
#include "fighters/Player.h"
#include "platform/anim/Animator.h"
#include "platform/engine/Engine.h"
#include "platform/fx/ParticleSystem.h"
#include "platform/scene/SceneManager.h"
#include "platform/sdk/AdsFake.h"
#include "platform/sdk/Fakes.h"
#include "platform/sdk/Services.h"
#include "platform/storage/AtomicFile.h"
#include "platform/storage/DataDir.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "progression/BonusLevelMgr.h"
#include "progression/UpgradeButton.h"
#include "progression/UpgradeMgr.h"
#include "services/AdMgr.h"
#include "services/SdkMgr.h"
#include "ui/TutorialMgr.h"
#include "world/GameMgr.h"

namespace fs = std::filesystem;
using eng::sdk::EventParameters;
using game::AccountMgr;
using game::UpgradeButton;
using game::UpgradeMgr;
using game::UpgradeType;

namespace {

// Counts runs of the hook below. It outlives a single test, so a test sets it to zero before
// installing the hook.
int g_saves = 0;
// Returning true lets the save go on: the first test buys with this hook installed and later reads
// the new level back from the file.
bool CountSave(const std::string&) {
    ++g_saves;
    return true;
}

// Deliberately not white, so that the affordable look (white text) and the restored original
// colour can be told apart.
const eng::Color kTitleColour{0.2f, 0.3f, 0.4f, 1.f};
// The coin's expected colour when the price can't be met. MakeButton never sets it, so the fade
// has to come from the button's own code.
const eng::Color kFaintCoin{1.f, 1.f, 1.f, 0.25f};

// The menu's two upgrade buttons, shaped as the scene has them.
struct UpgradeTest : ::testing::Test {
    std::string dir;
    eng::sdk::FakeServices fakes;
    // Read by Build while the scene loads, so a test sets it before StartWith; later changes have
    // no effect on that scene.
    bool withAds = false;
    // Filled in by Build, so these are usable only once the scene has been loaded.
    eng::Ref<UpgradeButton> health, damage;
    eng::Ref<eng::ParticleSystem> healthEffect, damageEffect;
    int sceneActionPresses = 0;

    void SetUp() override {
        // mkdtemp replaces the X's in place, which is why it is handed the string's writable
        // buffer and not a constant.
        std::string pattern = (fs::temp_directory_path() / "duel-upgrades-XXXXXX").string();
        dir = mkdtemp(pattern.data());
        eng::DataDir::SetPath(dir);
        eng::Engine::Reset();
        fakes = eng::sdk::FakeServices::Install();
        eng::sdk::Ads::Install<eng::sdk::FakeAdNetwork>();
        // Only registers the builder. Build runs when a test loads "Level", which leaves time to
        // change the fixture and the account first.
        eng::SceneManager::RegisterScene("Level", [this](eng::Scene& s) { Build(s); });
    }
    void TearDown() override {
        // The hook is global, and a test may end with CountSave still installed, so it is cleared
        // before the next test saves anything.
        eng::SetBeforeRenameHook(nullptr);
        eng::Engine::Reset();
        eng::sdk::Ads::Reset();
        eng::sdk::Services::Reset();
        eng::DataDir::SetPath("");
        // With an error code, remove_all reports a failed clean-up here and doesn't throw out of
        // the teardown.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    // Builds one button with its child objects. The component's Button, Image and Animator members
    // aren't assigned here although ExpectAffordable reads them, so the component has to find them
    // itself; the Animator sits on the icon child, not on the button.
    static eng::Ref<UpgradeButton> MakeButton(eng::Scene& s, UpgradeType type, const std::string& name) {
        auto& go = s.CreateGameObject(name);
        go.AddComponent<eng::Button>();
        go.AddComponent<eng::Image>();
        auto& b = go.AddComponent<UpgradeButton>();
        b.Type = type;
        // Makes a child named after the button, for example "HealthButtonTitle", in the colour the
        // inactive look must return to.
        auto text = [&](const char* n) {
            auto& t = s.CreateGameObject(name + n, &go.transform()).AddComponent<eng::Text>();
            t.color = kTitleColour;
            return eng::Ref<eng::Text>(t);
        };
        b.TitleText = text("Title");
        b.DescriptionText = text("Description");
        b.CostText = text("Cost");
        b.AffordIcon = &s.CreateGameObject(name + "Afford", &go.transform());
        b.CoinImage = &s.CreateGameObject(name + "Coin", &go.transform()).AddComponent<eng::Image>();
        auto& icon = s.CreateGameObject(name + "Icon", &go.transform());
        icon.AddComponent<eng::Animator>();
        b.UpgradeIcon = &icon.AddComponent<eng::Image>();
        b.AdPanel = &s.CreateGameObject(name + "AdPanel", &go.transform());
        // The button starts out selling for coins: the ad panel is hidden and the currency panel
        // stays active until ShowAdOffer swaps them.
        b.AdPanel->SetActive(false);
        b.CurrencyPanel = &s.CreateGameObject(name + "CurrencyPanel", &go.transform());
        b.ActiveSprite = eng::Sprite("button-on");
        b.InactiveSprite = eng::Sprite("button-off");
        b.ActiveUpgradeSprite = eng::Sprite("icon-on");
        b.InactiveUpgradeSprite = eng::Sprite("icon-off");
        return b;
    }

    void Build(eng::Scene& s) {
        s.CreateGameObject("Sdk").AddComponent<game::SdkMgr>();
        if (withAds) s.CreateGameObject("Ads").AddComponent<game::AdMgr>();
        s.CreateGameObject("Bonus").AddComponent<game::BonusLevelMgr>();
        s.CreateGameObject("Tutorial").AddComponent<game::TutorialMgr>();
        auto& game = s.CreateGameObject("GameMgr").AddComponent<game::GameMgr>();
        game.Player = &s.CreateGameObject("Player").AddComponent<game::Player>();
        auto& mgr = s.CreateGameObject("UpgradeMgr").AddComponent<UpgradeMgr>();
        auto effect = [&](const char* n) {
            auto& ps = s.CreateGameObject(n).AddComponent<eng::ParticleSystem>();
            // Without this an effect could already be playing at load, and isPlaying would no
            // longer prove that an upgrade started it.
            ps.playOnAwake = false;
            return eng::Ref<eng::ParticleSystem>(ps);
        };
        healthEffect = mgr.HealthUpgrade = effect("HealthEffect");
        damageEffect = mgr.DamageUpgrade = effect("DamageEffect");
        health = MakeButton(s, UpgradeType::Health, "HealthButton");
        // A persistent listener stands for an action set up in the scene. It isn't part of
        // listenerCount, which ExpectAffordable expects to be 0 on this same button when the price
        // can't be met.
        health->gameObject().GetComponent<eng::Button>()->onClick.AddPersistentListener([this] { ++sceneActionPresses; });
        damage = MakeButton(s, UpgradeType::Damage, "DamageButton");
    }

    // A saved account with `coins` and the given upgrade levels, then a fresh scene and its
    // first frame.
    void StartWith(int32_t coins, int32_t healthLevel = 0, int32_t damageLevel = 0) {
        // Load comes first so that only the three values below differ from the loaded account;
        // saving before the scene loads keeps file and memory in agreement.
        AccountMgr::Load();
        AccountMgr::AccountData.Currency = coins;
        AccountMgr::AccountData.Upgrades[UpgradeType::Health] = healthLevel;
        AccountMgr::AccountData.Upgrades[UpgradeType::Damage] = damageLevel;
        AccountMgr::Save();
        eng::SceneManager::LoadScene("Level");
        // The upgrade event first runs during this step, so the buttons' look is checked only
        // after it.
        eng::Engine::Step();
    }

    static eng::Button& ButtonOf(const eng::Ref<UpgradeButton>& b) { return *b->Button; }

    // The whole look of one button, as the player sees it.
    static void ExpectAffordable(const eng::Ref<UpgradeButton>& b, bool affordable) {
        SCOPED_TRACE(b->gameObject().name());
        const eng::Color text = affordable ? eng::Color::White() : kTitleColour;
        EXPECT_EQ(b->AffordIcon->activeSelf(), affordable);
        EXPECT_EQ(b->UpgradeIcon->sprite.name, affordable ? "icon-on" : "icon-off");
        EXPECT_EQ(b->Image->sprite.name, affordable ? "button-on" : "button-off");
        EXPECT_EQ(b->TitleText->color, text);
        EXPECT_EQ(b->DescriptionText->color, text);
        EXPECT_EQ(b->CostText->color, text);
        EXPECT_EQ(b->CoinImage->color, affordable ? eng::Color::White() : kFaintCoin);
        EXPECT_EQ(b->Animator->enabled(), affordable);
        // Exactly one runtime listener when affordable: a redraw must not add a second one, or a
        // single press would buy twice. When not affordable there is none.
        EXPECT_EQ(ButtonOf(b).onClick.listenerCount(), affordable ? 1u : 0u);
        EXPECT_TRUE(b->CurrencyPanel->activeSelf());
        EXPECT_FALSE(b->AdPanel->activeSelf());
    }
};

TEST_F(UpgradeTest, ANewPlayerBuysTheFirstHealthLevel) {
    StartWith(100);
    EXPECT_EQ(health->TitleText->text, "HEALTH (0)");
    EXPECT_EQ(health->CostText->text, "100");
    EXPECT_EQ(damage->TitleText->text, "DAMAGE (0)");
    ExpectAffordable(health, true);
    ExpectAffordable(damage, true);
    // The text is white by now, so the button must have kept the original colour before drawing
    // the active look.
    EXPECT_EQ(health->OrgColor, kTitleColour);

    // Drops whatever start-up logged, so the count below covers the purchase alone.
    fakes.social->events.clear();
    g_saves = 0;
    eng::SetBeforeRenameHook(&CountSave);
    EXPECT_TRUE(ButtonOf(health).Press());
    EXPECT_EQ(g_saves, 2) << "the coins and the level, both before the press returns";
    eng::SetBeforeRenameHook(nullptr);

    EXPECT_EQ(AccountMgr::AccountData.Currency, 0);
    EXPECT_EQ(health->TitleText->text, "HEALTH (1)");
    EXPECT_EQ(health->CostText->text, "150");
    // Each upgrade has its own price: buying health leaves damage at 100, but with 0 coins left
    // both buttons turn inactive.
    EXPECT_EQ(damage->CostText->text, "100");
    ExpectAffordable(health, false);
    ExpectAffordable(damage, false);
    EXPECT_EQ(sceneActionPresses, 1) << "the scene's own press action stays";

    ASSERT_EQ(fakes.social->events.size(), 1u);
    EXPECT_EQ(fakes.social->events[0].name, "Upgrade Purchased");
    EXPECT_EQ(fakes.social->events[0].parameters,
              (EventParameters{{"Name", std::string("Health")}, {"Upgrade Level", 1}, {"Game Level", 0}}));
    EXPECT_EQ(fakes.haptics->pulses, std::vector<eng::sdk::HapticKind>{eng::sdk::HapticKind::LightImpact});
    EXPECT_TRUE(healthEffect->isPlaying());
    EXPECT_FALSE(damageEffect->isPlaying());

    // The player's fighter follows at once.
    const game::Player& player = *game::GameMgr::Instance()->Player;
    // Health level 1 gives 35 + 25 = 60, while damage is still level 0 and stays at 10.
    EXPECT_EQ(player.Health, 60);
    EXPECT_EQ(player.MaxHealth, 60);
    EXPECT_EQ(player.Damage, 10);

    // What the file holds.
    AccountMgr::AccountData = game::AccountData{};
    // Memory was just reset to a default account, so the level 1 expected below must come from the
    // file.
    AccountMgr::Load();
    EXPECT_EQ(AccountMgr::AccountData.Currency, 0);
    EXPECT_EQ(AccountMgr::AccountData.Upgrades.at(UpgradeType::Health), 1);
    EXPECT_EQ(AccountMgr::AccountData.Upgrades.at(UpgradeType::Damage), 0);
}

// Price is 100 + 50 per level, health 35 + 25 and damage 10 + 15. At level 3 that makes 250, 110
// and 55.
TEST_F(UpgradeTest, PricesAndStatsGrowWithEachLevel) {
    StartWith(0);
    struct Case {
        int32_t level, price, health, damage;
    };
    for (const Case c : {Case{0, 100, 35, 10}, Case{1, 150, 60, 25}, Case{2, 200, 85, 40}, Case{3, 250, 110, 55}}) {
        AccountMgr::AccountData.Upgrades[UpgradeType::Health] = c.level;
        AccountMgr::AccountData.Upgrades[UpgradeType::Damage] = c.level;
        EXPECT_EQ(UpgradeMgr::Instance()->GetCost(UpgradeType::Health), c.price);
        EXPECT_EQ(UpgradeMgr::Instance()->GetCost(UpgradeType::Damage), c.price);
        EXPECT_EQ(game::Player::StatsFor(AccountMgr::AccountData.Upgrades), (game::FighterStats{c.health, c.damage}));
    }
}

TEST_F(UpgradeTest, OneCoinShortShowsTheInactiveLookAndAPressDoesNothing) {
    StartWith(249, 0, 3);  // damage level 3 costs 250
    ExpectAffordable(damage, false);
    ExpectAffordable(health, true);
    EXPECT_EQ(damage->CostText->text, "250");

    fakes.social->events.clear();
    g_saves = 0;
    eng::SetBeforeRenameHook(&CountSave);
    ButtonOf(damage).Press();
    // Goes round the button, which has no purchase listener now, to show that the manager compares
    // price and balance itself.
    UpgradeMgr::Instance()->PurchaseUpgrade(UpgradeType::Damage);  // checked again here
    EXPECT_EQ(g_saves, 0);
    EXPECT_TRUE(fakes.social->events.empty());
    EXPECT_EQ(AccountMgr::AccountData.Currency, 249);
    EXPECT_EQ(AccountMgr::AccountData.Upgrades.at(UpgradeType::Damage), 3);
}

// The boundary case: level 1 costs 150 and the balance is 150, so an equal balance must be enough.
TEST_F(UpgradeTest, TheExactPriceBuysAndLeavesNothing) {
    StartWith(150, 1, 0);
    UpgradeMgr::Instance()->PurchaseUpgrade(UpgradeType::Health);
    EXPECT_EQ(AccountMgr::AccountData.Currency, 0);
    EXPECT_EQ(AccountMgr::AccountData.Upgrades.at(UpgradeType::Health), 2);
    EXPECT_EQ(health->TitleText->text, "HEALTH (2)");
}

TEST_F(UpgradeTest, ABalanceChangeAloneDoesNotRedrawTheButtons) {
    StartWith(0);
    game::GameMgr::Instance()->UpdateCurrency(500);
    // The balance is already 500 against a price of 100, yet the button keeps its old look because
    // no upgrade event has run.
    ExpectAffordable(health, false);
    // The next upgrade given (here without coins) redraws both.
    UpgradeMgr::Instance()->GiveUpgrade(UpgradeType::Damage);
    EXPECT_EQ(AccountMgr::AccountData.Currency, 500);
    ExpectAffordable(health, true);
    EXPECT_EQ(damage->TitleText->text, "DAMAGE (1)");
    EXPECT_TRUE(damageEffect->isPlaying());
}

TEST_F(UpgradeTest, TheUpgradeEventRunsOnceBeforeTheFirstFrameAndAfterEveryUpgrade) {
    AccountMgr::Load();
    eng::SceneManager::LoadScene("Level");
    int calls = 0;
    UpgradeMgr::Instance()->OnUpgrade.AddListener([&] { ++calls; });
    auto& owner = eng::SceneManager::ActiveScene()->CreateGameObject("Listener");
    int ownedCalls = 0;
    // Passing an owner ties the listener to that object's lifetime; the listener above has none
    // and goes on being called.
    UpgradeMgr::Instance()->OnUpgrade.AddListener([&] { ++ownedCalls; }, &owner);
    eng::Engine::Step();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(ownedCalls, 1);

    eng::Destroy(&owner);
    // Lets the destruction take effect before the next upgrade raises the event.
    eng::Engine::Step();
    UpgradeMgr::Instance()->GiveUpgrade(UpgradeType::Health);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(ownedCalls, 1) << "a destroyed listener is not called";
    // A frame without an upgrade must not raise the event again.
    eng::Engine::Step();
    EXPECT_EQ(calls, 2);
}

TEST_F(UpgradeTest, WithVibrationOffAnUpgradeGivesNoPulse) {
    StartWith(100);
    // Changed in memory after the scene has started, so the setting has to be read at the time of
    // the upgrade.
    AccountMgr::AccountData.Vibrate = false;
    UpgradeMgr::Instance()->PurchaseUpgrade(UpgradeType::Health);
    EXPECT_EQ(AccountMgr::AccountData.Upgrades.at(UpgradeType::Health), 1);
    EXPECT_TRUE(fakes.haptics->pulses.empty());
}

TEST_F(UpgradeTest, TheAdOfferGivesTheUpgradeWhenTheAdPaysAndCostsNoCoins) {
    withAds = true;
    StartWith(0);
    // With 0 coins the price of 100 can't be met, so the active look checked below comes from the
    // offer and not from the balance.
    health->ShowAdOffer();
    EXPECT_FALSE(health->CurrencyPanel->activeSelf());
    EXPECT_TRUE(health->AdPanel->activeSelf());
    EXPECT_TRUE(health->AffordIcon->activeSelf());
    EXPECT_EQ(health->Image->sprite.name, "button-on");
    EXPECT_TRUE(health->Animator->enabled());

    fakes.social->events.clear();
    ButtonOf(health).Press();
    ButtonOf(health).Press();  // pressed twice while no ad was ready
    ASSERT_EQ(fakes.social->events.size(), 2u);
    EXPECT_EQ(fakes.social->events[0].name, "RV Started ");
    EXPECT_EQ(fakes.social->events[0].parameters, (EventParameters{{"Placement", std::string("Upgrade")}, {"Level", 0}}));
    EXPECT_EQ(AccountMgr::AccountData.Upgrades.at(UpgradeType::Health), 0) << "nothing before the ad pays";

    // Raises the reward by hand in place of a finished ad. Both presses are still waiting for it,
    // and together they may give only one level.
    game::AdMgr::Instance()->OnRewardReceived.Invoke();
    EXPECT_EQ(AccountMgr::AccountData.Upgrades.at(UpgradeType::Health), 1) << "one ad pays one level";
    EXPECT_EQ(AccountMgr::AccountData.Currency, 0);
    // The grant redraws the button, which sells for coins again.
    EXPECT_TRUE(health->CurrencyPanel->activeSelf());
    // Level 1 now costs 150 and the balance is still 0, so the button returns to the inactive
    // look.
    ExpectAffordable(health, false);
}

}  // namespace
