#include "platform/render/Shaders.h"

#include <string>

namespace eng::shaders {

// Colour adjustments (exposure, contrast, saturation), then the colour curves from a lookup row
// (R = master curve by level, G = saturation by hue, B = saturation by saturation), then the
// colour filter: a tint stays a tint even while the curves take the colour away. All of it is
// affine but for the clamps and the curves' keys, so blended effects graded one by one give the
// picture that grading the blend would. GRADE says how much of it a program does (see Variant):
// a software rasteriser runs every branch of a shader, taken or not, so what a frame does not
// need is left out of its program instead of skipped by a uniform.
const char* const kGradeGLSL = R"(#if GRADE > 0
uniform vec4 uFilter;
uniform float uExposure;
uniform float uContrast;
uniform float uSaturation;
const vec3 kLuma = vec3(0.2126, 0.7152, 0.0722);
#if GRADE > 1
uniform sampler2D uCurves;
uniform float uCurvesWeight;
float curve(float x, int ch) {
    return texture(uCurves, vec2((clamp(x, 0.0, 1.0) * 255.0 + 0.5) / 256.0, 0.5))[ch];
}
vec3 hsv(vec3 c) {
    float mx = max(c.r, max(c.g, c.b));
    float mn = min(c.r, min(c.g, c.b));
    float d = mx - mn;
    float h = 0.0;
    if (d > 0.0) {
        if (mx == c.r) h = mod((c.g - c.b) / d + 6.0, 6.0);
        else if (mx == c.g) h = (c.b - c.r) / d + 2.0;
        else h = (c.r - c.g) / d + 4.0;
        h /= 6.0;
    }
    return vec3(h, mx > 0.0 ? d / mx : 0.0, mx);
}
#endif
vec3 grade(vec3 c) {
    c = clamp(c, 0.0, 1.0);
    c *= exp2(uExposure);
    c = (c - 0.5) * (1.0 + uContrast / 100.0) + 0.5;
    float l = dot(c, kLuma);
    c = max(l + (c - l) * (1.0 + uSaturation / 100.0), 0.0);
#if GRADE > 1
    vec3 m = vec3(curve(c.r, 0), curve(c.g, 0), curve(c.b, 0));
    vec3 q = hsv(m);
    float f = curve(q.x, 1) * curve(q.y, 2);
    float lm = dot(m, kLuma);
    c = mix(c, lm + (m - lm) * f, uCurvesWeight);
#endif
    return max(c * uFilter.rgb, 0.0);
}
#else
vec3 grade(vec3 c) { return clamp(c, 0.0, 1.0); }
#endif
)";

const char* const kLightGLSL = R"(uniform vec3 uToLight;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform vec3 uGround;
uniform vec3 uRim;
uniform float uSceneExposure;
vec3 toLinear(vec3 c) { return pow(max(c, 0.0), vec3(2.2)); }
vec3 toDisplay(vec3 c) {
    // A filmic curve (a fit of the usual film response): soft highlights, a gentle toe, then sRGB.
    vec3 x = max(c * uSceneExposure, 0.0);
    x = clamp((x * (2.51 * x + 0.03)) / (x * (2.43 * x + 0.59) + 0.14), 0.0, 1.0);
    return pow(x, vec3(1.0 / 2.2));
}
vec3 sceneLight(vec3 n, vec3 toEye, float sun) {
    float d = max(dot(n, uToLight), 0.0) * sun;
    vec3 fill = mix(uGround, uAmbient, n.y * 0.5 + 0.5);
    float rim = pow(1.0 - max(dot(n, toEye), 0.0), 4.0);
    return uLightColor * d + fill + uRim * rim;
}
// The short lights of shots and blasts: each a point (xyz, range in w) of a colour already
// times its strength, fading to nothing at its range. No shadow: they last a tenth of a second.
// A slight wrap lets a flash reach the sides of what it lights, not only the faces it meets.
#if POINTS
uniform int uPointCount;
uniform vec4 uPointPos[4];
uniform vec3 uPointColor[4];
vec3 pointLight(vec3 world, vec3 n) {
    vec3 sum = vec3(0.0);
    for (int i = 0; i < uPointCount; ++i) {
        vec3 l = uPointPos[i].xyz - world;
        float d = length(l);
        float k = clamp(1.0 - d / uPointPos[i].w, 0.0, 1.0);
        float facing = clamp((dot(n, l) / max(d, 1e-3) + 0.25) / 1.25, 0.0, 1.0);
        sum += uPointColor[i] * (k * k * facing);
    }
    return sum;
}
#else
vec3 pointLight(vec3 world, vec3 n) { return vec3(0.0); }
#endif
)";

