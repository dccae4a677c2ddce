// The skin offer, every fourth win: the fighter in the offered skin (a picture that the reward
// camera takes of a turning model on a stage of its own), a claim button and a refusal.
#include "base/SceneNames.h"
#include "content/LevelParts.h"
#include "content/SceneParts.h"
#include "content/Scenes.h"
#include "platform/camera/Camera.h"
#include "platform/camera/RenderTexture.h"
#include "platform/object/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RawImage.h"
#include "platform/ui/Text.h"
#include "rewards/RewardMgr.h"

namespace content {

namespace {

// The skin offer's stage, well behind the duel's camera.
const Vec3 kRewardCameraAt{0.f, 1.1f, -60.f};
// The card the offered fighter stands on: under the title, over CLAIM (reference units).
constexpr float kStageY = 574.f;
const Vec2 kStageSize{320.f, 404.f};

}  // namespace

void BuildSkinOfferCanvas(eng::Scene& s, game::RewardMgr& rewards) {
    eng::Canvas& canvas = MakeCanvas(s, "RewardView", lay::kRewardOrder, false, false);
    rewards.RewardView = &canvas;
    Transform* r = &canvas.transform();
    Box(s, "Dim", r, Vec2(270.f, 480.f), Vec2(540.f, 960.f), Color(0.05f, 0.04f, 0.08f, 0.85f), true);
    // Two parts, each on a pose the layout leaves alone: the title over the fighter's card, and
    // the buttons. On a wide screen they stand side by side (SideBySide), each larger.
    auto part = [&s, r](const char* name, Vec2 at, Vec2 size) -> Transform& {
        GameObject& go = Element(s, name, r, at, size);
        GameObject& pose = Element(s, "Pose", &go.transform(), at, size);
        pose.GetComponent<eng::RectTransform>()->keepInSafeArea = false;
        return pose.transform();
    };
    Transform& shown = part("Showcase", Vec2(270.f, 616.f), Vec2(480.f, 488.f));
    Transform& choice = part("Choice", Vec2(270.f, 253.f), Vec2(280.f, 190.f));
    Label(s, "Title", &shown, Vec2(270.f, 820.f), Vec2(480.f, 80.f), "NEW SKIN!", 60, pal::kGold);
    // The fighter stands on a card of his own, between the title and CLAIM: nothing of the
    // street (the fallen enemy) shows behind his feet, and they keep clear of the button.
    Box(s, "Stage", &shown, Vec2(270.f, kStageY), kStageSize, Color(0.16f, 0.13f, 0.2f, 1.f), false, "rounded");
    Box(s, "Glow", &shown, Vec2(270.f, kStageY + 30.f), Vec2(360.f, 360.f), Color(1.f, 0.8f, 0.3f, 0.3f), false, "glow");
    Box(s, "FloorShadow", &shown, Vec2(270.f, kStageY - kStageSize.y * 0.5f + 34.f), Vec2(150.f, 26.f),
        Color(0.f, 0.f, 0.f, 0.45f), false, "circle");
    // The fighter in the offered skin, as the reward camera sees him: see-through around him,
    // so the glow shows behind. Shown a little smaller than the picture is drawn, to fit the card.
    const auto picture = eng::RenderTexture::Make(kRewardPictureWidth, kRewardPictureHeight);
    const Vec2 drawn = Vec2(static_cast<float>(kRewardPictureWidth), static_cast<float>(kRewardPictureHeight)) * 0.9f;
    GameObject& pictureGo =
        Element(s, "SkinPicture", &shown, Vec2(270.f, kStageY - kStageSize.y * 0.5f + drawn.y * 0.5f + 6.f), drawn);
    pictureGo.AddComponent<eng::RawImage>(picture).raycastTarget = false;
    rewards.ClaimButton =
        &ui::CaptionButton(s, "ClaimButton", &choice, Vec2(270.f, 300.f), Vec2(280.f, 96.f), pal::kGreen, "CLAIM", 44);
    rewards.CloseButton =
        &ui::CaptionButton(s, "CloseButton", &choice, Vec2(270.f, 190.f), Vec2(240.f, 64.f), pal::kPanelLight, "NO, THANKS", 26);

    // A stage far behind the duel's camera, on a layer of its own: the reward camera and, in
    // front of it, a fighter model that turns slowly. Shown with the offer, so until then the
    // model neither updates nor draws; the main camera never sees it.
    GameObject& cameraGo = s.CreateGameObject("RewardCamera");
    cameraGo.transform().SetPosition(kRewardCameraAt);
    auto& camera = cameraGo.AddComponent<eng::Camera>();
    camera.fieldOfView = 30.f;
    camera.clearFlags = eng::Camera::ClearFlags::SolidColor;
    camera.backgroundColor = Color(0.12f, 0.1f, 0.14f, 0.f);
    camera.cullingMask = 1u << game::layers::kRewardPreview;
    camera.targetTexture = picture;
    // Feet at the bottom of the picture, room above the head for the tallest hat (the top hat).
    FighterModel model =
        BuildFighterModel(s, "SkinModel", &cameraGo.transform(), Vec3(0.f, -1.07f, 4.8f), game::layers::kRewardPreview);
    model.root->SetLocalRotation(eng::EulerDegrees(0.f, 150.f, 0.f));
    model.root->gameObject().AddComponent<Turntable>().DegreesPerSecond = 36.f;
    rewards.SkinRewardsParent = model.skins;
    cameraGo.SetActive(false);
    rewards.RewardCamera = &cameraGo;

    // The title stays with the card it names, in the middle with the buttons on every shape.
    Anchor(*r, "Dim", AnchorPreset::Stretch);

    // Sideways: the title and the card on the left, the buttons on the right.
    auto& sideways = canvas.gameObject().AddComponent<SideBySide>();
    sideways.Left = &shown;
    sideways.LeftExtent = eng::Rect{-240.f, -244.f, 480.f, 488.f};
    sideways.Right = &choice;
    sideways.RightExtent = eng::Rect{-140.f, -95.f, 280.f, 190.f};
}

}  // namespace content
