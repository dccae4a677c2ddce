// The settings panel: switches flip the account's flags, save at once and swap their pictures.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <stdlib.h>

#include "account/AccountMgr.h"
#include "platform/engine/Engine.h"
#include "platform/input/Input.h"
#include "platform/object/GameObject.h"
#include "platform/scene/SceneManager.h"
#include "platform/storage/DataDir.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Image.h"
#include "ui/SettingsUI.h"
#include "ui/UIMgr.h"

namespace {

namespace fs = std::filesystem;
using eng::Vec2;
using eng::Vec3;
using game::AccountMgr;

// Screen spots of the buttons.
constexpr Vec2 kSettings{50, 900};
constexpr Vec2 kClose{400, 700};
constexpr Vec2 kVibrate{200, 500};
constexpr Vec2 kSound{340, 500};

// Each test gets its own save folder and a freshly loaded menu scene that has already run one
// frame, with both switches on in the live record and in the file.
struct SettingsUITest : ::testing::Test {
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "duel-settingsui-XXXXXX").string();
        // mkdtemp writes the folder's real name over the X's in place, so the template must be a
        // writable string, and dir is taken from it only after the call succeeds.
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
        // The data folder has to be set before the Save below, so that the record lands in this
        // test's own folder.
        eng::DataDir::SetPath(dir.string());
        eng::Engine::Reset();
        AccountMgr::AccountData = {};
        AccountMgr::AccountData.Vibrate = true;
        AccountMgr::AccountData.Sound = true;
        AccountMgr::Save();

        eng::SceneManager::RegisterScene("Menu", [](eng::Scene& s) {
            auto& canvas = s.CreateGameObject("MenuCanvas");
            canvas.AddComponent<eng::Canvas>();
            // Every button is an 80 by 80 box around its spot, so a tap at the spot hits it.
            // Vibrate covers x 160 to 240 and Sound 300 to 380, which keeps a tap on one off the
            // other.
            auto button = [&](const char* name, Vec2 at, eng::Transform* parent) -> eng::Button& {
                auto& go = s.CreateGameObject(name, parent);
                go.transform().SetPosition(Vec3(at, 0));
                go.AddComponent<eng::RectTransform>(Vec2(80, 80));
                go.AddComponent<eng::Image>();
                return go.AddComponent<eng::Button>();
            };
            eng::Button& settings = button("SettingsButton", kSettings, &canvas.transform());
            auto& panel = s.CreateGameObject("SettingsPanel", &canvas.transform());
            eng::Button& close = button("Close", kClose, &panel.transform());
            eng::Button& vibrate = button("Vibrate", kVibrate, &panel.transform());
            eng::Button& sound = button("Sound", kSound, &panel.transform());
            // Close and the two switches are children of the panel, so hiding it here hides them
            // too.
            panel.SetActive(false);
            s.CreateGameObject("EventSystem").AddComponent<eng::EventSystem>();

            auto& ui = s.CreateGameObject("UI");
            auto& made = ui.AddComponent<game::SettingsUI>();
            made.SettingsButton = settings;
            made.CloseButton = close;
            made.VibrateButton = vibrate;
            made.SoundButton = sound;
            made.VibrateOnSprite = eng::Sprite("vibrate_on");
            made.VibrateOffSprite = eng::Sprite("vibrate_off");
            made.SoundOnSprite = eng::Sprite("sound_on");
            made.SoundOffSprite = eng::Sprite("sound_off");
            made.SettingsPanel = panel;
        });
        eng::SceneManager::LoadScene("Menu");
        // The first frame puts the pictures in step with the flags, so test bodies can check them
        // right away.
        eng::Engine::Step();
        st = eng::FindObjectOfType<game::SettingsUI>();
        ASSERT_NE(st, nullptr);
    }
    void TearDown() override {
        // The scene goes first, while its data folder still exists. The error_code overload below
        // keeps a failed removal from throwing out of the teardown.
        eng::Engine::Reset();
        eng::DataDir::SetPath("");
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    void Tap(Vec2 p) {
        eng::Input::ScriptTap(p.x, p.y);
        eng::Engine::RunFrames(3);
    }
    std::string Picture(const eng::Ref<eng::Button>& b) { return b->gameObject().GetComponent<eng::Image>()->sprite.name; }
    // What the save file holds now.
    game::AccountData Saved() {
        // Load overwrites the live record, so that is set aside and put back afterwards. If a tap
        // turned Vibrate off without saving, this would return true while the live flag stays
        // false.
        const game::AccountData live = AccountMgr::AccountData;
        AccountMgr::Load();
        game::AccountData saved = AccountMgr::AccountData;
        AccountMgr::AccountData = live;
        return saved;
    }
    eng::GameObject& Panel() { return *st->SettingsPanel.get(); }

    fs::path dir;
    game::SettingsUI* st = nullptr;
};