const char* const kShadowGLSL = R"(#if SHADOW
uniform mat4 uLightViewProj;
uniform highp sampler2DShadow uShadowMap;
uniform float uShadowTexel;
float sunShadow(vec3 world, vec3 n) {
    // Pushed off the surface along its normal: no self-shadowing speckle on lit faces.
    vec4 p = uLightViewProj * vec4(world + n * 0.04, 1.0);
    vec3 q = p.xyz / p.w * 0.5 + 0.5;
    if (q.x <= 0.0 || q.y <= 0.0 || q.x >= 1.0 || q.y >= 1.0 || q.z >= 1.0) return 1.0;
    float r = q.z - 0.0015;
    float t = uShadowTexel * 1.5;
    // Five filtered taps (each a 2x2 comparison): a soft edge a few texels wide.
    float s = texture(uShadowMap, vec3(q.xy, r)) * 2.0;
    s += texture(uShadowMap, vec3(q.xy + vec2(t, t), r));
    s += texture(uShadowMap, vec3(q.xy + vec2(-t, t), r));
    s += texture(uShadowMap, vec3(q.xy + vec2(t, -t), r));
    s += texture(uShadowMap, vec3(q.xy + vec2(-t, -t), r));
    return s / 6.0;
}
#else
float sunShadow(vec3 world, vec3 n) { return 1.0; }
#endif
)";

const char* const kShadowVS = R"(layout(location = 0) in vec3 aPos;
layout(location = 2) in vec4 aM0;
layout(location = 3) in vec4 aM1;
layout(location = 4) in vec4 aM2;
layout(location = 5) in vec4 aM3;
layout(location = 7) in vec4 aEmission;
uniform mat4 uLightViewProj;
void main() {
    mat4 m = mat4(aM0, aM1, aM2, aM3);
    // Unlit things (flashes, markers) are light, not matter: outside every clip volume.
    gl_Position = aEmission.a > 0.5 ? vec4(2.0, 2.0, 2.0, 1.0) : uLightViewProj * (m * vec4(aPos, 1.0));
}
)";

const char* const kShadowFS = R"(void main() {}
)";

const char* const kMeshVS = R"(layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aM0;
layout(location = 3) in vec4 aM1;
layout(location = 4) in vec4 aM2;
layout(location = 5) in vec4 aM3;
layout(location = 6) in vec4 aColor;
layout(location = 7) in vec4 aEmission;
layout(location = 8) in vec2 aUV;
layout(location = 9) in vec4 aSurface;
uniform mat4 uViewProj;
out vec3 vNormal;
out vec3 vWorld;
out vec2 vUV;
flat out vec4 vColor;
flat out vec4 vEmission;
flat out vec4 vSurface;
// The instance's colour and glow in linear light, worked out once a vertex, not once a pixel.
flat out vec3 vLinear;
flat out vec3 vGlow;
#if LOW
// Low quality: the light of the sun, the sky's fill and the rim at each vertex, and the distance
// for the haze; gamma 2 (a square to linear, a root back) instead of 2.2's powers.
uniform vec3 uCamPos;
uniform vec3 uFogLinear;
out vec3 vLight;
out float vDistance;
flat out vec3 vFogLow;
#endif
void main() {
    mat4 m = mat4(aM0, aM1, aM2, aM3);
    vec4 w = m * vec4(aPos, 1.0);
    vWorld = w.xyz;
    vNormal = transpose(inverse(mat3(m))) * aNormal;
    vColor = aColor;
    vEmission = aEmission;
    vUV = aUV * aSurface.z;
    vSurface = aSurface;
#if LOW
    vLinear = aColor.rgb * aColor.rgb;
    vGlow = aEmission.rgb * aEmission.rgb;
    vec3 n = normalize(vNormal);
    vec3 toEye = uCamPos - vWorld;
    vDistance = length(toEye);
    vLight = sceneLight(n, toEye / max(vDistance, 1e-4), 1.0);
    vFogLow = pow(max(uFogLinear, 0.0), vec3(1.0 / 1.1));  // from gamma 2.2's linear to 2's
#else
    vLinear = pow(max(aColor.rgb, 0.0), vec3(2.2));
    vGlow = pow(max(aEmission.rgb, 0.0), vec3(2.2));
#endif
    gl_Position = uViewProj * w;
}
)";

