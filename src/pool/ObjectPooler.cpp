#include "pool/ObjectPooler.h"

#include <algorithm>

#include "platform/log/Log.h"

namespace game {

void ObjectPooler::CreatePools() {
    poolDictionary.clear();
    for (Pool& pool : pools) {
        std::deque<eng::Ref<eng::GameObject>> queue;
        for (int i = 0; i < pool.size; ++i) {
            if (pool.parent == nullptr) pool.parent = &transform();
            // Built under the parent so the copy keeps the template's local placement.
            eng::GameObject& copy = scene().Instantiate(pool.prefab, pool.parent.get());
            copy.SetActive(false);
            queue.emplace_back(&copy);
        }
        if (poolDictionary.count(pool.tag) != 0) {
            // A tag names one pool; the map refuses a second and the pools after it are not built.
            eng::Log::Error("An item with the same key has already been added. Key: " + pool.tag);
            return;
        }
        poolDictionary.emplace(pool.tag, std::move(queue));
    }
}

eng::GameObject* ObjectPooler::SpawnFromPool(const std::string& tag, const eng::Vec3& position, const eng::Quat& rotation) {
    auto it = poolDictionary.find(tag);
    if (it == poolDictionary.end() || it->second.empty()) return nullptr;
    auto& queue = it->second;
    // The front copy goes to the back: rotated in place, as popping and pushing would make
    // the deque take and give back blocks as it walks through memory.
    std::rotate(queue.begin(), queue.begin() + 1, queue.end());
    eng::Ref<eng::GameObject> ref = queue.back();
    eng::GameObject* copy = ref.get();
    if (copy == nullptr) {
        // Something destroyed a pooled copy; hand out nothing rather than a dead object.
        eng::Log::Error("ObjectPooler: a copy of the pool '" + tag + "' was destroyed.");
        return nullptr;
    }
    copy->SetActive(true);
    copy->transform().SetPosition(position);
    copy->transform().SetRotation(rotation);
    return copy;
}

}  // namespace game
