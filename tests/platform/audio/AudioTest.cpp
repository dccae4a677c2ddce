// Clips, one-shot playback and mixing through the null output.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioOutput.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/Mixer.h"
#include "platform/engine/Engine.h"
#include "platform/log/Log.h"
#include "platform/object/GameObject.h"
#include "platform/scene/SceneManager.h"

namespace {

struct AudioTest : ::testing::Test {
    void SetUp() override {
        eng::Engine::Reset();
        // Passing null returns plays to the built-in null output, whose records outlive a test and
        // so are cleared here and in TearDown.
        eng::Audio::SetOutput(nullptr);
        eng::Audio::Null().Clear();
        eng::SceneManager::RegisterScene("A",
                                         [](eng::Scene& s) { s.CreateGameObject("Speaker").AddComponent<eng::AudioSource>(); });
        eng::SceneManager::LoadScene("A");
        // The builder captures nothing, so the source is looked up after the load.
        source = eng::FindObjectOfType<eng::AudioSource>();
        ASSERT_NE(source, nullptr);
    }
    void TearDown() override {
        eng::Audio::Null().Clear();
        eng::Engine::Reset();
    }
    eng::AudioSource* source = nullptr;
};

// A clip with one value throughout makes the mixed output easy to predict: each sample is that
// value times the volume.
std::shared_ptr<eng::AudioClip> Constant(const char* name, float value, int samples, int rate = 44100) {
    return eng::AudioClip::Create(name, std::vector<float>(static_cast<std::size_t>(samples), value), rate);
}

TEST_F(AudioTest, ClipsMadeInCode) {
    // Half a second at 8000 samples per second is 4000 samples. The peak is bounded from both
    // sides, so a silent or an overdriven tone fails.
    auto tone = eng::AudioClip::Tone("beep", 440.f, 0.5f, 8000);
    EXPECT_EQ(tone->samples().size(), 4000u);
    EXPECT_FLOAT_EQ(tone->length(), 0.5f);
    float peak = 0.f;
    for (float s : tone->samples()) peak = std::max(peak, std::fabs(s));
    EXPECT_GT(peak, 0.4f);
    EXPECT_LE(peak, 0.5f);

    // Noise bursts repeat exactly for a seed.
    auto a = eng::AudioClip::NoiseBurst("n", 0.1f, 7, 8000);
    auto b = eng::AudioClip::NoiseBurst("n", 0.1f, 7, 8000);
    // Same length and rate with another seed: the samples must differ.
    auto c = eng::AudioClip::NoiseBurst("n", 0.1f, 8, 8000);
    EXPECT_EQ(a->samples(), b->samples());
    EXPECT_NE(a->samples(), c->samples());
}

TEST_F(AudioTest, OneShotsOverlapInsteadOfCuttingOff) {
    auto longClip = Constant("long", 0.25f, 8);
    auto shortClip = Constant("short", 0.5f, 2);
    source->volume = 0.5f;
    source->PlayOneShot(longClip, 1.f);
    // Renders 4 of the long clip's 8 samples, so the second shot starts while the first still
    // sounds. The level is 0.25 x 0.5 = 0.125.
    auto first = eng::Audio::Null().Render(4);  // half of the long clip has played
    source->PlayOneShot(shortClip, 0.5f);

    const auto& played = eng::Audio::Null().played();
    ASSERT_EQ(played.size(), 2u);
    EXPECT_EQ(played[0].clipName, "long");
    EXPECT_FLOAT_EQ(played[0].volume, 0.5f);
    EXPECT_EQ(played[1].clipName, "short");
    EXPECT_FLOAT_EQ(played[1].volume, 0.25f);  // source volume x volume scale

    EXPECT_FLOAT_EQ(first[0], 0.125f);
    auto rest = eng::Audio::Null().Render(6);
    // The short clip adds 0.5 x 0.25 = 0.125 for two samples. The long one has 4 samples left, so
    // it ends after rest[3].
    EXPECT_FLOAT_EQ(rest[0], 0.125f + 0.125f);  // both at once
    EXPECT_FLOAT_EQ(rest[2], 0.125f);           // the short one is over, the long one goes on
    EXPECT_FLOAT_EQ(rest[4], 0.f);              // both over
    EXPECT_EQ(eng::Audio::Null().voiceCount(), 0);
}

TEST_F(AudioTest, MixerResamplesAndClamps) {
    // At 16 output samples per second a clip at 8 advances half a sample per step: 0, then 0.5
    // between its two values, then 1. By the fifth output sample it is over.
    eng::Mixer mixer(16);
    mixer.Add(eng::AudioClip::Create("ramp", {0.f, 1.f}, 8), 1.f);  // half the output rate
    float out[5];
    mixer.Mix(out, 5);
    EXPECT_FLOAT_EQ(out[0], 0.f);
    EXPECT_FLOAT_EQ(out[1], 0.5f);  // between the two samples
    EXPECT_FLOAT_EQ(out[2], 1.f);
    EXPECT_FLOAT_EQ(out[4], 0.f);

    // Two voices of 0.8 sum to 1.6, which is cut to 1.
    mixer.Add(Constant("loud", 0.8f, 4, 16), 1.f);
    mixer.Add(Constant("loud", 0.8f, 4, 16), 1.f);
    mixer.Mix(out, 1);
    EXPECT_FLOAT_EQ(out[0], 1.f);
}

TEST_F(AudioTest, NothingPlaysFromANullClipOrAHiddenSource) {
    eng::LogCapture log;
    // Three ways to stay silent, and the null output must have recorded none of them: a null clip,
    // which also warns, a source on a hidden object and a muted source.
    source->PlayOneShot(nullptr);
    EXPECT_TRUE(log.Contains(eng::LogLevel::Warning, "PlayOneShot was called with a null AudioClip."));
    source->gameObject().SetActive(false);
    source->PlayOneShot(Constant("x", 1.f, 1));
    source->gameObject().SetActive(true);
    source->mute = true;
    source->PlayOneShot(Constant("x", 1.f, 1));
    EXPECT_TRUE(eng::Audio::Null().played().empty());
}

TEST_F(AudioTest, AnInstalledOutputTakesThePlays) {
    // The installed output is a local passed by address, so it is taken out again before it goes
    // out of scope.
    eng::NullAudioOutput other;
    eng::Audio::SetOutput(&other);
    source->PlayOneShot(Constant("x", 1.f, 1));
    eng::Audio::SetOutput(nullptr);
    EXPECT_EQ(other.played().size(), 1u);
    EXPECT_TRUE(eng::Audio::Null().played().empty());
}

}  // namespace

namespace {

// The device output through SDL's dummy driver: it opens, takes plays and closes cleanly.
TEST(SdlAudioOutputTest, OpensTakesPlaysAndCloses) {
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    // The driver name has to be in the environment before Open, because SDL reads it when its
    // audio subsystem starts; no sound hardware is needed then.
    eng::SdlAudioOutput out;
    ASSERT_TRUE(out.Open(22050));
    EXPECT_TRUE(out.isOpen());
    EXPECT_TRUE(out.IsDevice());
    out.Play(eng::AudioClip::Tone("t", 440.f, 0.05f, 22050), 0.5f);
    out.StopAll();
    out.Close();
    EXPECT_FALSE(out.isOpen());
}

}  // namespace