// Colours are authored as the screen shows them: the colour times its texture, lit in linear
// light (sun, hemisphere fill, rim, and a highlight whose size follows the roughness: x of
// vSurface), hazed toward the horizon, through the tone curve back to the screen, then graded.
// Metal (y) has no diffuse of its own: it mirrors the light around it, tinted by its colour.
// The texture's alpha masks both per texel (see Material). Unlit colours go as they are.
// Per pixel only what changes across a surface: what is flat per instance comes linear from the
// vertex shader, the haze's colour linear from the renderer, the sun's shadow is looked up only
// where the sun can reach the face and the highlight only where the surface has one.
const char* const kMeshFS = R"(in vec3 vNormal;
in vec3 vWorld;
in vec2 vUV;
flat in vec4 vColor;
flat in vec4 vEmission;
flat in vec4 vSurface;
flat in vec3 vLinear;
flat in vec3 vGlow;
uniform sampler2D uAlbedo;
uniform vec3 uCamPos;
uniform vec3 uFogLinear;
uniform vec2 uFog;
out vec4 oColor;
#if LOW
in vec3 vLight;
in float vDistance;
flat in vec3 vFogLow;
void main() {
    vec4 t = texture(uAlbedo, vUV);
    vec3 c = vColor.rgb * t.rgb;
    if (vEmission.a < 0.5) {
        float metal = vSurface.y * clamp(t.a * 2.0 - 1.0, 0.0, 1.0);
        vec3 base = vLinear * t.rgb * t.rgb;
        vec3 light = vLight;
#if POINTS
        light += pointLight(vWorld, normalize(vNormal));
#endif
        vec3 lit = base * mix(light, light * 0.35 + uLightColor * 0.15, metal) + vGlow;
        if (uFog.y > uFog.x) lit = mix(lit, vFogLow, smoothstep(uFog.x, uFog.y, vDistance) * 0.85);
        vec3 x = max(lit * uSceneExposure, 0.0);
        c = sqrt(clamp((x * (2.51 * x + 0.03)) / (x * (2.43 * x + 0.59) + 0.14), 0.0, 1.0));
    } else {
        c += vEmission.rgb;
    }
    oColor = vec4(grade(c), vColor.a);
}
#else
void main() {
    vec4 t = texture(uAlbedo, vUV);
    vec3 c = vColor.rgb * t.rgb;
    if (vEmission.a < 0.5) {
        vec3 n = normalize(vNormal);
        vec3 toEye = normalize(uCamPos - vWorld);
        float facing = dot(n, uToLight);
        float sun = facing > 0.0 ? sunShadow(vWorld, n) : 0.0;
        float rough = 1.0 - (1.0 - vSurface.x) * min(t.a * 2.0, 1.0);
        float metal = vSurface.y * clamp(t.a * 2.0 - 1.0, 0.0, 1.0);
        vec3 base = vLinear * toLinear(t.rgb);
        vec3 light = sceneLight(n, toEye, sun) + pointLight(vWorld, n);
        vec3 lit = base * mix(light, light * 0.35 + uLightColor * 0.15, metal);
        if (rough < 1.0 && sun > 0.0) {
            float shine = exp2(11.0 * (1.0 - rough) + 1.0);
            float specular = pow(max(dot(n, normalize(uToLight + toEye)), 0.0), shine) * (shine + 8.0) * 0.04 * (1.0 - rough);
            lit += mix(vec3(0.04), base, metal) * uLightColor * specular * facing * sun;
        }
        lit += vGlow;
        if (uFog.y > uFog.x) {
            float f = smoothstep(uFog.x, uFog.y, distance(vWorld, uCamPos));
            lit = mix(lit, uFogLinear, f * 0.85);
        }
        c = toDisplay(lit);
    } else {
        c += vEmission.rgb;
    }
    oColor = vec4(grade(c), vColor.a);
}
#endif
)";

