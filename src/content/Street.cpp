#include "content/Street.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "content/LevelParts.h"
#include "content/MeshKit.h"
#include "content/Signs.h"
#include "content/Textures.h"
#include "platform/object/GameObject.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/Scene.h"

namespace content {

namespace {

using eng::Mat4;

// The facades stand this far from the street's middle; the boardwalk runs in front of them.
constexpr float kFacadeX = 3.6f;
constexpr float kWalkDepth = 1.6f;
constexpr float kPorchHeight = 2.7f;

enum class Kind { Shop, Saloon, Hotel, Bank };

struct House {
    int side;                       // -1 left, +1 right, as the player looks down the street
    float z, width, height, front;  // front: how far the false front rises above the roof
    Surface paint;
    int sign;  // row of the sign picture, -1 none
    Kind kind;
};

const House kHouses[] = {
    {-1, 3.f, 6.5f, 5.4f, 1.2f, Surface::PaintRed, 0, Kind::Saloon},
    {-1, 10.f, 5.f, 4.6f, 0.9f, Surface::Stone, 1, Kind::Bank},
    {-1, 15.5f, 6.f, 6.2f, 0.6f, Surface::PaintCream, 2, Kind::Hotel},
    {-1, 22.f, 4.5f, 4.2f, 1.f, Surface::PaintTeal, 6, Kind::Shop},
    {-1, 27.f, 5.5f, 4.8f, 1.1f, Surface::Planks, -1, Kind::Shop},
    {-1, 33.f, 5.f, 4.4f, 0.8f, Surface::Plaster, 7, Kind::Shop},
    {1, 2.5f, 6.f, 5.f, 1.2f, Surface::PaintOchre, 3, Kind::Shop},
    {1, 9.f, 5.f, 4.4f, 1.f, Surface::Plaster, 4, Kind::Shop},
    {1, 14.5f, 5.5f, 5.f, 0.9f, Surface::PaintTeal, 5, Kind::Shop},
    {1, 20.5f, 6.5f, 6.4f, 0.5f, Surface::PaintRed, -1, Kind::Hotel},
    {1, 27.5f, 5.f, 4.5f, 1.f, Surface::PaintCream, -1, Kind::Shop},
    {1, 33.f, 6.f, 4.8f, 1.f, Surface::Planks, -1, Kind::Saloon},
};

// What the houses are made of: one mesh a surface, in metres of the pictures.
struct Kits {
    std::map<Surface, MeshKit> surfaces;
    MeshKit glass, dark, signs;
    Mat4 frame{1.f};  // the house's, for kits that join in
    MeshKit& operator[](Surface s) {
        auto [it, fresh] = surfaces.try_emplace(s);
        if (fresh) it->second.Place(frame);
        return it->second;
    }
};

const UvMap kMetre = UvMap::Metres(1.f);

// A window: dark glass in a white frame with a sill, shutters on taller ones, all in the
// facade's frame (x across, y up, z out towards the street).
void Window(Kits& k, float x, float y, float w, float h, bool shutters) {
    k.glass.Box(eng::Vec3(x, y, 0.01f), eng::Vec3(w, h, 0.04f), kMetre);
    MeshKit& trim = k[Surface::PaintCream];
    trim.Box(eng::Vec3(x, y + h * 0.5f + 0.04f, 0.05f), eng::Vec3(w + 0.16f, 0.08f, 0.08f), kMetre);
    trim.Box(eng::Vec3(x, y - h * 0.5f - 0.05f, 0.07f), eng::Vec3(w + 0.22f, 0.07f, 0.14f), kMetre);
    for (float s : {-1.f, 1.f}) trim.Box(eng::Vec3(x + s * (w * 0.5f + 0.04f), y, 0.05f), eng::Vec3(0.08f, h, 0.08f), kMetre);
    trim.Box(eng::Vec3(x, y, 0.04f), eng::Vec3(0.04f, h, 0.04f), kMetre);  // the glazing bar
    trim.Box(eng::Vec3(x, y + h * 0.1f, 0.04f), eng::Vec3(w, 0.04f, 0.04f), kMetre);
    if (!shutters) return;
    for (float s : {-1.f, 1.f})
        k[Surface::PaintTeal].Box(eng::Vec3(x + s * (w * 0.5f + 0.25f), y, 0.05f), eng::Vec3(0.36f, h + 0.05f, 0.04f), kMetre);
}

void Door(Kits& k, float x, float w, bool batwing) {
    k.dark.Box(eng::Vec3(x, 1.15f, -0.05f), eng::Vec3(w, 2.3f, 0.1f), kMetre);
    MeshKit& trim = k[Surface::PaintCream];
    trim.Box(eng::Vec3(x, 2.36f, 0.05f), eng::Vec3(w + 0.24f, 0.12f, 0.1f), kMetre);
    for (float s : {-1.f, 1.f})
        trim.Box(eng::Vec3(x + s * (w * 0.5f + 0.06f), 1.15f, 0.05f), eng::Vec3(0.12f, 2.3f, 0.1f), kMetre);
    if (batwing) {
        for (float s : {-1.f, 1.f})
            k[Surface::Wood].Box(eng::Vec3(x + s * w * 0.25f, 1.2f, 0.03f), eng::Vec3(w * 0.47f, 0.9f, 0.05f), kMetre);
    } else {
        k[Surface::Wood].Box(eng::Vec3(x, 1.12f, 0.0f), eng::Vec3(w - 0.04f, 2.24f, 0.05f), kMetre);
        k[Surface::Metal].Box(eng::Vec3(x + w * 0.35f, 1.1f, 0.04f), eng::Vec3(0.05f, 0.05f, 0.05f), kMetre);
    }
}

void BuildHouse(Kits& k, const House& h) {
    const float s = static_cast<float>(h.side);
    // Out (z) towards the street's middle, up, and x = up x out so that the frame is a turn.
    Mat4 frame(1.f);
    frame[0] = eng::Vec4(0.f, 0.f, s, 0.f);
    frame[1] = eng::Vec4(0.f, 1.f, 0.f, 0.f);
    frame[2] = eng::Vec4(-s, 0.f, 0.f, 0.f);
    frame[3] = eng::Vec4(s * kFacadeX, 0.f, h.z + h.width * 0.5f, 1.f);
    k.frame = frame;
    for (auto& [surface, kit] : k.surfaces) kit.Place(frame);
    k.glass.Place(frame);
    k.dark.Place(frame);
    k.signs.Place(frame);
    const float w = h.width, depth = 6.f, top = h.height + h.front;
    MeshKit& wall = k[h.paint];
    wall.Box(eng::Vec3(0.f, h.height * 0.5f, -depth * 0.5f), eng::Vec3(w, h.height, depth), kMetre);
    // The false front, its cornice, the roof sloping back behind it.
    wall.Box(eng::Vec3(0.f, h.height + h.front * 0.5f, -0.1f), eng::Vec3(w, h.front, 0.2f), kMetre);
    k[Surface::Wood].Box(eng::Vec3(0.f, top + 0.06f, 0.f), eng::Vec3(w + 0.3f, 0.14f, 0.42f), kMetre);
    k[Surface::Wood].Box(eng::Vec3(0.f, top - 0.12f, 0.02f), eng::Vec3(w + 0.1f, 0.1f, 0.3f), kMetre);
    MeshKit& roof = k[Surface::Shingles];
    roof.Place(frame * glm::translate(Mat4(1.f), eng::Vec3(0.f, h.height + 0.1f, -depth * 0.5f)) *
               glm::mat4_cast(eng::EulerDegrees(-8.f, 0.f, 0.f)));
    roof.Box(eng::Vec3(0.f), eng::Vec3(w + 0.2f, 0.12f, depth + 0.3f), kMetre);
    roof.Place(frame);
    // The ground floor: a door, windows beside it.
    const bool saloon = h.kind == Kind::Saloon;
    Door(k, saloon ? 0.f : -w * 0.22f, saloon ? 1.3f : 1.0f, saloon);
    Window(k, saloon ? -w * 0.32f : w * 0.2f, 1.5f, 1.2f, 1.2f, false);
    if (saloon) Window(k, w * 0.32f, 1.5f, 1.2f, 1.2f, false);
    // The upper floor's windows.
    const int upper = h.kind == Kind::Hotel ? 3 : 2;
    for (int i = 0; i < upper; ++i) {
        const float x = (static_cast<float>(i) - static_cast<float>(upper - 1) * 0.5f) * (w / static_cast<float>(upper));
        Window(k, x, kPorchHeight + 1.25f, 0.8f, 1.1f, h.kind != Kind::Bank);
    }
    // The boardwalk and the porch over it on posts, or the hotel's balcony with its rail.
    k[Surface::Planks].Box(eng::Vec3(0.f, 0.12f, kWalkDepth * 0.5f), eng::Vec3(w, 0.24f, kWalkDepth), kMetre);
    k[Surface::Wood].Box(eng::Vec3(0.f, 0.1f, kWalkDepth - 0.04f), eng::Vec3(w, 0.2f, 0.08f), kMetre);
    for (float x : {-w * 0.5f + 0.15f, 0.f, w * 0.5f - 0.15f}) {
        if (x == 0.f && w < 6.f) continue;
        k[Surface::Wood].Box(eng::Vec3(x, kPorchHeight * 0.5f, kWalkDepth - 0.12f), eng::Vec3(0.14f, kPorchHeight, 0.14f),
                             kMetre);
    }
    if (h.kind == Kind::Hotel) {
        k[Surface::Planks].Box(eng::Vec3(0.f, kPorchHeight, kWalkDepth * 0.5f), eng::Vec3(w, 0.16f, kWalkDepth), kMetre);
        k[Surface::Wood].Box(eng::Vec3(0.f, kPorchHeight + 0.9f, kWalkDepth - 0.1f), eng::Vec3(w, 0.08f, 0.08f), kMetre);
        for (int i = 0; i <= 16; ++i) {
            const float x = -w * 0.5f + w * static_cast<float>(i) / 16.f;
            k[Surface::Wood].Box(eng::Vec3(x, kPorchHeight + 0.5f, kWalkDepth - 0.1f), eng::Vec3(0.05f, 0.8f, 0.05f), kMetre);
        }
    } else {
        roof.Place(frame * glm::translate(Mat4(1.f), eng::Vec3(0.f, kPorchHeight + 0.12f, kWalkDepth * 0.5f)) *
                   glm::mat4_cast(eng::EulerDegrees(10.f, 0.f, 0.f)));
        roof.Box(eng::Vec3(0.f), eng::Vec3(w + 0.1f, 0.08f, kWalkDepth + 0.3f), kMetre);
        roof.Place(frame);
    }
    // The sign across the false front, or over the porch.
    if (h.sign >= 0) {
        const eng::Vec4 r = SignRect(h.sign);
        const float sh = 0.62f, sw = std::min(sh * SignAspect(h.sign), w - 0.4f);
        const float y = h.kind == Kind::Hotel ? top - 0.55f : h.height + h.front * 0.4f;
        const float z = 0.08f;
        const eng::Vec3 a(-sw * 0.5f, y - sh * 0.5f, z), b(sw * 0.5f, y - sh * 0.5f, z), c(sw * 0.5f, y + sh * 0.5f, z),
            d(-sw * 0.5f, y + sh * 0.5f, z);
        // Facing the street (+z of the frame). The world is left-handed: seen from the street,
        // the frame's +x runs to the left, so the words run towards -x.
        k.signs.Tri(a, b, c, eng::Vec2(r.z, r.w), eng::Vec2(r.x, r.w), eng::Vec2(r.x, r.y));
        k.signs.Tri(a, c, d, eng::Vec2(r.z, r.w), eng::Vec2(r.x, r.y), eng::Vec2(r.z, r.y));
        k[Surface::Wood].Box(eng::Vec3(0.f, y, z - 0.04f), eng::Vec3(sw + 0.12f, sh + 0.12f, 0.06f), kMetre);
    }
}

}  // namespace

void BuildStreet(eng::Scene& s, eng::Transform& town) {
    // The houses stand the same in every level: built once, shown again by every scene.
    struct Part {
        const char* name;
        std::shared_ptr<const eng::Mesh> mesh;
        eng::Material material;
    };
    static const std::vector<Part> parts = [] {
        std::vector<Part> made;
        Kits k;
        for (const House& h : kHouses) BuildHouse(k, h);
        // The street's sand, wider than the street so that the plain ground starts out of sight.
        MeshKit sand;
        sand.Box(eng::Vec3(0.f, -0.045f, 30.f), eng::Vec3(40.f, 0.1f, 90.f), UvMap::Metres(0.25f));  // just over the plain
        made.push_back({"Sand", sand.Make(), SurfaceMaterial(Surface::Sand)});
        for (auto& [surface, kit] : k.surfaces) {
            if (kit.empty()) continue;
            eng::Color tint = eng::Color::White();
            if (surface == Surface::Wood) tint = eng::Color(0.85f, 0.7f, 0.58f, 1.f);
            made.push_back({"Houses", kit.Make(), SurfaceMaterial(surface, 1.f, tint)});
        }
        eng::Material glass;
        glass.color = eng::Color(0.16f, 0.22f, 0.28f, 1.f);
        glass.roughness = 0.1f;
        made.push_back({"Windows", k.glass.Make(), glass});
        eng::Material dark;
        dark.color = eng::Color(0.08f, 0.06f, 0.05f, 1.f);
        made.push_back({"Doorways", k.dark.Make(), dark});
        made.push_back({"Signs", k.signs.Make(), SignMaterial()});
        return made;
    }();
    for (const Part& p : parts) {
        auto& r = Child(s, p.name, &town).AddComponent<eng::MeshRenderer>(p.mesh, p.material);
        // The sand is a slab over the plain: the plain is not drawn under it.
        r.coversGround = std::string_view(p.name) == "Sand";
    }
}

}  // namespace content
