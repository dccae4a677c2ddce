/*
 * Converts between Euler angles in degrees and quaternions; both directions must use the same
 * rotation order.
 */
#include "platform/math/Math.h"

namespace eng {

Quat EulerDegrees(float x, float y, float z) {
    const Quat qx = glm::angleAxis(glm::radians(x), Vec3(1, 0, 0));
    const Quat qy = glm::angleAxis(glm::radians(y), Vec3(0, 1, 0));
    const Quat qz = glm::angleAxis(glm::radians(z), Vec3(0, 0, 1));
    return qy * qx * qz;
}

Vec3 ToEulerDegrees(const Quat& q) {
    // Inverse of EulerDegrees (Y * X * Z order).
    const glm::mat3 m = glm::mat3_cast(q);
    float x, y, z;
    const float sx = -m[2][1];
    // With x near 90 or -90 degrees, y and z turn about the same axis and cannot be told apart, so
    // z becomes 0 and y takes the whole turn.
    if (sx >= 0.9999f) {
        x = glm::half_pi<float>();
        y = std::atan2(m[1][0], m[0][0]);
        z = 0.f;
    } else if (sx <= -0.9999f) {
        x = -glm::half_pi<float>();
        y = std::atan2(-m[1][0], m[0][0]);
        z = 0.f;
    } else {
        x = std::asin(sx);
        y = std::atan2(m[2][0], m[2][2]);
        z = std::atan2(m[0][1], m[1][1]);
    }
    // Negative angles gain a full turn: -90 becomes 270.
    auto wrap = [](float deg) { return deg < 0.f ? deg + 360.f : deg; };
    return {wrap(glm::degrees(x)), wrap(glm::degrees(y)), wrap(glm::degrees(z))};
}

}  // namespace eng