// The sky sits on the far plane, drawn after the opaque meshes so the depth test skips every
// pixel they cover; the view ray comes from the corners, interpolated.
const char* const kSkyVS = R"(uniform mat4 uInvViewProj;
uniform vec3 uCamPos;
out vec3 vRay;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
    vec4 w = uInvViewProj * vec4(p, 1.0, 1.0);
    vRay = w.xyz / w.w - uCamPos;
    gl_Position = vec4(p, 1.0, 1.0);
}
)";

// The gradient from the horizon up, the sun's disc with its glow, and a few soft clouds drifting
// nowhere (value noise on the dome).
const char* const kSkyFS = R"(in vec3 vRay;
uniform vec3 uTop;
uniform vec3 uHorizon;
uniform vec3 uToLight;
uniform vec3 uLightColor;
uniform float uClouds;
out vec4 oColor;
float hash(vec2 p) { return fract(sin(dot(p, vec2(127.1, 311.7))) * 43758.5453); }
float noise(vec2 p) {
    vec2 i = floor(p);
    vec2 f = fract(p);
    f = f * f * (3.0 - 2.0 * f);
    return mix(mix(hash(i), hash(i + vec2(1.0, 0.0)), f.x), mix(hash(i + vec2(0.0, 1.0)), hash(i + vec2(1.0, 1.0)), f.x), f.y);
}
void main() {
    vec3 r = normalize(vRay);
    float t = sqrt(clamp(r.y, 0.0, 1.0));
    vec3 c = mix(uHorizon, uTop, t);
    float s = max(dot(r, uToLight), 0.0);
#if LOW
    // Low quality: the sun's powers by squaring, the clouds of one layer of noise.
    float s8 = s * s;
    s8 *= s8;
    s8 *= s8;
    float s16 = s8 * s8;
    float s64 = s16 * s16;
    s64 *= s64;
    float s512 = s64 * s64;
    s512 *= s512;
    s512 *= s512;
    c += uLightColor * (s512 * s64 * s16 * s8 * 0.6 + s16 * s8 * 0.07);
#else
    c += uLightColor * (pow(s, 600.0) * 0.6 + pow(s, 24.0) * 0.07);
#endif
    if (uClouds > 0.5 && r.y > 0.02) {
        vec2 p = r.xz / (r.y + 0.15) * 1.6;
#if LOW
        // One layer spread as wide as the two of high quality, so as much of the sky is cloud.
        float n = noise(p) * 0.67 + 0.165;
#else
        float n = noise(p) * 0.65 + noise(p * 2.3 + 7.0) * 0.35;
#endif
        float cloud = smoothstep(0.63, 0.85, n) * smoothstep(0.02, 0.2, r.y);
        c = mix(c, vec3(1.0, 0.97, 0.93), cloud * 0.8);
    }
    oColor = vec4(grade(c), 1.0);
}
)";

