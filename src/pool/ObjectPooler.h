#pragma once
// Bullets, hit effects and floating texts are never created during a duel: the pool makes a
// fixed number of copies of each template when the scene starts and hands them out in strict
// rotation by tag. A copy comes back exactly as its last user left it; callers set what they
// need and hide the copy themselves when done.
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "base/Singleton.h"
#include "platform/math/Math.h"
#include "platform/object/GameObject.h"
#include "platform/object/Ref.h"
#include "platform/scene/Scene.h"

namespace game {

// One kind of pooled object, set up in the scene.
struct Pool {
    std::string tag;
    eng::Prefab prefab;  // what each copy is made from
    int size = 0;
    // Where the copies go in the scene tree; empty means the pool's own transform, which is
    // then written back here.
    eng::Ref<eng::Transform> parent;
};

class ObjectPooler final : public Singleton<ObjectPooler> {
public:
    std::vector<Pool> pools;
    std::map<std::string, std::deque<eng::Ref<eng::GameObject>>> poolDictionary;

    void Awake() override { CreatePools(); }

    // The next copy of the tagged pool, shown, then placed at a world position and rotation;
    // null for a tag that no pool has.
    eng::GameObject* SpawnFromPool(const std::string& tag, const eng::Vec3& position, const eng::Quat& rotation);

private:
    void CreatePools();
};

}  // namespace game