TEST_F(SettingsUITest, OpensAndClosesWithItsButtons) {
    EXPECT_FALSE(Panel().activeSelf());
    Tap(kSettings);
    EXPECT_TRUE(Panel().activeSelf());
    Tap(kClose);
    EXPECT_FALSE(Panel().activeSelf());
    Tap(kVibrate);  // hidden switches take no taps
    EXPECT_TRUE(AccountMgr::AccountData.Vibrate);
}

TEST_F(SettingsUITest, SwitchesShowTheStateTheyStartWith) {
    EXPECT_EQ(Picture(st->VibrateButton), "vibrate_on");
    EXPECT_EQ(Picture(st->SoundButton), "sound_on");

    // Off in the record before the first frame: the off pictures.
    eng::Engine::Reset();
    // Only the live record changes here. The file still says on, so the off pictures must come
    // from the record in memory.
    AccountMgr::AccountData.Vibrate = false;
    AccountMgr::AccountData.Sound = false;
    eng::SceneManager::LoadScene("Menu");
    eng::Engine::Step();
    // The old pointer belongs to the scene before the reset, so it has to be looked up again
    // before the pictures are read.
    st = eng::FindObjectOfType<game::SettingsUI>();
    EXPECT_EQ(Picture(st->VibrateButton), "vibrate_off");
    EXPECT_EQ(Picture(st->SoundButton), "sound_off");
}

TEST_F(SettingsUITest, EachSwitchFlipsSavesAndSwapsItsPicture) {
    struct Case {
        Vec2 at;
        bool game::AccountData::*flag;
        // The switch that must stay on while this one is pressed, which catches a button wired to
        // the wrong flag.
        bool game::AccountData::*other;
        eng::Ref<eng::Button> game::SettingsUI::*button;
        const char* on;
        const char* off;
    };
    const Case cases[] = {
        {kVibrate, &game::AccountData::Vibrate, &game::AccountData::Sound, &game::SettingsUI::VibrateButton, "vibrate_on",
         "vibrate_off"},
        {kSound, &game::AccountData::Sound, &game::AccountData::Vibrate, &game::SettingsUI::SoundButton, "sound_on", "sound_off"},
    };
    // One tap is enough for both cases, since pressing a switch leaves the panel open.
    Tap(kSettings);
    for (const auto& c : cases) {
        Tap(c.at);
        EXPECT_FALSE(AccountMgr::AccountData.*c.flag);
        EXPECT_TRUE(AccountMgr::AccountData.*c.other);
        EXPECT_FALSE(Saved().*c.flag) << "saved at once";
        EXPECT_EQ(Picture(st->*c.button), c.off);

        Tap(c.at);  // a second press restores flag, file and picture
        EXPECT_TRUE(AccountMgr::AccountData.*c.flag);
        EXPECT_TRUE(Saved().*c.flag);
        EXPECT_EQ(Picture(st->*c.button), c.on);
    }
}

TEST_F(SettingsUITest, PressesOnThePanelLandOnTheInterface) {
    for (Vec2 p : {kSettings, kClose, kVibrate, kSound}) {
        // The kClose round shuts the panel, so each round opens it first.
        Tap(kSettings);
        eng::Input::PushPointerDown(p.x, p.y);
        // The check comes between press and release, while the button is still there. After the
        // release, Close would have hidden itself.
        eng::Engine::Step();
        EXPECT_TRUE(game::UIMgr::IsPointerOverUIObject()) << p.x << "," << p.y;
        eng::Input::PushPointerUp(p.x, p.y);
        eng::Engine::RunFrames(2);
    }
}

}  // namespace
