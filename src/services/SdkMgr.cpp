/*
 * Builds the game's analytics events and passes events, haptic pulses and vibration on to the
 * platform services, which it also starts. The Analytics functions fix each event's name and keys
 * in one place, and LogEvent sends the result to the social service. The first Awake claims
 * Instance, and Init starts the attribution and social services. The social service reports back
 * through two static functions, one for the end of its start-up and one for the game being hidden
 * or shown.
 */
#include "services/SdkMgr.h"

#include "BuildConfig.h"
#include "account/AccountMgr.h"
#include "platform/log/Log.h"
#include "platform/object/GameObject.h"
#include "platform/scene/SceneManager.h"
#include "platform/sdk/Services.h"
#include "platform/time/Time.h"

namespace game {

namespace Analytics {
namespace {
AnalyticsEvent WithLevel(std::string name, int32_t level) {
    return {std::move(name), eng::sdk::EventParameters{{"Level", level}}};
}
AnalyticsEvent Placement(std::string name, std::string_view placement, int32_t level) {
    return {std::move(name), eng::sdk::EventParameters{{"Placement", std::string(placement)}, {"Level", level}}};
}
}  // namespace

AnalyticsEvent LevelStarted(int32_t level) { return WithLevel("Level Started", level); }
// Carries no parameter map at all, which is not the same as an empty one; LogEvent passes that
// difference on.
AnalyticsEvent Reloaded() { return {"Reloaded", std::nullopt}; }
AnalyticsEvent CompletedBonusLevel(int32_t level) { return WithLevel("Completed Bonus Level", level); }
AnalyticsEvent LevelCompleted(int32_t level, bool outcome) {
    return {"Level Completed", eng::sdk::EventParameters{{"Level", level}, {"Outcome", outcome}}};
}
// Two levels travel together, so each has its own key: "Upgrade Level" for the upgrade and "Game
// Level" for the player's progress.
AnalyticsEvent UpgradePurchased(std::string_view upgradeName, int32_t upgradeLevel, int32_t gameLevel) {
    return {"Upgrade Purchased",
            eng::sdk::EventParameters{
                {"Name", std::string(upgradeName)}, {"Upgrade Level", upgradeLevel}, {"Game Level", gameLevel}}};
}
AnalyticsEvent SkinUnlocked(int32_t skin) { return {"Skin Unlocked", eng::sdk::EventParameters{{"Skin", skin}}}; }
AnalyticsEvent SkinSkipped(int32_t skin) { return {"Skin Skipped", eng::sdk::EventParameters{{"Skin", skin}}}; }
// The trailing blank belongs to the name as the dashboards know it.
AnalyticsEvent RvStarted(std::string_view placement, int32_t level) { return Placement("RV Started ", placement, level); }
AnalyticsEvent RvComplete(std::string_view placement, int32_t level) { return Placement("RV Complete", placement, level); }
// Spelled as the dashboards know it.
AnalyticsEvent TutorialComplete() { return {"Tutorail Complete", std::nullopt}; }
AnalyticsEvent Rated(int32_t rating) { return {"Rated", eng::sdk::EventParameters{{"Rating", rating}}}; }
}  // namespace Analytics

void SdkMgr::Awake() {
    if (Instance == nullptr) {
        eng::DontDestroyOnLoad(gameObject());
        Instance = this;
    } else {
        // Removes the whole object, not just this component, so whatever else sits on the reloaded
        // copy goes with it.
        eng::Destroy(&gameObject());
    }
    // Also in the copy that is going away: every scene load starts the services again.
    Init();
}

void SdkMgr::Init() {
    eng::sdk::AttributionService& attribution = eng::sdk::Services::Attribution();
    attribution.Init(buildconfig::kAttributionDevKey, AppId);
    attribution.Start();

    eng::sdk::SocialService& social = eng::sdk::Services::Social();
    // On a later scene load the social service is normally up already, so it is only told that the
    // app is active and is not initialized again.
    if (social.IsInitialized()) {
        social.ActivateApp();
        return;
    }
    // Static functions, not bound to this object: the copy that runs Init may be on its way out,
    // and the callbacks must still work after it is gone.
    social.Init(&SdkMgr::InitCallback, &SdkMgr::OnHideGame);
}

// Completion does not mean success, so the state is asked for again before the app is reported as
// active.
void SdkMgr::InitCallback() {
    eng::sdk::SocialService& social = eng::sdk::Services::Social();
    if (social.IsInitialized()) {
        social.ActivateApp();
        eng::Log::Info(kInitializedMessage);
    } else {
        eng::Log::Warning(kInitFailedMessage);
    }
}

// A time scale of 0 stops everything that runs on scaled time, including AdMgr's AD_TIMER, so time
// spent away does not bring the next interstitial closer.
void SdkMgr::OnHideGame(bool isGameShown) { eng::Time::timeScale = isGameShown ? 1.f : 0.f; }

void SdkMgr::LogEvent(std::string_view eventName, std::optional<eng::sdk::EventParameters> par) {
    eng::sdk::Services::Social().LogAppEvent(eventName, std::nullopt, par);
}

void SdkMgr::LogEvent(const AnalyticsEvent& event) {
    eng::sdk::Services::Social().LogAppEvent(event.Name, std::nullopt, event.Parameters);
}

void SdkMgr::HapticVibrate(eng::sdk::HapticKind type) {
    // The switch is read at each call, so a change in the account applies to the very next pulse.
    if (AccountMgr::AccountData.Vibrate) eng::sdk::Services::Haptics().Pulse(type);
}

void SdkMgr::Vibrate() { eng::sdk::Services::Haptics().Vibrate(); }

}  // namespace game
