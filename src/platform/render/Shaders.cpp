#include "platform/render/Shaders.h"

namespace eng::shaders {

// Colour adjustments (exposure, contrast, saturation), then the colour curves from a lookup row
// (R = master curve by level, G = saturation by hue, B = saturation by saturation), then the
// colour filter: a tint stays a tint even while the curves take the colour away. All of it is
// affine but for the clamps and the curves' keys, so blended effects graded one by one give the
// picture that grading the blend would.
const char* const kGradeGLSL = R"(uniform float uGradeOn;
uniform vec4 uFilter;
uniform float uExposure;
uniform float uContrast;
uniform float uSaturation;
uniform sampler2D uCurves;
uniform float uCurvesOn;
uniform float uCurvesWeight;
const vec3 kLuma = vec3(0.2126, 0.7152, 0.0722);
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
vec3 grade(vec3 c) {
    c = clamp(c, 0.0, 1.0);
    if (uGradeOn < 0.5) return c;
    c *= exp2(uExposure);
    c = (c - 0.5) * (1.0 + uContrast / 100.0) + 0.5;
    float l = dot(c, kLuma);
    c = max(l + (c - l) * (1.0 + uSaturation / 100.0), 0.0);
    if (uCurvesOn > 0.5) {
        vec3 m = vec3(curve(c.r, 0), curve(c.g, 0), curve(c.b, 0));
        vec3 q = hsv(m);
        float f = curve(q.x, 1) * curve(q.y, 2);
        float lm = dot(m, kLuma);
        c = mix(c, lm + (m - lm) * f, uCurvesWeight);
    }
    return max(c * uFilter.rgb, 0.0);
}
)";

const char* const kShadowGLSL = R"(uniform float uShadowOn;
uniform mat4 uLightViewProj;
uniform highp sampler2DShadow uShadowMap;
uniform float uShadowTexel;
float sunShadow(vec3 world, vec3 n) {
    if (uShadowOn < 0.5) return 1.0;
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
uniform mat4 uViewProj;
out vec3 vNormal;
out vec3 vWorld;
flat out vec4 vColor;
flat out vec4 vEmission;
void main() {
    mat4 m = mat4(aM0, aM1, aM2, aM3);
    vec4 w = m * vec4(aPos, 1.0);
    vWorld = w.xyz;
    vNormal = transpose(inverse(mat3(m))) * aNormal;
    vColor = aColor;
    vEmission = aEmission;
    gl_Position = uViewProj * w;
}
)";

const char* const kMeshFS = R"(in vec3 vNormal;
in vec3 vWorld;
flat in vec4 vColor;
flat in vec4 vEmission;
uniform vec3 uToLight;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform vec3 uCamPos;
uniform vec3 uFogColor;
uniform vec2 uFog;
out vec4 oColor;
void main() {
    vec3 c = vColor.rgb;
    if (vEmission.a < 0.5) {
        vec3 n = normalize(vNormal);
        float d = max(dot(n, uToLight), 0.0) * sunShadow(vWorld, n);
        c *= uAmbient + uLightColor * d;
    }
    c += vEmission.rgb;
    if (uFog.y > uFog.x) {
        float f = clamp((distance(vWorld, uCamPos) - uFog.x) / (uFog.y - uFog.x), 0.0, 1.0);
        c = mix(c, uFogColor, f);
    }
    oColor = vec4(grade(c), vColor.a);
}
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

const char* const kSkyFS = R"(in vec3 vRay;
uniform vec3 uTop;
uniform vec3 uHorizon;
out vec4 oColor;
void main() {
    float t = sqrt(clamp(normalize(vRay).y, 0.0, 1.0));
    oColor = vec4(grade(mix(uHorizon, uTop, t)), 1.0);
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
void main() {
    float a = vColor.a;
    float r = length(vUV.xy * 2.0 - 1.0);
    if (vUV.z > 1.5) {
        // A shadow on the ground: darkest in the middle, fading out to the rim.
        float k = clamp(1.0 - r * r, 0.0, 1.0);
        a *= k * k;
    } else if (vUV.z > 0.5) {
        a *= 1.0 - smoothstep(0.6, 1.0, r);
    }
    if (a < 0.004) discard;
    oColor = vec4(grade(vColor.rgb), a);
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

}  // namespace eng::shaders
