#pragma once
#include <vector>

namespace eng {
class Transform;
}

namespace game {

// Rows of aim points for the crosshair; each row's children are the points. Row order matters:
// the crosshair starts low and works upwards. Set up by the scene content.
struct ShootSpots {
    std::vector<eng::Transform*> ShootRows;
};

}  // namespace game
