// The loading cover: opaque over everything while a level opens, then faded out.
#include "content/LevelParts.h"
#include "content/SceneParts.h"
#include "platform/object/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "ui/LevelLoader.h"

namespace content {

void BuildLoadingCanvas(eng::Scene& s, game::LevelLoader& loader) {
    // Starts enabled and opaque: the new level opens behind its fade-out.
    eng::Canvas& canvas = MakeCanvas(s, "LoadingCanvas", lay::kLoadingOrder, true, true);
    Box(s, "Cover", &canvas.transform(), Vec2(270.f, 480.f), Vec2(540.f, 960.f), Color(0.1f, 0.08f, 0.12f, 1.f), true);
    // The words come in once the cover has hidden the screen it fades over, and go first when
    // it fades out.
    GameObject& words = Element(s, "Words", &canvas.transform(), Vec2(270.f, 480.f), Vec2(540.f, 960.f));
    words.AddComponent<eng::CanvasGroup>();
    words.AddComponent<CoverWords>().Cover = canvas.gameObject().GetComponent<eng::CanvasGroup>();
    Label(s, "Title", &words.transform(), Vec2(270.f, 520.f), Vec2(480.f, 90.f), "DUEL", 80, pal::kGold);
    Label(s, "Loading", &words.transform(), Vec2(270.f, 420.f), Vec2(400.f, 50.f), "LOADING...", 28, pal::kText);
    loader.LoadingCanvas = &canvas;

    Anchor(canvas.transform(), "Cover", AnchorPreset::Stretch);
    Anchor(canvas.transform(), "Words", AnchorPreset::Stretch);
}

}  // namespace content
