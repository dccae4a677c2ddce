/*
 * Settles a finished duel and plays its result screen. EnterState changes and saves the account,
 * then starts AnimateEndView as a sequence of its own to show the result. Outcome has to be filled
 * in before entry. The level is raised before the reward track is read, so the track's methods
 * work from the level after the win: UpdateProgressView draws the state before the animation and
 * FillProgressView moves it on.
 */
#include "rewards/EndState.h"

#include <algorithm>
#include <string>

#include "account/AccountMgr.h"
#include "base/SceneChildren.h"
#include "platform/screen/Screen.h"
#include "platform/time/Time.h"
#include "platform/ui/UITween.h"
#include "progression/Coins.h"
#include "rewards/EndView.h"
#include "rewards/RewardMgr.h"
#include "services/SdkMgr.h"
#include "ui/LevelLoader.h"
#include "ui/RateMgr.h"
#include "ui/UIMgr.h"
#include "world/GameMgr.h"

namespace game {
namespace {

// Indexed by progress, with 0 for the fourth win of a group: 1 fills from 0 to 0.2, 2 to 0.5, 3 to
// 0.8, and 0 from 0.8 to 1. Each end matches the next start, or the bar would jump between wins.
constexpr float kFillStart[4] = {0.8f, 0.f, 0.2f, 0.5f};
constexpr float kFillEnd[4] = {1.f, 0.2f, 0.5f, 0.8f};

int32_t FloorDiv(int32_t a, int32_t b) {
    int32_t q = a / b;
    // C++ division rounds toward zero; this steps down when the signs differ and something
    // remains. -1 / 4 gives 0 and becomes -1, which keeps GetCurrentProgress within 0 to 3 for
    // negative levels too.
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

int32_t ProgressIndex(int32_t p) { return p >= 0 && p < 4 ? p : 0; }

}  // namespace

int32_t EndState::GetCurrentProgress() {
    const int32_t level = AccountMgr::AccountData.Level;
    return level - 4 * FloorDiv(level, 4);
}

float EndState::FillStart(int32_t p) { return kFillStart[ProgressIndex(p)]; }
float EndState::FillEnd(int32_t p) { return kFillEnd[ProgressIndex(p)]; }

eng::Sequence EndState::EnterState() {
    auto& account = AccountMgr::AccountData;
    if (SdkMgr* sdk = SdkMgr::Instance.get()) sdk->LogEvent(Analytics::LevelCompleted(Outcome.Level, Outcome.Won));
    View = UIMgr::Instance()->EndCanvas;
    // Everything the duel settles goes into one save, now: the level, the reward track's next
    // reward level and the coins. The screen's count-up only shows them.
    if (Outcome.Won) {
        // Only a win drops the saved level; after a loss it stays for the retry.
        account.SavedLevel.reset();
        account.Level += 1;
        // Called for its effect on RewardLevel, which the save below then includes.
        GetNextRewardLevel();
    }
    Pay = GameMgr::Instance()->GetEarnings(Outcome);
    PayShown = false;
    Coins::Credit(Pay);
    AccountMgr::Save();
    if (EndView* view = View.get()) {
        if (eng::Button* next = view->NextButton.get()) {
            next->onClick.AddListener([] {
                if (LevelLoader* loader = LevelLoader::Instance()) loader->ReloadLevel();
            });
        }
    }
    // Runs apart from this sequence, which waits only one frame; the animation's own waits add up
    // to 3.35 seconds for a win and 2.35 for a loss.
    UIMgr::Instance()->StartSequence(AnimateEndView());
    co_await eng::NextFrame();
}

eng::Sequence EndState::ExitState() { co_await eng::NextFrame(); }

void EndState::Update() {
    EndView* view = UIMgr::Instance()->EndCanvas.get();
    if (view == nullptr) return;
    if (eng::Image* glow = view->Glow.get()) {
        eng::Transform& t = glow->transform();
        // Scaled by the frame time: 90 degrees a second, a full turn in four seconds, at any frame
        // rate.
        t.SetLocalRotation(t.localRotation() * eng::EulerDegrees(0.f, 0.f, -90.f * eng::Time::deltaTime));
    }
}

eng::Sequence EndState::AnimateEndView() {
    EndView* view = View.get();
    if (view == nullptr) co_return;
    // 1. The title.
    if (eng::Canvas* canvas = view->ScreenCanvas()) canvas->SetEnabled(true);
    if (view->CurrencyText) view->CurrencyText->text = "+0";
    if (Outcome.Won) {
        UpdateProgressView();
    } else if (!view->ProgressBubbles.empty() && view->ProgressBubbles[0]) {
        if (eng::Transform* track = view->ProgressBubbles[0]->transform().parent()) track->gameObject().SetActive(false);
    }
    if (view->NextButton) view->NextButton->gameObject().SetActive(false);
    if (eng::Text* title = view->ResultsText.get()) {
        if (Outcome.Won) {
            title->text = "YOU WIN!";
        } else {
            title->color = eng::Color(1.f, 0.f, 0.f, 1.f);
            title->text = "YOU LOST!";
        }
    }
    // The level was already raised at entry, so this is the win that took it from 1 to 2.
    if (AccountMgr::AccountData.Level == 2 && Outcome.Won) {
        if (RateMgr* rate = RateMgr::Instance()) rate->AskForReview();
    }
    if (eng::Text* title = view->ResultsText.get()) {
        eng::TweenFade(*title, 1.f, 0.15f);
        eng::Transform& t = title->transform();
        t.SetLocalScale(eng::Vec3(TitleZoomFrom(*title)));
        eng::Ref<eng::Text> ref(title);
        // 0.25 seconds to reach 1.05 and 1 second to settle at 1 fit inside the 1.35 second wait
        // below.
        eng::TweenScale(t, 1.05f, 0.25f).OnComplete([ref] {
            if (eng::Text* tt = ref.get()) eng::TweenScale(tt->transform(), 1.f, 1.f);
        });
    }
    co_await eng::Wait(1.35f);

    // 2. The body, and in it the pay counting up as it appears: the coins are the account's
    // since the entry, so there is nothing to wait for (a "+0" would only stand there).
    view = View.get();
    // The screen may have gone during the wait, so the pointer is taken from the Ref again instead
    // of being kept across it.
    if (view == nullptr) co_return;
    if (eng::CanvasGroup* container = view->Container.get()) eng::TweenFade(*container, 1.f, 0.25f);
    const int32_t amount = Pay;
    PayShown = true;
    Coins::Show();
    if (eng::Text* counter = view->CurrencyText.get()) {
        counter->transform().SetLocalScale(eng::Vec3(2.f));
        eng::Ref<eng::Text> ref(counter);
        eng::Tween::Int(
            counter, [] { return 0; },
            [ref](int v) {
                if (eng::Text* c = ref.get()) c->text = "+" + std::to_string(v);
            },
            amount, 0.5f)
            .OnComplete([ref] {
                if (eng::Text* c = ref.get()) eng::TweenScale(c->transform(), 1.f, 0.15f);
            });
    }
    co_await eng::Wait(0.5f);

    // 3. The reward track.
    if (Outcome.Won) {
        FillProgressView();
        co_await eng::Wait(1.f);
    }

    // 4. A moment on the full screen before its button.
    co_await eng::Wait(0.5f);

    // 5. The button.
    view = View.get();
    if (view == nullptr) co_return;
    if (eng::Button* next = view->NextButton.get()) {
        if (!Outcome.Won) {
            if (eng::Transform* label = child::Caption(&next->transform())) {
                if (eng::Text* text = label->gameObject().GetComponent<eng::Text>()) text->text = "RETRY";
            }
        }
        next->gameObject().SetActive(true);
    }
}

float EndState::TitleZoomFrom(const eng::Text& title) {
    const float width = title.PreferredWidth();
    const eng::Transform* parent = title.transform().parent();
    const float unit = parent != nullptr ? parent->lossyScale().x : 1.f;  // the canvas's pixels per unit
    if (width <= 0.f || unit <= 0.f) return kTitleZoom;                   // nothing draws it
    float x0, y0, x1, y1;
    eng::Screen::SafeArea(x0, y0, x1, y1);
    // The title grows about its middle: the nearer side of the safe area bounds it.
    const float middle = title.transform().position().x;
    const float half = std::min(middle - x0, x1 - middle) - 12.f * unit;
    // With unit 1, a safe area from 0 to 1080 and the title in its middle, half is 528. A width of
    // 400 gives 2.64; 300 gives 3.52, cut to 3. The lower bound is the scale the zoom ends on, so
    // the title never starts below it.
    const float fits = 2.f * half / (width * unit);
    return std::clamp(fits, 1.05f, kTitleZoom);
}

int32_t EndState::GetNextRewardLevel() {
    auto& account = AccountMgr::AccountData;
    // The reward level itself still belongs to the current track: with RewardLevel 8, level 8
    // returns 8 and level 9 moves on to 12. A second call at the same level changes nothing, so
    // UpdateProgressView can ask again after EnterState.
    if (account.Level - 1 < account.RewardLevel) return account.RewardLevel;
    // With RewardLevel still 0 there is no earlier track behind the player, so setting up the
    // first one flags no reward.
    if (account.RewardLevel > 0) {
        if (EndView* view = UIMgr::Instance()->EndCanvas.get()) view->GiveReward = true;
    }
    account.RewardLevel = FloorDiv(account.Level, 4) * 4 + 4;
    return account.RewardLevel;
}

void EndState::UpdateProgressView() {
    EndView* view = View.get();
    if (view == nullptr) return;
    const int32_t p = GetCurrentProgress();
    // At level 6 with RewardLevel 8, first is 5 and c is 1: bubble 0 is ticked, bubble 1 shows 6
    // until FillProgressView ticks it, and the next two get 7 and 8.
    const int32_t first = GetNextRewardLevel() - 3;
    const int32_t c = p - 1;
    for (std::size_t k = 0; k < view->ProgressBubbles.size(); ++k) {
        ProgressBubbleUI* bubble = view->ProgressBubbles[k].get();
        if (bubble == nullptr) continue;
        const int32_t i = static_cast<int32_t>(k);
        eng::GameObject* check = bubble->Check.get();
        eng::Text* number = bubble->LevelNumber.get();
        auto showNumber = [&](bool shown) {
            if (number != nullptr) number->gameObject().SetActive(shown);
        };
        auto showCheck = [&](bool shown) {
            if (check != nullptr) check->SetActive(shown);
        };
        // Progress 0 makes c -1, which would leave the first three bubbles looking unwon. The
        // fourth falls through and stays unticked until the fill.
        if (p == 0 && i <= 2) {
            showCheck(true);
            showNumber(false);
            continue;
        }
        if (number != nullptr) number->text = std::to_string(first + i);
        if (i < c) {
            showCheck(true);
            showNumber(false);
        } else if (i == c) {
            if (i <= 2) showNumber(true);
            showCheck(false);
        } else {
            if (i <= 2) showNumber(true);
            if (number != nullptr) number->color = eng::Color(1.f, 1.f, 1.f, 1.f);
            showCheck(false);
        }
    }
    if (eng::Image* fill = view->ProgressFill.get()) fill->SetFillAmount(FillStart(p));
}

void EndState::FillProgressView() {
    EndView* view = View.get();
    if (view == nullptr) return;
    const int32_t p = GetCurrentProgress();
    const float target = FillEnd(p);
    // The bubble that c marks in UpdateProgressView, except that progress 0 means the fourth.
    // Level 6 ticks index 1 and fills from 0.2 to 0.5; level 8 ticks index 3 and fills to 1.
    int32_t b = p - 1;
    if (b < 0) b = 0;
    if (b > 3) b = 3;
    const bool rewardDue = p == 0;
    if (rewardDue) b = 3;
    if (static_cast<std::size_t>(b) < view->ProgressBubbles.size()) {
        if (ProgressBubbleUI* bubble = view->ProgressBubbles[static_cast<std::size_t>(b)].get()) {
            if (bubble->Check) bubble->Check->SetActive(true);
            if (bubble->LevelNumber) bubble->LevelNumber->gameObject().SetActive(false);
        }
    }
    if (eng::Image* fill = view->ProgressFill.get()) {
        // The reward view opens only after the bar has finished filling, and only at progress 0.
        eng::TweenFillAmount(*fill, target, 1.f).OnComplete([rewardDue] {
            if (!rewardDue) return;
            if (RewardMgr* rewards = RewardMgr::Instance()) rewards->ShowRewardView();
        });
    }
}

}  // namespace game
