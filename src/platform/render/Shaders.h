#pragma once
// The renderer's shader sources, written once for GLSL 3.30 core and GLSL ES 3.00 (gl::Program
// puts the version line in front). The render benchmark's floor compiles the same ones.
//
// The colour grading (filter, exposure, contrast, saturation, the curves) is a function that
// every shader of the scene ends with, driven by the uniforms of kGradeGLSL, so the picture goes
// to the screen in one pass: no full-screen copy after the scene.
#include <cstdint>
#include <string>

namespace eng::shaders {

// What a scene program is built to do. A software rasteriser (the desktop's without a GPU, the
// page's in a browser without one) runs every branch of a shader whether a pixel takes it or
// not, so each combination is a program of its own, picked per pass: the grading (none, the
// colour adjustments and filter, or those and the curves), the sun's shadow map, the short
// lights, and the low quality's cheap light (LOW: the light worked out a vertex, gamma 2 in
// place of 2.2, no highlight; it never has the shadow map). The sky and the effects look only
// at the grading, the sky at LOW too.
enum class Grade : uint8_t { None = 0, Adjust = 1, Curves = 2 };
struct Variant {
    Grade grade = Grade::None;
    bool shadow = false;
    bool points = false;
    bool low = false;
};
inline constexpr int kGradeVariants = 3;
// Per grading: the four of shadow and lights, then low without and with lights.
inline constexpr int kMeshVariants = kGradeVariants * 6;
inline constexpr int MeshIndex(const Variant& v) {
    return static_cast<int>(v.grade) * 6 + (v.low ? 4 : (v.shadow ? 2 : 0)) + (v.points ? 1 : 0);
}
inline constexpr Variant MeshVariant(int index) {
    const int r = index % 6;
    return {static_cast<Grade>(index / 6), r < 4 && (r & 2) != 0, (r & 1) != 0, r >= 4};
}
// The sky's: the grading, then the same with LOW.
inline constexpr int kSkyVariants = kGradeVariants * 2;
inline constexpr int SkyIndex(Grade grade, bool low) { return static_cast<int>(grade) + (low ? kGradeVariants : 0); }
// The lines that set GRADE, SHADOW, POINTS and LOW for the sources below.
std::string Defines(const Variant& v);

// `vec3 grade(vec3 display)`: the grading on a colour as the screen shows it (0..1), as much of
// it as GRADE says. Uniforms: uFilter, uExposure, uContrast, uSaturation (GRADE 1 and 2),
// uCurves, uCurvesWeight (2). Put in front of the fragment shaders that use it.
extern const char* const kGradeGLSL;

// `vec3 toLinear(vec3)`, `vec3 toDisplay(vec3)` (the tone curve, then sRGB) and
// `vec3 sceneLight(vec3 normal, vec3 toEye, float sun)`: the sun (uToLight, uLightColor) times
// `sun`, the hemisphere's fill from the sky (uAmbient) to the ground's bounce (uGround), a rim
// (uRim) where the surface turns away from the eye. Linear light; uSceneExposure before the curve.
// And `vec3 pointLight(vec3 world, vec3 normal)`: the effects' short lights (muzzle flashes, a
// blast), uPointCount of them (at most render::kPointLights) in uPointPos (xyz, range) and
// uPointColor (colour times strength), with POINTS; without it, none.
extern const char* const kLightGLSL;
// `float sunShadow(vec3 world, vec3 normal)`: 1 in the sun, down to 0 in the shadow map's
// shadow, with soft edges (filtered taps); 1 where the map does not reach, or always without
// SHADOW. Uniforms: uLightViewProj, uShadowMap (unit 2), uShadowTexel.
extern const char* const kShadowGLSL;
// Depth only, from the light: the mesh instances' positions (unlit ones cast nothing).
extern const char* const kShadowVS;
extern const char* const kShadowFS;

// Needs kLightGLSL in front (the low quality lights each vertex).
extern const char* const kMeshVS;
extern const char* const kMeshFS;  // needs kGradeGLSL, kLightGLSL and kShadowGLSL in front
extern const char* const kSkyVS;
extern const char* const kSkyFS;  // needs kGradeGLSL in front
extern const char* const kFxVS;
extern const char* const kFxFS;  // needs kGradeGLSL in front
extern const char* const kUiVS;
extern const char* const kUiFS;
extern const char* const kStretchVS;
extern const char* const kStretchFS;

}  // namespace eng::shaders
