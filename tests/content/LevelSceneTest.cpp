// The level scene as content: it builds and wakes cleanly, holds each manager once, sets every
// scene reference the game reads, names its colliders after the bones and fills its pools.
#include <functional>
#include <string>
#include <vector>

#include "ContentFixture.h"
#include "base/SceneChildren.h"
#include "base/SceneNames.h"
#include "content/Fighter.h"
#include "duel/Armor.h"
#include "duel/Bottle.h"
#include "duel/Bullet.h"
#include "duel/Crosshair.h"
#include "duel/EnemyBullet.h"
#include "fighters/AudioMgr.h"
#include "fighters/AvatarUI.h"
#include "fighters/CameraShake.h"
#include "fighters/PPSEffects.h"
#include "fighters/PerfectFOV.h"
#include "fighters/Player.h"
#include "flow/StateMachine.h"
#include "platform/anim/Animator.h"
#include "platform/anim/IKChain.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/camera/Camera.h"
#include "platform/fx/LineRenderer.h"
#include "platform/fx/ParticleSystem.h"
#include "platform/log/Log.h"
#include "platform/object/GameObject.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Volume.h"
#include "platform/scene/SceneManager.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Image.h"
#include "platform/ui/RawImage.h"
#include "platform/ui/Text.h"
#include "pool/ObjectPooler.h"
#include "progression/BonusLevelMgr.h"
#include "progression/LevelMgr.h"
#include "progression/UpgradeButton.h"
#include "progression/UpgradeMgr.h"
#include "rewards/EndView.h"
#include "rewards/RewardMgr.h"
#include "services/SdkMgr.h"
#include "ui/LevelLoader.h"
#include "ui/RateMgr.h"
#include "ui/SettingsUI.h"
#include "ui/TutorialMgr.h"
#include "ui/UIMgr.h"
#include "world/GameMgr.h"

