#pragma once
#include <cstdint>

#include "platform/object/Component.h"

// The town along the duel's street, built in code: false-fronted shops down both sides with
// windows, doors, awnings on posts, a balcony, signs and a boardwalk; the sand of the street;
// and, past the last house, the open desert. Set dressing only: nothing of it has a collider,
// so the aim ray and the bullets never meet it, and without a window none of it is built.
namespace eng {
class Scene;
class Transform;
}  // namespace eng

namespace content {

// The houses and the street's sand, merged into a few meshes (one a surface).
void BuildStreet(eng::Scene& s, eng::Transform& town);
// Props in the street and the desert, placed from the level's own seed (never the game's
// random source): wagon wheels, water troughs, cacti, fences, hitching posts, lamps,
// tumbleweeds, rocks; and the mesas on the horizon.
void BuildStreetProps(eng::Scene& s, eng::Transform& town, uint32_t seed);

// Dresses the street when the scene wakes, after the game manager (made first) has read the
// account: the level's number is then the one being played.
class StreetDressing final : public eng::Component {
public:
    void Awake() override;
};

}  // namespace content
