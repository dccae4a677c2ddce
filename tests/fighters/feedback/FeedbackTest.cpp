// Sounds by name (silent with sound off) and the post-processing feedback: hit flash, greyscale.
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <vector>

#include <stdlib.h>

#include <filesystem>

#include "account/AccountMgr.h"
#include "fighters/AudioMgr.h"
#include "fighters/CameraShake.h"
#include "fighters/PPSEffects.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioOutput.h"
#include "platform/audio/AudioSource.h"
#include "platform/camera/Camera.h"
#include "platform/engine/Engine.h"
#include "platform/log/Log.h"
#include "platform/object/GameObject.h"
#include "platform/random/Random.h"
#include "platform/render/Volume.h"
#include "platform/scene/SceneManager.h"
#include "platform/storage/DataDir.h"
#include "platform/time/Time.h"
#include "platform/tween/Tween.h"
#include "world/GameMgr.h"

namespace {

namespace fs = std::filesystem;
using game::AccountMgr;
using game::Sounds;

// Tests recognise a clip by its name; the two samples only keep it from being empty.
std::shared_ptr<eng::AudioClip> Clip(const char* name) { return eng::AudioClip::Create(name, {0.1f, 0.1f}, 44100); }

struct AudioMgrTest : ::testing::Test {
    void SetUp() override {
        eng::Engine::Reset();
        game::AudioMgr::ResetForTests();
        // With no output set, sounds go to the null output, whose record of played sounds and
        // voices the tests read. It is cleared so that a test sees only its own sounds.
        eng::Audio::SetOutput(nullptr);
        eng::Audio::Null().Clear();
        AccountMgr::AccountData = {};
        AccountMgr::AccountData.Sound = true;
        eng::SceneManager::RegisterScene("Sound", [](eng::Scene& s) {
            auto& go = s.CreateGameObject("Audio");
            // Nothing here assigns the manager's Source, so it has to find this one on its own
            // object.
            go.AddComponent<eng::AudioSource>();
            auto& mgr = go.AddComponent<game::AudioMgr>();
            mgr.GunFireSound = Clip("shot");
            mgr.MetalHit = Clip("metal");
            mgr.Headshot = Clip("headshot");
            mgr.Explode = Clip("explode");
            mgr.Reload = Clip("reload");
            mgr.Spin = Clip("spin");
            mgr.Refused = Clip("refused");
            mgr.GlassBreak = {Clip("glass0"), Clip("glass1"), Clip("glass2")};
        });
        eng::SceneManager::LoadScene("Sound");
    }
    void TearDown() override {
        eng::Audio::Null().Clear();
        eng::Engine::Reset();
    }
    static game::AudioMgr& Mgr() { return *game::AudioMgr::Instance(); }
    static const std::vector<eng::PlayedSound>& Played() { return eng::Audio::Null().played(); }
};

TEST_F(AudioMgrTest, EachSoundPlaysItsClipAtItsVolume) {
    struct Case {
        Sounds sound;
        const char* clip;
        float volume;
    };
    const Case cases[] = {
        {Sounds::GunShot, "shot", 0.75f},    {Sounds::MetalHit, "metal", 1.f},  {Sounds::Headshot, "headshot", 1.f},
        {Sounds::Explode, "explode", 0.75f}, {Sounds::Reload, "reload", 0.35f}, {Sounds::Spin, "spin", 0.35f},
        {Sounds::Refused, "refused", 0.6f},
    };
    for (const auto& c : cases) {
        eng::Audio::Null().Clear();
        Mgr().PlayOneShot(c.sound);
        // An assertion rather than an expectation, because the next lines read Played()[0].
        ASSERT_EQ(Played().size(), 1u) << c.clip;
        EXPECT_EQ(Played()[0].clipName, c.clip);
        EXPECT_FLOAT_EQ(Played()[0].volume, c.volume) << c.clip;
    }
    // One-shots do not replace each other: all of them are still sounding together.
    eng::Audio::Null().Clear();
    for (const auto& c : cases) Mgr().PlayOneShot(c.sound);
    // No frame runs between the calls, so even these tiny clips cannot have finished, and seven
    // calls must leave seven voices.
    EXPECT_EQ(eng::Audio::Null().voiceCount(), static_cast<int>(std::size(cases)));
}

TEST_F(AudioMgrTest, SoundOffPlaysNothingAndDrawsNothing) {
    AccountMgr::AccountData.Sound = false;
    eng::Random::InitState(1234);
    // Covers the sound values 0 to 7, GlassBreak with its random pick among them. A sound added
    // after 7 would need this loop extended.
    for (int s = 0; s <= 7; ++s) Mgr().PlayOneShot(static_cast<Sounds>(s));
    const float next = eng::Random::value();
    // Seeding again and comparing the next value shows whether the source moved: a single draw in
    // between would have shifted it. The sound setting must therefore be checked before the pick
    // is made.
    eng::Random::InitState(1234);
    EXPECT_EQ(next, eng::Random::value()) << "a random draw was made with sound off";
    EXPECT_TRUE(Played().empty());
    EXPECT_EQ(eng::Audio::Null().voiceCount(), 0);
}

TEST_F(AudioMgrTest, GlassBreakPicksAClipByAnIntegerDraw) {
    // The pick is the integer draw 0..size-1 of the global source.
    eng::Random::InitState(77);
    std::vector<int> expected;
    // The expected picks are drawn first from the same seed, with the upper bound 3 excluded. The
    // manager then has to make exactly one such draw per sound, or the two sequences slip apart; a
    // draw of 2 must play "glass2".
    for (int i = 0; i < 40; ++i) expected.push_back(eng::Random::Range(0, 3));
    eng::Random::InitState(77);
    for (int i = 0; i < 40; ++i) Mgr().PlayOneShot(Sounds::GlassBreak);
    ASSERT_EQ(Played().size(), 40u);
    for (int i = 0; i < 40; ++i) {
        EXPECT_EQ(Played()[i].clipName, "glass" + std::to_string(expected[i])) << i;
        EXPECT_FLOAT_EQ(Played()[i].volume, 0.5f);
    }

    // Every clip comes up, about equally often.
    eng::Audio::Null().Clear();
    eng::Random::InitState(5);
    // An even pick gives about 1000 of each clip with a standard deviation near 26, so 850 to 1150
    // is a wide band. The fixed seed keeps the result the same on each run.
    for (int i = 0; i < 3000; ++i) Mgr().PlayOneShot(Sounds::GlassBreak);
    std::map<std::string, int> counts;
    for (const auto& p : Played()) ++counts[p.clipName];
    ASSERT_EQ(counts.size(), 3u);
    for (const auto& [name, n] : counts) {
        EXPECT_GT(n, 850) << name;
        EXPECT_LT(n, 1150) << name;
    }

    // A list of one always plays that one.
    eng::Audio::Null().Clear();
    Mgr().GlassBreak = {Clip("only")};
    for (int i = 0; i < 10; ++i) Mgr().PlayOneShot(Sounds::GlassBreak);
    for (const auto& p : Played()) EXPECT_EQ(p.clipName, "only");
}

TEST_F(AudioMgrTest, AMissingSourceIsASceneError) {
    Mgr().Source = nullptr;
    // The capture has to exist before the call, or the error would be logged unseen. A missing
    // source must end in one error and no sound, not a crash.
    eng::LogCapture log;
    Mgr().PlayOneShot(Sounds::GunShot);
    EXPECT_EQ(log.Count(eng::LogLevel::Error), 1);
    EXPECT_TRUE(Played().empty());
}

// --- Post-processing feedback ---

struct PPSEffectsTest : ::testing::Test {
    void SetUp() override {
        // mkdtemp writes the unique name over the six X characters in place, so it needs a
        // writable string, and dir may be set only after the call.
        std::string tmpl = (fs::temp_directory_path() / "duel-feedback-XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
        eng::DataDir::SetPath(dir.string());
        eng::Engine::Reset();
        game::GameMgr::ResetForTests();
        eng::SceneManager::RegisterScene("Post", [](eng::Scene& s) {
            auto& cam = s.CreateGameObject("Main Camera");
            cam.SetTag("MainCamera");
            cam.transform().SetPosition(eng::Vec3(0, 1.5f, -4));
            cam.AddComponent<eng::Camera>();
            cam.AddComponent<game::CameraShake>();
            s.CreateGameObject("Game").AddComponent<game::GameMgr>().MainCamera = *cam.GetComponent<eng::Camera>();
            auto& go = s.CreateGameObject("Volume");
            auto& volume = go.AddComponent<eng::Volume>();
            volume.profile = std::make_shared<eng::VolumeProfile>();
            volume.profile->Add<eng::ColorAdjustments>();
            // Greyscale starts switched off, so the toggle test sees a real change.
            volume.profile->Add<eng::ColorCurves>().active = false;
            // Red is 1 in both this colour and white, so the flash tests follow green, which
            // climbs from 0.2 to 1.
            go.AddComponent<game::PPSEffects>().RedColor = eng::Color(1.f, 0.2f, 0.2f, 1.f);
        });
        eng::SceneManager::LoadScene("Post");
        fx = eng::FindObjectOfType<game::PPSEffects>();
        ASSERT_NE(fx, nullptr);
        // The builder never sets these two fields; the effect must have taken them from its
        // volume's profile.
        ASSERT_NE(fx->ColorAdjust, nullptr);
        ASSERT_NE(fx->GreyScale, nullptr);
    }
    void TearDown() override {
        eng::Engine::Reset();
        eng::DataDir::SetPath("");
        std::error_code ec;
        // The error_code form does not throw if the directory cannot be removed, so a failed
        // clean-up cannot hide a test's result.
        fs::remove_all(dir, ec);
    }
    eng::Color Filter() const { return fx->ColorAdjust->colorFilter; }
    static game::CameraShake& Shake() { return *eng::FindObjectOfType<game::CameraShake>(); }
    game::PPSEffects* fx = nullptr;
    fs::path dir;
};

TEST_F(PPSEffectsTest, TakesTheOverridesOfItsVolumeAndTogglesGreyscale) {
    eng::ColorCurves* curves = nullptr;
    fx->Volume->profile->TryGet(curves);
    // Comparing pointers shows that the effect switches the profile's own override and not a copy,
    // which would change nothing on screen.
    EXPECT_EQ(fx->GreyScale, curves);
    fx->ToggleGreyscale(true);
    EXPECT_TRUE(curves->active);
    fx->ToggleGreyscale(false);
    EXPECT_FALSE(curves->active);
}

TEST_F(PPSEffectsTest, FlashGoesFromRedToWhiteAndShakesTheCamera) {
    fx->PlayerHitEffect(game::GameMgr::Instance()->MainCamera.get());
    EXPECT_EQ(Filter(), fx->RedColor);  // at once
    EXPECT_TRUE(Shake().shaketrue);
    EXPECT_FLOAT_EQ(Shake().shakeDurationLeft(), 0.35f);
    // The rest position must be the camera's place before the shake, because the camera returns to
    // it at the end.
    EXPECT_EQ(Shake().restPosition(), eng::Vec3(0, 1.5f, -4));

    // The flash lasts 0.35 s: after 0.2 s green must be between its two ends, and after 0.4 s both
    // flash and shake must be over.
    eng::Engine::RunSeconds(0.2f);
    EXPECT_GT(Filter().g, 0.2f);
    EXPECT_LT(Filter().g, 1.f);
    EXPECT_FLOAT_EQ(Filter().r, 1.f);
    eng::Engine::RunSeconds(0.2f);
    EXPECT_EQ(Filter(), eng::Color::White());
    EXPECT_FALSE(Shake().shaketrue);
    EXPECT_EQ(Shake().transform().localPosition(), eng::Vec3(0, 1.5f, -4));
}

TEST_F(PPSEffectsTest, SecondHitRestartsFromRedAndTheLastFlashEndsWhite) {
    // The first flash alone, frame by frame, as the reference for a flash of a given age.
    fx->PlayerHitEffect(game::GameMgr::Instance()->MainCamera.get());
    std::vector<float> single;
    for (int i = 0; i < 30; ++i) {
        eng::Engine::Step();
        single.push_back(Filter().g);
    }
    // Shows that 30 frames outlast a whole flash; otherwise the comparison below would miss its
    // end.
    ASSERT_EQ(single.back(), 1.f);

    // Make the next flash's tween land in a lower slot than the first one's, so that writing
    // order alone cannot hide a flash that overwrites the newer one.
    auto dummy = eng::Tween::Colour(
        fx, [] { return eng::Color(); }, [](eng::Color) {}, eng::Color(), 10.f);
    fx->PlayerHitEffect(game::GameMgr::Instance()->MainCamera.get());
    eng::Engine::RunFrames(6);
    // Killing the placeholder leaves a free slot below the running flash, and the step lets it be
    // cleared before the next hit takes a slot. Its setter does nothing and its 10 s keep it alive
    // until this point.
    dummy.Kill();
    eng::Engine::Step();
    fx->PlayerHitEffect(game::GameMgr::Instance()->MainCamera.get());
    EXPECT_EQ(Filter(), fx->RedColor) << "a hit during a flash starts again from full red";
    for (int i = 0; i < 30; ++i) {
        eng::Engine::Step();
        // Matching the lone flash frame by frame shows that the older tween has stopped; if it
        // still wrote, green would run ahead of the reference.
        EXPECT_FLOAT_EQ(Filter().g, single[static_cast<std::size_t>(i)]) << "frame " << i;
    }
    EXPECT_EQ(Filter(), eng::Color::White());
}

TEST_F(PPSEffectsTest, SlowMotionStretchesTheFlash) {
    eng::Time::timeScale = 0.25f;
    fx->PlayerHitEffect(game::GameMgr::Instance()->MainCamera.get());
    eng::Engine::RunSeconds(0.5f);  // 0.125 s of game time
    // A flash running on real time would already be white here, since 0.5 s is longer than 0.35 s.
    // Being short of white shows that it follows game time.
    EXPECT_NE(Filter(), eng::Color::White());
    eng::Engine::RunSeconds(0.95f);  // past 1.4 s real = 0.35 s game
    EXPECT_EQ(Filter(), eng::Color::White());
}

}  // namespace
