#pragma once
// The renderer's shader sources, written once for GLSL 3.30 core and GLSL ES 3.00 (gl::Program
// puts the version line in front). The render benchmark's floor compiles the same ones.
//
// The colour grading (filter, exposure, contrast, saturation, the curves) is a function that
// every shader of the scene ends with, driven by the uniforms of kGradeGLSL, so the picture goes
// to the screen in one pass: no full-screen copy after the scene.
namespace eng::shaders {

// `vec3 grade(vec3 display)`: the grading on a colour as the screen shows it (0..1).
// Uniforms: uGradeOn, uFilter, uExposure, uContrast, uSaturation, uCurves, uCurvesOn,
// uCurvesWeight. Put in front of the fragment shaders that use it.
extern const char* const kGradeGLSL;

// `vec3 toLinear(vec3)`, `vec3 toDisplay(vec3)` (the tone curve, then sRGB) and
// `vec3 sceneLight(vec3 normal, vec3 toEye, float sun)`: the sun (uToLight, uLightColor) times
// `sun`, the hemisphere's fill from the sky (uAmbient) to the ground's bounce (uGround), a rim
// (uRim) where the surface turns away from the eye. Linear light; uSceneExposure before the curve.
// And `vec3 pointLight(vec3 world, vec3 normal)`: the effects' short lights (muzzle flashes, a
// blast), uPointCount of them (at most render::kPointLights) in uPointPos (xyz, range) and
// uPointColor (colour times strength); nothing is spent while there are none.
extern const char* const kLightGLSL;
// `float sunShadow(vec3 world, vec3 normal)`: 1 in the sun, down to 0 in the shadow map's
// shadow, with soft edges (filtered taps); 1 where the map is off or does not reach.
// Uniforms: uShadowOn, uLightViewProj, uShadowMap (unit 2), uShadowTexel.
extern const char* const kShadowGLSL;
// Depth only, from the light: the mesh instances' positions (unlit ones cast nothing).
extern const char* const kShadowVS;
extern const char* const kShadowFS;

extern const char* const kMeshVS;
extern const char* const kMeshFS;  // needs kGradeGLSL, kLightGLSL and kShadowGLSL in front
extern const char* const kSkyVS;
extern const char* const kSkyFS;  // needs kGradeGLSL in front
extern const char* const kFxVS;
extern const char* const kFxFS;  // needs kGradeGLSL in front
extern const char* const kUiVS;
extern const char* const kUiFS;

}  // namespace eng::shaders
