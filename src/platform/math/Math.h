#pragma once
// Vectors, quaternions and the few numeric helpers the game relies on.
#include <cmath>
#include <cstring>

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace eng {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;

// Nearest integer, an exact half going to the even neighbour: R(1.5) = 2, R(2.5) = 2.
inline int R(float x) { return static_cast<int>(std::nearbyint(x)); }

inline float Clamp01(float v) { return v < 0.f ? 0.f : (v > 1.f ? 1.f : v); }
inline float Lerp(float a, float b, float t) { return a + (b - a) * t; }
inline Vec3 Lerp(const Vec3& a, const Vec3& b, float t) { return a + (b - a) * t; }

// The same value to the bit (-0 is not 0, a NaN is itself): only then is whatever follows from
// it sure to come out the same.
template <class T>
bool SameBits(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// a * b, the same to the bit as glm's product (each element ((a0 b0 + a1 b1) + a2 b2) + a3 b3, in
// that order; a NaN stays a NaN), four lanes at a time where the processor has them: the
// transforms' world placements are made of these, and the scalar product was most of their cost.
inline Mat4 Multiply(const Mat4& a, const Mat4& b) {
#if defined(__SSE2__)
    const __m128 a0 = _mm_loadu_ps(&a[0][0]);
    const __m128 a1 = _mm_loadu_ps(&a[1][0]);
    const __m128 a2 = _mm_loadu_ps(&a[2][0]);
    const __m128 a3 = _mm_loadu_ps(&a[3][0]);
    Mat4 r;
    for (int i = 0; i < 4; ++i) {
        const __m128 s0 = _mm_mul_ps(a0, _mm_set1_ps(b[i][0]));
        const __m128 s1 = _mm_mul_ps(a1, _mm_set1_ps(b[i][1]));
        const __m128 s2 = _mm_mul_ps(a2, _mm_set1_ps(b[i][2]));
        const __m128 s3 = _mm_mul_ps(a3, _mm_set1_ps(b[i][3]));
        _mm_storeu_ps(&r[i][0], _mm_add_ps(_mm_add_ps(_mm_add_ps(s0, s1), s2), s3));
    }
    return r;
#else
    return a * b;
#endif
}

// Rotation from Euler angles in degrees, applied Z, then X, then Y (yaw last).
Quat EulerDegrees(float x, float y, float z);
inline Quat EulerDegrees(const Vec3& e) { return EulerDegrees(e.x, e.y, e.z); }
Vec3 ToEulerDegrees(const Quat& q);

struct Color {
    float r = 0.f, g = 0.f, b = 0.f, a = 1.f;

    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1.f) : r(r_), g(g_), b(b_), a(a_) {}

    static constexpr Color White() { return {1.f, 1.f, 1.f, 1.f}; }
    static constexpr Color Black() { return {0.f, 0.f, 0.f, 1.f}; }
    static constexpr Color Red() { return {1.f, 0.f, 0.f, 1.f}; }
    static constexpr Color Green() { return {0.f, 1.f, 0.f, 1.f}; }
    static constexpr Color Clear() { return {0.f, 0.f, 0.f, 0.f}; }

    friend constexpr bool operator==(const Color&, const Color&) = default;
};

inline Color Lerp(const Color& a, const Color& b, float t) {
    return {Lerp(a.r, b.r, t), Lerp(a.g, b.g, t), Lerp(a.b, b.b, t), Lerp(a.a, b.a, t)};
}

}  // namespace eng