const char* const kFxVS = R"(layout(location = 0) in vec3 aPos;
layout(location = 1) in vec4 aColor;
layout(location = 2) in vec3 aUV;
uniform mat4 uViewProj;
out vec4 vColor;
out vec3 vUV;
void main() {
    vColor = aColor;
    vUV = aUV;
    gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";

const char* const kFxFS = R"(in vec4 vColor;
in vec3 vUV;
out vec4 oColor;
// Premultiplied output: a look that adds light writes no coverage (alpha 0), so glows and
// blended puffs share one draw. Looks: 0 line, 1 round dot, 2 ground shadow, 3 soft blob,
// 4 glow, 5 lit smoke, 6 streak, 7 ground mark, 8 chunk.
void main() {
    vec3 rgb = vColor.rgb;
    float a = vColor.a;
    int look = int(vUV.z + 0.5);
    vec2 q = vUV.xy * 2.0 - 1.0;
    float r2 = dot(q, q);
    bool adds = false;
    if (look == 1) {
        a *= 1.0 - smoothstep(0.6, 1.0, sqrt(r2));
    } else if (look == 2) {
        // A shadow on the ground: darkest in the middle, fading out to the rim.
        float k = clamp(1.0 - r2, 0.0, 1.0);
        a *= k * k;
    } else if (look == 3) {
        float k = max(1.0 - r2, 0.0);
        a *= k * sqrt(k);
    } else if (look == 4) {
        float k = max(1.0 - r2, 0.0);
        a *= k * k * (0.35 + 0.65 * exp(-r2 * 6.0));
        rgb = mix(rgb, vec3(1.0), 0.55 * exp(-r2 * 14.0));
        adds = true;
    } else if (look == 5) {
        if (r2 > 1.0) discard;
        vec3 n = vec3(q.x, -q.y, sqrt(1.0 - r2));
        float lit = 0.62 + 0.38 * max(dot(n, normalize(vec3(-0.35, 0.8, 0.45))), 0.0);
        rgb *= lit;
        float k = 1.0 - r2;
        a *= k * (1.3 - 0.3 * k);
    } else if (look == 6) {
        float across = 1.0 - q.y * q.y;
        a *= across * across;
        rgb = mix(rgb, vec3(1.0), 0.5 * across * vUV.x);
        adds = true;
    } else if (look == 7) {
        float r = sqrt(r2) + 0.08 * sin(atan(q.y, q.x) * 5.0 + vColor.r * 9.0);
        a *= 1.0 - smoothstep(0.55, 1.0, r);
    } else if (look == 8) {
        float e = max(abs(q.x), abs(q.y));
        a *= 1.0 - smoothstep(0.7, 1.0, e);
        rgb *= 0.8 + 0.35 * (1.0 - vUV.y);
    }
    if (a < 0.004) discard;
    oColor = vec4(grade(rgb) * a, adds ? 0.0 : a);
}
)";

const char* const kUiVS = R"(layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUV;
layout(location = 2) in vec4 aColor;
uniform vec2 uScreen;
out vec2 vUV;
out vec4 vColor;
void main() {
    vUV = aUV;
    vColor = aColor;
    gl_Position = vec4(aPos / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";

const char* const kUiFS = R"(in vec2 vUV;
in vec4 vColor;
uniform sampler2D uTex;
out vec4 oColor;
void main() {
    oColor = texture(uTex, vUV) * vColor;
}
)";

// The scene drawn smaller than the screen, stretched over all of it: one triangle past the
// corners, opaque, each pixel a filtered read of the small picture (as a linear blit would).
const char* const kStretchVS = R"(out vec2 vUV;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    vUV = p;
    gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";

const char* const kStretchFS = R"(in vec2 vUV;
uniform sampler2D uScene;
out vec4 oColor;
void main() {
    oColor = texture(uScene, vUV);
}
)";

std::string Defines(const Variant& v) {
    return "#define GRADE " + std::to_string(static_cast<int>(v.grade)) + "\n#define SHADOW " + (v.shadow ? "1" : "0") +
           "\n#define POINTS " + (v.points ? "1" : "0") + "\n#define LOW " + (v.low ? "1" : "0") + "\n";
}

}  // namespace eng::shaders
