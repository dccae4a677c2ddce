#include "content/GameView.h"

#include "content/PauseCover.h"
#include "content/Sprites.h"
#include "platform/engine/Engine.h"
#include "platform/log/Log.h"
#include "platform/sdk/Ads.h"
#include "platform/sdk/AdsView.h"

namespace content {

bool GameView::Open() {
    if (open_) return true;
    if (!renderer_.Initialize()) {
        eng::Log::Error("The renderer could not start.");
        return false;
    }
    RegisterSprites(renderer_);
    // The ads service joins the engine's systems when first asked for; ask now, since asking
    // while a frame draws would change the list being walked.
    eng::sdk::Ads::Service();
    // The pause's cover goes over everything, the ads included.
    renderer_.SetOverlay([](eng::OverlayPainter& painter, float w, float h) {
        eng::sdk::DrawLiveAds(painter, w, h);
        DrawPauseCover(painter, w, h);
    });
    RegisterPauseCover();
    eng::Engine::AddSystem(&renderer_);
    open_ = true;
    return true;
}

void GameView::Close() {
    if (!open_) return;
    eng::Engine::RemoveSystem(&renderer_);
    renderer_.Shutdown();
    open_ = false;
}

}  // namespace content
