#include "content/SceneParts.h"

#include "content/Scenes.h"
#include "platform/fx/ParticleSystem.h"
#include "platform/object/GameObject.h"
#include "platform/scene/SceneManager.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Text.h"

namespace content {

void FollowBone::Follow() {
    eng::Transform* bone = Bone.get();
    if (bone == nullptr) return;
    transform().SetPosition(bone->TransformPoint(Offset));
    transform().SetRotation(bone->rotation() * Turn);
}

void PooledEffect::Update() {
    auto* fx = gameObject().GetComponent<eng::ParticleSystem>();
    if (fx == nullptr) return;
    if (pending_) {
        pending_ = false;
        fx->Play();
        return;
    }
    if (!fx->isPlaying()) gameObject().SetActive(false);
}

void RestoreOpacity::OnEnable() {
    if (auto* text = gameObject().GetComponent<eng::Text>()) text->color.a = 1.f;
    if (auto* group = gameObject().GetComponent<eng::CanvasGroup>()) group->alpha = 1.f;
}

void HidesLayersBelow::LateUpdate() {
    const eng::Canvas* own = gameObject().GetComponent<eng::Canvas>();
    if (own == nullptr || !own->enabled()) return;
    for (const eng::Ref<eng::Canvas>& layer : Layers) {
        if (eng::Canvas* c = layer.get(); c != nullptr && c->enabled()) c->SetEnabled(false);
    }
}

void StartupLoader::Start() { eng::SceneManager::LoadSceneAsync(kLevelScene); }

}  // namespace content
