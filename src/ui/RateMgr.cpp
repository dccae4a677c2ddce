/*
 * Shows the rating prompt and acts on the star pressed. ShowUI checks the scene references, stores
 * the store link, wires the buttons and starts the sequence that holds back the close button. A
 * star's listener passes its number to HandleButton, which hides the panel and logs the rating.
 */
#include "ui/RateMgr.h"

#include "base/SceneChildren.h"
#include "platform/app/Application.h"
#include "platform/log/Log.h"
#include "platform/object/GameObject.h"
#include "platform/ui/Button.h"
#include "services/SdkMgr.h"

namespace game {

void RateMgr::AskForReview() { ShowUI(); }

void RateMgr::ShowUI() {
    if (Panel == nullptr || StarContainer == nullptr || CloseButton == nullptr) {
        eng::Log::Error("RateMgr: the prompt is not set up in the scene");
        return;
    }
    Panel->SetActive(true);
    // The market link of the identifier; the page's own https store address in a browser.
    StoreLink = eng::Application::StorePageLink();
    CloseButton->onClick.AddListener([this] { HideUI(); });
    for (int i = 0; i < StarContainer->childCount(); ++i) {
        auto* star = child::Star(StarContainer.get(), i)->gameObject().GetComponent<eng::Button>();
        if (star == nullptr) {
            eng::Log::Error("RateMgr: star " + std::to_string(i + 1) + " has no button");
            continue;
        }
        // Captured by value, so each listener keeps its own number: child 0 reports 1, child 4
        // reports 5.
        const int32_t rate = i + 1;
        star->onClick.AddListener([this, rate] { HandleButton(rate); });
    }
    StartSequence(ShowCloseButton());
}

void RateMgr::HideUI() {
    if (Panel != nullptr) Panel->SetActive(false);
}

void RateMgr::HandleButton(int32_t rate) {
    if (rate > 3) eng::Application::OpenURL(StoreLink);
    HideUI();
    // Tested after the link and the panel are dealt with, so a missing SdkMgr costs only the log
    // entry.
    if (SdkMgr::Instance == nullptr) {
        eng::Log::Error("RateMgr: no SdkMgr to log the rating");
        return;
    }
    SdkMgr::Instance->LogEvent(Analytics::Rated(rate));
}

eng::Sequence RateMgr::ShowCloseButton() {
    CloseButton->gameObject().SetActive(false);
    co_await eng::Wait(kCloseButtonDelay);
    // Tested again because the reference may have become empty during the wait.
    if (CloseButton != nullptr) CloseButton->gameObject().SetActive(true);
}

}  // namespace game
