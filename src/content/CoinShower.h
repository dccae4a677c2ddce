#pragma once
// The end screen's coins: once its count has counted up, coins fly from it in an arc into the
// player's balance in the top corner, which ticks up as each lands. Only a viewer sees it:
// without a renderer it makes nothing and does nothing, and it never touches the account.
#include <array>
#include <cstdint>

#include "platform/object/Component.h"
#include "platform/object/Ref.h"
#include "platform/object/Transform.h"

namespace eng {
class Canvas;
class Scene;
class Text;
}  // namespace eng

namespace content {

class CoinShower;
// The shower and its balance counter on the end screen `end`, leaving from `coinIcon` beside
// `count`; made only where a renderer draws.
CoinShower* BuildCoinShower(eng::Scene& s, eng::Canvas& end, eng::Text& count, eng::Transform& coinIcon);

class CoinShower final : public eng::Component {
public:
    // The end screen's count ("+N") and the coin beside it, where the coins leave from.
    eng::Ref<eng::Text> Count;
    eng::Ref<eng::Transform> From;

    static constexpr int kCoins = 10;

    void LateUpdate() override;

    bool flying() const { return flying_; }
    int shownBalance() const { return shown_; }

private:
    friend CoinShower* BuildCoinShower(eng::Scene&, eng::Canvas&, eng::Text&, eng::Transform&);
    void Launch(int amount);
    void ShowBalance();
    static int32_t& Balance();

    eng::Ref<eng::Transform> counter_, icon_;
    eng::Ref<eng::Text> balance_;
    std::array<eng::Ref<eng::Transform>, kCoins> coins_{};
    bool armed_ = false, launched_ = false, flying_ = false;
    int amount_ = 0, landed_ = 0, shown_ = 0;
    float clock_ = 0.f, punch_ = 0.f;
};

}  // namespace content
