#include "content/CoinShower.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

#include "account/AccountMgr.h"
#include "content/Effects.h"
#include "content/LevelParts.h"
#include "platform/object/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/time/Time.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace content {

namespace {

constexpr float kCoinSeconds = 0.6f;   // one coin's flight
constexpr float kCoinSpacing = 0.07f;  // between two coins' starts
constexpr float kBulge = 90.f;         // the arc's height, reference units
constexpr float kLandPunch = 0.2f;     // the counter's swell as a coin lands
constexpr float kCounterY = lay::kTopBarY;

float EaseInOut(float t) { return t < 0.5f ? 2.f * t * t : 1.f - 2.f * (1.f - t) * (1.f - t); }

}  // namespace

CoinShower* BuildCoinShower(eng::Scene& s, eng::Canvas& end, eng::Text& count, eng::Transform& coinIcon) {
    if (!fx::Shown()) return nullptr;  // nothing to look at: nothing made
    auto& shower = end.gameObject().AddComponent<CoinShower>();
    shower.Count = &count;
    shower.From = &coinIcon;
    Transform* e = &end.transform();
    // The player's balance, where the coins land, as the menu shows it; a little in from the
    // corner, so that it stays on screen as it swells.
    Transform* counter = &Element(s, "BalanceCounter", e, Vec2(415.f, kCounterY), Vec2(160.f, 50.f)).transform();
    // Its pieces on a pose of their own, which a wide screen's layout moves and scales
    // (SideBySide); the counter's own scale is the landing's punch.
    GameObject& pose = Element(s, "Pose", counter, Vec2(415.f, kCounterY), Vec2(160.f, 50.f));
    pose.GetComponent<eng::RectTransform>()->keepInSafeArea = false;
    Transform* pieces = &pose.transform();
    shower.icon_ =
        &Box(s, "BalanceIcon", pieces, Vec2(382.f, kCounterY), Vec2(36.f, 36.f), pal::kWhite, false, "coin").transform();
    shower.balance_ = &Label(s, "BalanceAmount", pieces, Vec2(448.f, kCounterY), Vec2(90.f, 44.f), "0", 30, pal::kGold,
                             eng::TextAnchor::MiddleLeft);
    ui::Anchor(*e, "BalanceCounter", AnchorPreset::TopRight);
    counter->gameObject().SetActive(false);
    shower.counter_ = counter;
    for (int i = 0; i < CoinShower::kCoins; ++i) {
        eng::Image& coin = Box(s, "FlyingCoin", e, Vec2(270.f, 480.f), Vec2(40.f, 40.f), pal::kWhite, false, "coin");
        coin.gameObject().SetActive(false);
        shower.coins_[static_cast<std::size_t>(i)] = &coin.transform();
    }
    return &shower;
}

void CoinShower::Launch(int amount) {
    Transform* from = From.get();
    if (from == nullptr || counter_ == nullptr || amount <= 0) return;
    amount_ = amount;
    landed_ = 0;
    shown_ = Balance() - amount;
    clock_ = 0.f;
    flying_ = true;
    counter_->gameObject().SetActive(true);
    ShowBalance();
}

int32_t& CoinShower::Balance() { return game::AccountMgr::AccountData.Currency; }

void CoinShower::ShowBalance() {
    if (eng::Text* t = balance_.get()) t->text = std::to_string(shown_);
}

void CoinShower::LateUpdate() {
    if (counter_ == nullptr) return;
    eng::Text* count = Count.get();
    if (count == nullptr) return;
    // The end screen swells its count while it counts up and shrinks it back once done: the
    // coins leave then, the full amount known.
    const float scale = count->transform().localScale().x;
    if (!flying_ && !launched_) {
        if (scale > 1.9f) armed_ = true;
        if (armed_ && scale < 1.9f) {
            launched_ = true;
            int amount = 0;
            const std::string& text = count->text;
            const char* begin = text.data() + (text.empty() || text[0] != '+' ? 0 : 1);
            std::from_chars(begin, text.data() + text.size(), amount);
            Launch(amount);
        }
    }
    if (!flying_) return;
    clock_ += eng::Time::unscaledDeltaTime;
    const eng::Vec3 a = From->position(), b = icon_->position();
    const eng::Vec3 across = eng::Vec3(-(b.y - a.y), b.x - a.x, 0.f);
    const float len = glm::length(across);
    const eng::Vec3 side = len > 0.f ? across / len : eng::Vec3(0.f);
    const float unit = transform().lossyScale().x;  // reference units to pixels
    const int n = std::min(kCoins, amount_);
    bool any = false;
    for (int i = 0; i < n; ++i) {
        Transform* coin = coins_[static_cast<std::size_t>(i)].get();
        if (coin == nullptr) continue;
        const float t = (clock_ - kCoinSpacing * static_cast<float>(i)) / kCoinSeconds;
        if (t < 0.f) {
            any = true;
            continue;
        }
        if (t >= 1.f) {
            if (coin->gameObject().activeSelf()) {
                coin->gameObject().SetActive(false);
                ++landed_;
                // Each coin brings its share; the last one the exact rest.
                shown_ = landed_ >= n ? Balance() : Balance() - amount_ + amount_ * landed_ / n;
                ShowBalance();
                punch_ = 1.f;
            }
            continue;
        }
        any = true;
        coin->gameObject().SetActive(true);
        const float e = EaseInOut(t);
        coin->SetPosition(glm::mix(a, b, e) + side * (kBulge * unit * std::sin(3.1415927f * e)));
        // As large as the counter's coin is shown (a wide screen shows it larger).
        const float grow = (1.f + 0.4f * std::sin(3.1415927f * t)) * std::abs(icon_->parent()->localScale().x);
        coin->SetLocalScale(eng::Vec3(grow * (1.f - 0.35f * t)));
        coin->SetLocalRotation(eng::EulerDegrees(0.f, 0.f, 360.f * t));
    }
    punch_ = std::max(0.f, punch_ - eng::Time::unscaledDeltaTime * 6.f);
    counter_->SetLocalScale(eng::Vec3(1.f + kLandPunch * punch_));
    if (!any) flying_ = false;
}

}  // namespace content