namespace {

using namespace game;

// Joins the captured warnings and errors, one per line with the level in front, and skips Info
// entries. The tests stream the result into their failure messages, so a wrong count also shows
// which messages caused it. With nothing but Info entries it returns an empty string.
std::string Errors(const eng::LogCapture& log) {
    std::string all;
    for (const auto& e : log.Entries()) {
        if (e.level != eng::LogLevel::Info) all += std::string(eng::ToString(e.level)) + ": " + e.message + "\n";
    }
    return all;
}

// Most tests begin with Load, whose two frames let the scene run before it is inspected. The
// loading cover test calls LoadScene itself instead, because it has to see the cover before any
// frame has passed.
struct LevelSceneTest : ContentTest {
    void Load() {
        eng::SceneManager::LoadScene(content::kLevelScene);
        eng::Engine::RunFrames(2);
    }
};

TEST_F(LevelSceneTest, BuildsAndWakesWithoutErrorsOrWarnings) {
    // The capture has to exist before the scene loads, otherwise messages written while the scene
    // is built and during its first frames would not be counted.
    eng::LogCapture log;
    Load();
    // With the two frames of Load this makes 62 frames without any input, so messages that come
    // only after the start are counted as well.
    eng::Engine::RunFrames(60);
    EXPECT_EQ(log.Count(eng::LogLevel::Error), 0) << Errors(log);
    EXPECT_EQ(log.Count(eng::LogLevel::Warning), 0) << Errors(log);
    // No manager was made on demand: the scene holds them all.
    EXPECT_FALSE(log.ContainsSubstring("is needed in the scene")) << Errors(log);
    // Nobody has tapped, so after all those frames the machine must still rest in the menu; a
    // start-up step that moved the flow on by itself would fail here.
    EXPECT_EQ(StateMachine::Instance()->CurrentState, StateMachine::Instance()->MenuState.get());
}

// Being a template without parameters, each instance such as Count<GameMgr> fits
// std::function<size_t()>, which lets one table hold counters for unrelated component types.
template <class T>
size_t Count() {
    return eng::FindObjectsOfType<T>().size();
}

TEST_F(LevelSceneTest, HoldsEveryManagerExactlyOnce) {
    Load();
    // The rows hold functions, not results: the counting happens in the loop below, and a failure
    // there is reported under the row's name. A new manager is covered by adding one row.
    const std::vector<std::pair<const char*, std::function<size_t()>>> managers = {
        {"GameMgr", Count<GameMgr>},
        {"StateMachine", Count<StateMachine>},
        {"LevelMgr", Count<LevelMgr>},
        {"UpgradeMgr", Count<UpgradeMgr>},
        {"UIMgr", Count<UIMgr>},
        {"SettingsUI", Count<SettingsUI>},
        {"RateMgr", Count<RateMgr>},
        {"TutorialMgr", Count<TutorialMgr>},
        {"BonusLevelMgr", Count<BonusLevelMgr>},
        {"RewardMgr", Count<RewardMgr>},
        {"LevelLoader", Count<LevelLoader>},
        {"ObjectPooler", Count<ObjectPooler>},
        {"AudioMgr", Count<AudioMgr>},
        {"PPSEffects", Count<PPSEffects>},
        {"CameraShake", Count<CameraShake>},
        {"PerfectFOV", Count<PerfectFOV>},
        {"EventSystem", Count<eng::EventSystem>},
        {"SdkMgr", Count<SdkMgr>},
        {"Crosshair", Count<Crosshair>},
        {"Player", Count<Player>},
        {"EndView", Count<EndView>},
    };
    for (const auto& [name, count] : managers) EXPECT_EQ(count(), 1u) << name;
    EXPECT_EQ(Count<UpgradeButton>(), 2u);
    // The player is a PlayerController too, so this search finds him as well as the enemy. One
    // Player in the table above and two PlayerControllers here therefore mean exactly one fighter
    // who is not the player.
    EXPECT_EQ(Count<PlayerController>(), 2u);
}

TEST_F(LevelSceneTest, SetsEverySceneReferenceTheGameReads) {
    Load();
    GameMgr& gm = *GameMgr::Instance();
    UIMgr& ui = *UIMgr::Instance();
    auto& settings = *eng::FindObjectOfType<SettingsUI>();
    TutorialMgr& tutorial = *TutorialMgr::Instance();
    BonusLevelMgr& bonus = *BonusLevelMgr::Instance();
    RewardMgr& rewards = *RewardMgr::Instance();
    RateMgr& rate = *RateMgr::Instance();
    UpgradeMgr& upgrades = *UpgradeMgr::Instance();
    AudioMgr& audio = *AudioMgr::Instance();
    EndView& end = *ui.EndCanvas;
    // The order of the chain matters: && stops at the first null reference, so AvatarUI is known
    // to be set by the time its text and fills are read at the end.
    auto fighterRefs = [](const PlayerController& f) {
        return f.Animator && f.AvatarUI && f.Weapon && f.RightHand && f.SkinParent && f.ShootSpot && f.MuzzleFlash &&
               !f.RagdollPart.empty() && f.AvatarUI->HealthText && f.AvatarUI->HealthFill && f.AvatarUI->RedHealthFill;
    };
    // All conditions are worked out while this list is built, before the first one is reported.
    // Within a row the null check therefore has to stand to the left of the reads that depend on
    // it, as in the Elbow row, where the bone count comes after the pointer.
    const std::vector<std::pair<const char*, bool>> checks = {
        {"GameMgr.MainCamera", gm.MainCamera != nullptr},
        {"GameMgr.Player", gm.Player != nullptr},
        {"GameMgr.PPSEffects", gm.PPSEffects != nullptr},
        {"GameMgr.Enemy", gm.Enemy != nullptr && gm.Enemy.get() != gm.Player.get()},
        {"GameMgr.Crosshair", gm.Crosshair != nullptr && gm.Crosshair->CrosshairImage != nullptr},
        {"GameMgr.Elbow", gm.Elbow != nullptr && gm.Elbow->Bones.size() == 3 && gm.Elbow->Target != nullptr},
        {"GameMgr.ElbowRotate", gm.ElbowRotate != nullptr},
        {"GameMgr.LaserSight", gm.LaserSight != nullptr && !gm.LaserSight->enabled()},
        {"GameMgr.ShootSpots", gm.ShootSpots.size() == 2},
        {"GameMgr.BulletContainer", gm.BulletContainer != nullptr && gm.BulletContainer->childCount() == 6},
        {"GameMgr.ReloadButton",
         gm.ReloadButton != nullptr && gm.ReloadButton->gameObject().GetComponent<eng::Animator>() != nullptr},
        {"GameMgr.Armor", gm.Armor.size() == 4},
        {"GameMgr.ExplodingBarrels", gm.ExplodingBarrels.size() == 3},
        {"Player fighter", fighterRefs(*gm.Player)},
        {"Enemy fighter", fighterRefs(*gm.Enemy)},
        {"UIMgr canvases", ui.GameCanvas && ui.MenuCanvas && ui.EndCanvas &&
                               ui.GameCanvas->gameObject().GetComponent<eng::CanvasGroup>() != nullptr &&
                               ui.MenuCanvas->gameObject().GetComponent<eng::CanvasGroup>() != nullptr},
        {"UIMgr labels", ui.CurrencyAmount && ui.LevelText},
        {"SettingsUI", settings.SettingsButton && settings.CloseButton && settings.VibrateButton && settings.SoundButton &&
                           settings.SettingsPanel && !settings.VibrateOnSprite.empty() && !settings.SoundOffSprite.empty() &&
                           !settings.SettingsPanel->activeSelf()},
        {"TutorialMgr", tutorial.TutorialView && tutorial.TipText && tutorial.UpgradeBlock && tutorial.TapToStartText},
        {"BonusLevelMgr", bonus.BonusView && bonus.BonusLevelContainer && bonus.BonusLevelText && bonus.ReloadContainer &&
                              bonus.ReloadContainer->childCount() == 3 && !bonus.ReloadInactive.empty()},
        {"RewardMgr", rewards.RewardView && rewards.RewardCamera && rewards.SkinRewardsParent && rewards.ClaimButton &&
                          rewards.CloseButton && rewards.SkinRewardsParent->childCount() == content::kSkinCount},
        {"RateMgr", rate.Panel && rate.StarContainer && rate.CloseButton && rate.StarContainer->childCount() == 5 &&
                        !rate.Panel->activeSelf()},
        {"UpgradeMgr effects", upgrades.HealthUpgrade && upgrades.DamageUpgrade},
        {"LevelLoader", LevelLoader::Instance()->LoadingCanvas != nullptr},
        {"AudioMgr clips", audio.Source && audio.GunFireSound && audio.MetalHit && audio.Headshot && audio.Explode &&
                               audio.Reload && audio.Spin && audio.GlassBreak.size() == 3},
        {"PPSEffects overrides", gm.PPSEffects->Volume && gm.PPSEffects->GreyScale && gm.PPSEffects->ColorAdjust},
        {"EndView", end.ResultsText && end.Container && end.CurrencyText && end.NextButton && end.Glow && end.ProgressFill &&
                        end.ProgressBubbles.size() == 4 && child::Caption(&end.NextButton->transform()) != nullptr &&
                        child::Caption(&end.NextButton->transform())->gameObject().GetComponent<eng::Text>() != nullptr},
        {"Main camera", eng::Camera::main() == gm.MainCamera.get() && gm.MainCamera->gameObject().CompareTag(tags::kMainCamera)},
    };
    // EXPECT rather than ASSERT lets one run name every unset reference instead of stopping at the
    // first.
    for (const auto& [name, ok] : checks) EXPECT_TRUE(ok) << name;
    for (const auto& bubble : end.ProgressBubbles) EXPECT_TRUE(bubble && bubble->LevelNumber && bubble->Check);
    for (UpgradeButton* b : eng::FindObjectsOfType<UpgradeButton>()) {
        EXPECT_TRUE(b->TitleText && b->DescriptionText && b->CostText && b->AffordIcon && b->CoinImage && b->UpgradeIcon &&
                    b->AdPanel && b->CurrencyPanel && b->Button && b->Image && b->Animator);
    }
    // The two buttons sell the two different upgrades.
    const auto buttons = eng::FindObjectsOfType<UpgradeButton>();
    // This has to be an ASSERT, because the next line reads elements 0 and 1 and must not run on a
    // shorter list.
    ASSERT_EQ(buttons.size(), 2u);
    EXPECT_NE(buttons[0]->Type, buttons[1]->Type);
    // Every aim row of both sets has at least one point, and there are at least two rows.
    for (const ShootSpots& set : gm.ShootSpots) {
        // An empty row would leave nothing to aim at while the sweep is on it, and both sets are
        // held to the same minimum: two rows, one point in each.
        ASSERT_GE(set.ShootRows.size(), 2u);
        for (eng::Transform* row : set.ShootRows) EXPECT_GE(row->childCount(), 1);
    }
}

// The parts that the game finds by their place among their parent's children stand where
// its accessors look, each with the component the game takes from it.
TEST_F(LevelSceneTest, PartsFoundByPositionStandWhereTheGameLooks) {
    Load();
    GameMgr& gm = *GameMgr::Instance();
    // Slots count from 0 and the messages from 1, so a failure at index 0 reads "shot 1". The
    // accessors return null for a place that does not exist, which is why the icon is asserted
    // before its component is read.
    for (int shot = 0; shot < GameState::kMagazine; ++shot) {
        eng::Transform* icon = child::BulletIcon(child::BulletSlot(gm.BulletContainer.get(), shot));
        ASSERT_NE(icon, nullptr) << "shot " << shot + 1;
        EXPECT_NE(icon->gameObject().GetComponent<eng::Image>(), nullptr) << "shot " << shot + 1;
    }
    // The valid slots are 0 to kMagazine - 1, so this asks for the one just past the end. Together
    // with the loop above it ties the container to the magazine size: a slot too few fails there,
    // a slot too many fails here.
    EXPECT_EQ(child::BulletSlot(gm.BulletContainer.get(), GameState::kMagazine), nullptr) << "a slot per shot of a magazine";
    // The braced list needs a single element type. Player.get() gives a Player pointer and
    // Enemy.get() a PlayerController pointer, hence the cast on the first.
    for (PlayerController* fighter : {static_cast<PlayerController*>(gm.Player.get()), gm.Enemy.get()}) {
        eng::Transform* flash = child::MuzzleFlash(fighter->ShootSpot.get());
        ASSERT_NE(flash, nullptr) << fighter->gameObject().name();
        EXPECT_NE(flash->gameObject().GetComponent<eng::ParticleSystem>(), nullptr) << fighter->gameObject().name();
    }
    // The accessor goes by position, so if the laser sight were moved ahead of the flash it would
    // be returned in its place. Finding no LineRenderer on the returned part rules that order out.
    EXPECT_EQ(child::MuzzleFlash(gm.Player->ShootSpot.get())->gameObject().GetComponent<eng::LineRenderer>(), nullptr)
        << "the laser sight comes after the flash";
    const BonusLevelMgr& bonus = *BonusLevelMgr::Instance();
    for (int reload = 0; reload < 3; ++reload) {
        eng::Transform* icon = child::ReloadIcon(bonus.ReloadContainer.get(), reload);
        ASSERT_NE(icon, nullptr) << "reload " << reload + 1;
        EXPECT_NE(icon->gameObject().GetComponent<eng::Image>(), nullptr) << "reload " << reload + 1;
    }
    const RateMgr& rate = *RateMgr::Instance();
    for (int star = 0; star < 5; ++star) {
        eng::Transform* t = child::Star(rate.StarContainer.get(), star);
        ASSERT_NE(t, nullptr) << "star " << star + 1;
        EXPECT_NE(t->gameObject().GetComponent<eng::Button>(), nullptr) << "star " << star + 1;
    }
    eng::Transform* caption = child::Caption(&gm.ReloadButton->transform());
    ASSERT_NE(caption, nullptr);
    ASSERT_NE(caption->gameObject().GetComponent<eng::Text>(), nullptr);
    EXPECT_EQ(caption->gameObject().GetComponent<eng::Text>()->text, "RELOAD");
}

TEST_F(LevelSceneTest, FightersCarryBoneCollidersTheDuelReads) {
    Load();
    GameMgr& gm = *GameMgr::Instance();
    for (PlayerController* fighter : {static_cast<PlayerController*>(gm.Player.get()), gm.Enemy.get()}) {
        SCOPED_TRACE(fighter->gameObject().name());
        std::vector<std::string> names;
        for (const auto& part : fighter->RagdollPart) {
            eng::Rigidbody* body = part.get();
            ASSERT_NE(body, nullptr);
            EXPECT_TRUE(body->isKinematic());
            EXPECT_TRUE(body->gameObject().CompareTag(tags::kBodyPart));
            EXPECT_NE(body->gameObject().GetComponent<eng::Collider>(), nullptr);
            names.push_back(body->gameObject().name());
        }
        // Comparing whole vectors checks count and order as well as names: the same bones listed
        // in another order would fail.
        EXPECT_EQ(names, content::ColliderBones());
        // The comparison above only shows that the scene agrees with the content's own list; a
        // bone dropped from both would go unnoticed. Looking up the names from the bones constants
        // closes that gap.
        for (const char* bone : {bones::kHead, bones::kSpine, bones::kHips, bones::kElbowR, bones::kElbowL, bones::kShoulderL,
                                 bones::kShoulderR, bones::kUpperLegL, bones::kUpperLegR, bones::kLowerLegL, bones::kLowerLegR}) {
            EXPECT_NE(std::find(names.begin(), names.end(), bone), names.end()) << bone;
        }
        // Exactly one skin shows, the gun is held, the states the duel plays exist.
        int shown = 0;
        // activeSelf adds 0 or 1 per skin, so the sum is the number of skins switched on. Two
        // skins left on would give 2, and a fighter with none would give 0; both fail.
        for (int i = 0; i < fighter->SkinParent->childCount(); ++i)
            shown += child::Skin(fighter->SkinParent.get(), i)->gameObject().activeSelf();
        EXPECT_EQ(fighter->SkinParent->childCount(), content::kSkinCount);
        EXPECT_EQ(shown, 1);
        for (const char* state : {states::kDraw, states::kShoot, states::kDisarmed})
            EXPECT_TRUE(fighter->Animator->HasState(state)) << state;
        // A kinematic body does not fall or get pushed, and a trigger does not block what touches
        // it, so the gun stays in the hand without shoving the fighter's own colliders about.
        EXPECT_TRUE(fighter->Weapon->gameObject().GetComponent<eng::Rigidbody>()->isKinematic());
        EXPECT_TRUE(fighter->Weapon->gameObject().GetComponent<eng::Collider>()->isTrigger());
    }
    // They face each other along the view: the player near the camera, the enemy beyond.
    const eng::Vec3 cam = gm.MainCamera->transform().position();
    const eng::Vec3 p = gm.Player->transform().position(), e = gm.Enemy->transform().position();
    EXPECT_LT(glm::length(p - cam), glm::length(e - cam));
    // The sign of the dot product is enough here: above zero means the other fighter lies less
    // than 90 degrees from where this one faces. The difference vectors need no normalising, but
    // each has to point from the fighter being tested towards the other.
    EXPECT_GT(glm::dot(gm.Player->transform().forward(), e - p), 0.f);
    EXPECT_GT(glm::dot(gm.Enemy->transform().forward(), p - e), 0.f);
    // The enemy stands in view.
    const eng::Vec3 head = gm.MainCamera->WorldToScreenPoint(e + eng::Vec3(0.f, 1.7f, 0.f));
    EXPECT_GT(head.z, 0.f);
    EXPECT_GT(head.x, 0.f);
    EXPECT_LT(head.x, 540.f);
    EXPECT_GT(head.y, 0.f);
    EXPECT_LT(head.y, 960.f);
}

// The skin offer's stage: a camera drawing into the picture the offer shows, seeing only the
// layer of its fighter model, which the main camera leaves out; a model without physics that
// wears one skin per child and turns when shown.
TEST_F(LevelSceneTest, TheRewardCameraAloneSeesAModelOfTheFighterAndDrawsIntoTheOffersPicture) {
    Load();
    RewardMgr& rewards = *RewardMgr::Instance();
    GameMgr& gm = *GameMgr::Instance();
    eng::GameObject& stage = *rewards.RewardCamera;
    EXPECT_FALSE(stage.activeSelf()) << "hidden until the offer";
    eng::Camera* camera = stage.GetComponent<eng::Camera>();
    ASSERT_NE(camera, nullptr);
    ASSERT_NE(camera->targetTexture, nullptr);
    eng::RawImage* picture = rewards.RewardView->gameObject().GetComponentInChildren<eng::RawImage>(true);
    ASSERT_NE(picture, nullptr);
    // Both sides must be the very same texture; an equal-looking second one would leave the offer
    // showing a picture that the camera never draws into.
    EXPECT_EQ(picture->texture, camera->targetTexture);
    EXPECT_EQ(camera->clearFlags, eng::Camera::ClearFlags::SolidColor);
    EXPECT_EQ(camera->backgroundColor.a, 0.f) << "see-through around the model";

    std::vector<eng::MeshRenderer*> renderers;
    // The true asks for inactive objects as well. The stage is still switched off at this point,
    // so without it the search would find no renderers.
    stage.GetComponentsInChildren<eng::MeshRenderer>(renderers, true);
    // A body is 13 pieces, so eight skins make 8 * 13 = 104 renderers. The strict comparison
    // demands at least one more, which is the gun's share.
    EXPECT_GT(renderers.size(), 8u * 13u) << "eight skins of the fighter's pieces, and the gun";
    // Each renderer is checked against both cameras, because either half alone would let a mistake
    // through: a piece on a layer both cameras draw would also turn up in the duel's view.
    for (eng::MeshRenderer* r : renderers) {
        const int layer = r->gameObject().layer();
        EXPECT_TRUE(camera->Sees(layer)) << r->gameObject().name();
        EXPECT_FALSE(gm.MainCamera->Sees(layer)) << r->gameObject().name();
    }
    EXPECT_FALSE(camera->Sees(eng::Layers::Default)) << "not the town, nor the ground";
    std::vector<eng::Collider*> colliders;
    // Inactive objects have to be included here above all: a search that skipped them would come
    // back empty on the hidden stage and the check would pass whatever the model carried.
    stage.GetComponentsInChildren<eng::Collider>(colliders, true);
    EXPECT_TRUE(colliders.empty()) << "nothing for the aim ray or the bullets to meet";
    ASSERT_EQ(rewards.SkinRewardsParent->childCount(), content::kSkinCount);
    for (int i = 0; i < content::kSkinCount; ++i)
        EXPECT_FALSE(child::Skin(rewards.SkinRewardsParent.get(), i)->gameObject().activeSelf()) << i;

    // Shown, the model stands in front of the camera and turns.
    rewards.ShowRewardView();
    // The skins' container is a child of the model, so its parent is the transform expected to
    // turn.
    eng::Transform& model = *rewards.SkinRewardsParent->parent();
    const eng::Vec3 before = model.forward();
    eng::Engine::RunFrames(30);
    // Both vectors have length 1, so a difference of 0.1 corresponds to a turn of roughly 6
    // degrees; 30 frames must bring at least that much.
    EXPECT_GT(glm::length(model.forward() - before), 0.1f);
    // Projecting the offset onto the camera's forward direction gives the model's depth in view. A
    // model behind the camera would give a negative number, and one closer than 2 units fails too.
    EXPECT_GT(glm::dot(model.position() - stage.transform().position(), stage.transform().forward()), 2.f);
}

TEST_F(LevelSceneTest, TheAimRayMeetsTheEnemyBoneUnderEveryDuelAimPoint) {
    Load();
    GameMgr& gm = *GameMgr::Instance();
    int points = 0;
    // Only the first set of aim points is tried. Each point carries the name of the bone it aims
    // at, so renaming a point or a collider on one side alone breaks this test.
    for (eng::Transform* row : gm.ShootSpots[0].ShootRows) {
        for (int i = 0; i < row->childCount(); ++i) {
            eng::Transform* point = child::AimPoint(row, i);
            // The point is projected to the screen and turned back into a ray from there, so the
            // ray passes through the point as the camera sees it. The first collider met must be
            // that bone, so armour, a barrel or another limb standing in front would fail.
            const eng::Ray ray = gm.MainCamera->ScreenPointToRay(gm.MainCamera->WorldToScreenPoint(point->position()));
            eng::RaycastHit hit;
            ASSERT_TRUE(eng::Physics::Raycast(ray, hit)) << point->gameObject().name();
            EXPECT_EQ(hit.collider->gameObject().name(), point->gameObject().name());
            ++points;
        }
    }
    // Without a lower limit, a set with no rows or only empty ones would skip the loops and pass
    // without a single ray being cast.
    EXPECT_GE(points, 10);
}

TEST_F(LevelSceneTest, PoolsHoldEveryTagWithTemplatesShapedForTheirUsers) {
    Load();
    ObjectPooler& pool = *ObjectPooler::Instance();
    for (PoolTag pooled : kPoolTags) {
        const char* tag = Tag(pooled);
        // The ASSERT comes first because at() throws when the key is absent; this way a missing
        // pool is reported by its tag.
        ASSERT_EQ(pool.poolDictionary.count(tag), 1u) << tag;
        EXPECT_GE(pool.poolDictionary.at(tag).size(), 6u) << tag;
        for (const auto& copy : pool.poolDictionary.at(tag)) ASSERT_NE(copy.get(), nullptr);
    }
    // Looks at the copy at the front of a tag's pool without spawning it, so these checks leave
    // the pool's order and the copies' state as they were.
    auto first = [&](PoolTag tag) -> eng::GameObject& { return *pool.poolDictionary.at(Tag(tag)).front(); };
    EXPECT_NE(first(PoolTag::Bullet).GetComponent<Bullet>(), nullptr);
    EXPECT_EQ(first(PoolTag::Bullet).GetComponent<EnemyBullet>(), nullptr);
    EXPECT_NE(first(PoolTag::EnemyBullet).GetComponent<EnemyBullet>(), nullptr);
    for (PoolTag tag : {PoolTag::Bullet, PoolTag::EnemyBullet}) {
        EXPECT_NE(first(tag).GetComponent<eng::Rigidbody>(), nullptr);
        EXPECT_FALSE(first(tag).GetComponent<eng::Collider>()->enabled());
        EXPECT_EQ(first(tag).layer(), eng::Layers::IgnoreRaycast);
    }
    for (PoolTag tag : {PoolTag::Blood, PoolTag::MetalHit, PoolTag::LiquidExplode})
        EXPECT_NE(first(tag).GetComponent<eng::ParticleSystem>(), nullptr);
    for (PoolTag tag : {PoolTag::HeadshotText, PoolTag::DamageText}) {
        EXPECT_NE(first(tag).GetComponent<eng::Text>(), nullptr);
        EXPECT_NE(eng::Canvas::Of(first(tag)), nullptr) << Tag(tag) << " copies sit under a canvas";
    }
    // This pop-up is built differently from the two text pools above: its root carries a
    // CanvasGroup and the text sits on a child reached through PopupAmount, so it cannot share
    // their loop.
    eng::GameObject& bottleText = first(PoolTag::BottleBreakText);
    EXPECT_NE(bottleText.GetComponent<eng::CanvasGroup>(), nullptr);
    ASSERT_NE(child::PopupAmount(&bottleText.transform()), nullptr);
    EXPECT_NE(child::PopupAmount(&bottleText.transform())->gameObject().GetComponent<eng::Text>(), nullptr);
}

TEST_F(LevelSceneTest, PooledPopupsComeBackOpaqueAndEffectsFireWherePlaced) {
    Load();
    ObjectPooler& pool = *ObjectPooler::Instance();
    const size_t n = pool.poolDictionary.at(Tag(PoolTag::HeadshotText)).size();
    // The pool hands its copies out in turn. With n = 6, this spawn takes the first copy, the loop
    // below takes the other five, and the seventh spawn must return the first one again, this time
    // with its text opaque.
    eng::GameObject* copy = pool.SpawnFromPool(Tag(PoolTag::HeadshotText), eng::Vec3(0.f), eng::Quat(1.f, 0.f, 0.f, 0.f));
    ASSERT_NE(copy, nullptr);
    copy->GetComponent<eng::Text>()->color.a = 0.f;  // what its users leave behind
    copy->SetActive(false);
    for (size_t i = 1; i < n; ++i) pool.SpawnFromPool(Tag(PoolTag::HeadshotText), eng::Vec3(0.f), eng::Quat(1.f, 0.f, 0.f, 0.f));
    EXPECT_EQ(pool.SpawnFromPool(Tag(PoolTag::HeadshotText), eng::Vec3(0.f), eng::Quat(1.f, 0.f, 0.f, 0.f)), copy);
    EXPECT_FLOAT_EQ(copy->GetComponent<eng::Text>()->color.a, 1.f);

    const eng::Vec3 at(0.5f, 1.2f, 10.f);
    eng::GameObject* blood = pool.SpawnFromPool(Tag(PoolTag::Blood), at, eng::Quat(1.f, 0.f, 0.f, 0.f));
    ASSERT_NE(blood, nullptr);
    // One step lets the effect emit before its particles are counted. They may already have moved
    // a little by then, which is why the position below is compared with a tolerance of 0.5.
    eng::Engine::Step();
    auto* fx = blood->GetComponent<eng::ParticleSystem>();
    ASSERT_GT(fx->particleCount(), 0);
    EXPECT_LT(glm::length(fx->particles().front().position - at), 0.5f);
    eng::Engine::RunSeconds(2.f);
    EXPECT_FALSE(blood->activeSelf()) << "a finished effect hides itself for its next use";
}

TEST_F(LevelSceneTest, ArmourBarrelsAndBottlesAreShapedForTheDuel) {
    Load();
    GameMgr& gm = *GameMgr::Instance();
    // Entries pair with GameMgr's Armor list by index, so the first piece takes three hits and the
    // other three take two each. The loop runs over the game's list, so adding or reordering
    // pieces means changing this array along with it.
    const int expectedHits[] = {3, 2, 2, 2};
    for (size_t i = 0; i < gm.Armor.size(); ++i) {
        eng::GameObject& piece = *gm.Armor[i];
        EXPECT_TRUE(piece.CompareTag(tags::kArmor));
        ASSERT_NE(piece.GetComponent<Armor>(), nullptr);
        EXPECT_EQ(piece.GetComponent<Armor>()->MaxHits, expectedHits[i]);
        EXPECT_TRUE(piece.GetComponent<eng::Rigidbody>()->isKinematic());
        // Hanging below the enemy's transform, the armour moves along with him.
        EXPECT_TRUE(piece.transform().IsChildOf(gm.Enemy->transform()));
    }
    for (const auto& barrel : gm.ExplodingBarrels) {
        EXPECT_TRUE(barrel->CompareTag(tags::kBarrel));
        eng::Transform* explosion = child::Explosion(&barrel->transform());
        ASSERT_NE(explosion, nullptr);
        EXPECT_NE(explosion->gameObject().GetComponent<eng::ParticleSystem>(), nullptr);
        EXPECT_FALSE(explosion->gameObject().activeSelf());
    }
    // Right, middle, left as the player sees them.
    const float x0 = gm.MainCamera->WorldToScreenPoint(gm.ExplodingBarrels[0]->transform().position()).x;
    const float x2 = gm.MainCamera->WorldToScreenPoint(gm.ExplodingBarrels[2]->transform().position()).x;
    // Screen x grows to the right, so barrel 0 must have the larger value. Swapping the first and
    // last entries of the list would fail here.
    EXPECT_GT(x0, x2);
    std::vector<Bottle*> bottles;
    BonusLevelMgr::Instance()->BonusLevelContainer->GetComponentsInChildren<Bottle>(bottles, true);
    EXPECT_GE(bottles.size(), 6u);
    for (Bottle* b : bottles) {
        EXPECT_TRUE(b->gameObject().CompareTag(tags::kBottle));
        // The broken version is a hidden child of the whole bottle and must hold at least one
        // piece, or there would be nothing to show once the bottle is hit.
        eng::Transform* broken = child::BrokenBottle(&b->transform());
        ASSERT_NE(broken, nullptr);
        EXPECT_FALSE(broken->gameObject().activeSelf());
        EXPECT_GE(broken->childCount(), 1);
    }
}

TEST_F(LevelSceneTest, AMainCameraWithoutItsTagIsASceneErrorNotAFallback) {
    // The level scene as built, but the camera the game aims through has lost its tag: the
    // reward camera (untagged too) must not stand in, and the scene says what is wrong.
    eng::SceneManager::RegisterScene("UntaggedCamera", [](eng::Scene& s) {
        // The real builder runs first and only the tag is changed afterwards, so any error logged
        // comes from that one difference. It happens while the scene is being built, before its
        // frames run.
        content::BuildLevelScene(s);
        eng::GameObject* camera = s.Find("Main Camera");
        // An ASSERT inside a lambda returns from the lambda only, and works here because the
        // lambda returns nothing; the rest of the test still runs after such a failure.
        ASSERT_NE(camera, nullptr);
        camera->SetTag("Untagged");
    });
    eng::LogCapture log;
    eng::SceneManager::LoadScene("UntaggedCamera");
    eng::Engine::RunFrames(2);
    EXPECT_EQ(eng::Camera::main(), nullptr);
    EXPECT_TRUE(log.ContainsSubstring("[GameMgr] MainCamera \"Main Camera\" is not tagged \"MainCamera\"")) << Errors(log);
    EXPECT_TRUE(log.ContainsSubstring("PerfectFOV: no camera of the scene is tagged \"MainCamera\"")) << Errors(log);
    // Exactly the two messages checked above may appear. A third error would mean that the missing
    // camera has set off a further failure elsewhere.
    EXPECT_EQ(log.Count(eng::LogLevel::Error), 2) << Errors(log);
}

TEST_F(LevelSceneTest, LoadingCoverStartsOpaqueAndFadesOutAfterTheLoad) {
    // Loads directly, since the two frames run by Load could already have started the fade and the
    // cover would no longer be fully opaque.
    eng::SceneManager::LoadScene(content::kLevelScene);
    eng::Canvas* cover = LevelLoader::Instance()->LoadingCanvas.get();
    ASSERT_NE(cover, nullptr);
    EXPECT_TRUE(cover->enabled());
    EXPECT_FLOAT_EQ(cover->gameObject().GetComponent<eng::CanvasGroup>()->alpha, 1.f);
    eng::Engine::RunSeconds(1.f);
    // The canvas itself must be off after one second; a cover that had merely faded to zero alpha
    // while still enabled would not pass.
    EXPECT_FALSE(cover->enabled());
}

}  // namespace
