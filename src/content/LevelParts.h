#pragma once
// The parts of the level scene, each built in a file of its own: the world (World.cpp), the
// props and the player's aiming arm (Props.cpp), the object pools (Pools.cpp) and one file per
// canvas (*Canvas.cpp). BuildLevelScene (LevelScene.cpp) calls them in order; the order in
// which objects are made is the order in which they wake and update, so it is kept there.
#include <string>
#include <vector>

#include "account/ShootSpots.h"
#include "content/Assets.h"
#include "content/Fighter.h"
#include "content/Interface.h"
#include "content/Layout.h"
#include "platform/math/Math.h"
#include "platform/object/Ref.h"

namespace eng {
class Camera;
class Canvas;
class GameObject;
class IKChain;
class LineRenderer;
class MeshRenderer;
class ParticleSystem;
class Scene;
class Transform;
}  // namespace eng

namespace game {
class AudioMgr;
class BonusLevelMgr;
class GameMgr;
class LevelLoader;
class PPSEffects;
class RateMgr;
class RewardMgr;
class SettingsUI;
class TutorialMgr;
class UIMgr;
class UpgradeMgr;
}  // namespace game

namespace content {

// The short names every part of the level scene is written with.
using eng::AnchorPreset;
using eng::Color;
using eng::GameObject;
using eng::Transform;
using eng::Vec2;
using eng::Vec3;
using ui::Anchor;
using ui::Box;
using ui::Element;
using ui::Label;
using ui::MakeCanvas;
namespace pal = palette;
namespace lay = layout;

// ---- The duel's layout, world units (metres) ----
// The player at the origin looking along +Z, the enemy down the street facing him. The camera
// is the player's eyes, a little behind his head (of his own body only the gun arm is drawn):
// the drawn arm comes in from the lower right edge, its shoulder out of view, the gun pointing
// down the street.
inline const eng::Vec3 kPlayerAt{0.f, 0.f, 0.f};
inline const eng::Vec3 kEnemyAt{0.f, 0.f, 10.f};
// Where the enemy's health bar stands over his head.
inline const eng::Vec3 kOverEnemyHead = kEnemyAt + eng::Vec3(0.f, 2.2f, 0.f);

// ---- Helpers of every part ----
eng::GameObject& Child(eng::Scene& s, const std::string& name, eng::Transform* parent, eng::Vec3 local = eng::Vec3(0.f));
// A one-shot burst of particles, not played on waking.
eng::ParticleSystem& Effect(eng::GameObject& go, eng::Color colour, int burst, float lifetime, float speedMin, float speedMax,
                            float sizeMin, float sizeMax, float gravity);

// ---- World.cpp: camera, street, sound, post-processing ----
void BuildAudio(eng::Scene& s);
game::PPSEffects& BuildPostProcessing(eng::Scene& s);
eng::Camera& BuildCamera(eng::Scene& s);
void BuildWorld(eng::Scene& s);

// ---- Props.cpp: what stands around the fighters ----
// The player's aiming arm: the shoulder turns towards the aim point, the arm reaches along it;
// the laser sight on the muzzle.
struct AimingArm {
    eng::IKChain* elbow = nullptr;
    eng::Transform* elbowRotate = nullptr;
    eng::LineRenderer* laser = nullptr;
};
AimingArm BuildAimingArm(eng::Scene& s, const FighterRig& player);
void BuildUpgradeEffects(eng::Scene& s, game::UpgradeMgr& upgrades);
std::vector<eng::Ref<eng::GameObject>> BuildArmor(eng::Scene& s, const FighterRig& enemy);
std::vector<eng::Ref<eng::GameObject>> BuildBarrels(eng::Scene& s);
// The aim rows over the enemy, and the bonus level's bottles with the rows over them.
game::ShootSpots BuildDuelRows(eng::Scene& s, const FighterRig& enemy, eng::Transform& rowsRoot);
game::ShootSpots BuildBonusLevel(eng::Scene& s, game::BonusLevelMgr& bonus, eng::Transform& rowsRoot);

// ---- Pools.cpp ----
// Where the pooled pop-ups go: the canvases that draw them.
struct PopupParents {
    eng::Transform* game = nullptr;
    eng::Transform* avatars = nullptr;
    eng::Transform* bonus = nullptr;
};
void BuildPools(eng::Scene& s, const PopupParents& popups);

// ---- One file per canvas (in draw order, see Layout.h) ----
// The fighters' health bars; the enemy's stays over his head (PlaceOverEnemy, once anchored).
eng::Canvas& BuildAvatarCanvas(eng::Scene& s, const eng::Camera& camera, const FighterRig& player, const FighterRig& enemy,
                               PopupParents& popups);
void PlaceOverEnemy(const FighterRig& enemy, eng::Camera& camera);
eng::Canvas& BuildMenuCanvas(eng::Scene& s, game::UIMgr& uiMgr, game::TutorialMgr& tutorial);
void BuildSettingsPanel(eng::Scene& s, eng::Canvas& menu, game::SettingsUI& settings);
void BuildTutorialCanvas(eng::Scene& s, game::TutorialMgr& tutorial);
void BuildDuelCanvas(eng::Scene& s, game::UIMgr& uiMgr, game::GameMgr& gm, PopupParents& popups);
void BuildBonusCanvas(eng::Scene& s, game::BonusLevelMgr& bonus, PopupParents& popups);
void BuildEndCanvas(eng::Scene& s, game::UIMgr& uiMgr);
void BuildSkinOfferCanvas(eng::Scene& s, game::RewardMgr& rewards);
void BuildRateCanvas(eng::Scene& s, game::RateMgr& rate);
void BuildLoadingCanvas(eng::Scene& s, game::LevelLoader& loader);

}  // namespace content
