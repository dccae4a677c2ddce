/*
 * Builds the low-poly meshes of a fighter in code, one mesh per bone, and keeps the finished sets
 * for reuse. LookOf is the way in for a drawable set: on the first request for an outfit it makes
 * the picture and calls BuildBodyPieces, which walks a fixed bone list and has Piece pick the
 * shape builder for each name. The builders add simple solids to a MeshKit in the bone's own
 * space, with +Z to the front and limbs hanging down -Y, and colour them by picking cells of the
 * outfit's picture. A MeshKit remembers its current placement, so a builder that moves it puts it
 * back to identity before adding shapes given in bone coordinates.
 */
#include "content/FighterParts.h"

#include <cmath>
#include <string>

#include "base/SceneNames.h"
#include "content/MeshKit.h"
#include "platform/render/Mesh.h"
#include "platform/render/Texture.h"
#include "platform/window/Window.h"

namespace content {

namespace {

using eng::Vec2;
using eng::Vec3;
using namespace game::bones;

UvMap Cl(int c) { return UvMap::Cell(c); }

// Only the jacket and the long coat have sleeves of their own; under a vest, a poncho or nothing
// the arm shows the shirt.
int SleeveCell(const Outfit& o) { return o.over == Over::Jacket || o.over == Over::LongCoat ? cell::kOver : cell::kShirt; }

// A ring of a hat brim: out along the underside, back along the top, the edge curled up by `curl`.
std::vector<Ring> Brim(float inner, float outer, float y, float curl, float thick) {
    // The rings run as one profile from the inner edge of the underside, round the lip, to the
    // inner edge of the top. With y 0.255, curl 0.05 and thick 0.012 the lip goes from 0.293 to
    // 0.31; with no curl it is exactly `thick` high.
    return {{inner, y - thick},       {outer * 0.7f, y - thick}, {outer, y - thick + curl},
            {outer, y + curl * 1.1f}, {outer * 0.7f, y},         {inner, y}};
}

// Adds the hat in the head bone's space, where `base` is the height the brim sits at. The brims
// start at radius 0.1, inside the crown that goes with them, so their hole stays covered; a
// narrower crown would uncover it. A shape without a case here adds nothing.
void HatPiece(MeshKit& k, const Outfit& o) {
    const UvMap hat = Cl(cell::kHat), band = Cl(cell::kHatBand);
    const float base = 0.255f;
    // Crown and band for the two hats that share a profile. The last ring sits on the axis 0.012
    // below the rim, which sinks the top: for r 0.118, h 0.13 and top 0.82 the rim has radius
    // 0.097 at height 0.385 and the centre lies at 0.373.
    auto crown = [&](float r, float h, float top, Vec2 squash) {
        k.Lathe({{r, base - 0.01f}, {r * 1.02f, base + h * 0.6f}, {r * top, base + h}, {0.f, base + h - 0.012f}}, 12, hat, true,
                squash);
        // The band is 3% wider than the foot of the crown and gets the same squash, so it stays
        // just outside the crown all the way round.
        k.Lathe({{r * 1.03f, base - 0.005f}, {r * 1.035f, base + 0.035f}}, 12, band, true, squash);
    };
    switch (o.hatShape) {
        case Hat::Cowboy:
            k.Lathe(Brim(0.1f, 0.26f, base, 0.05f, 0.012f), 16, hat, true, Vec2(1.f, 1.15f), false);
            crown(0.118f, 0.13f, 0.82f, Vec2(1.f, 1.2f));
            // The dent along the crown's top.
            k.Box(Vec3(0.f, base + 0.128f, 0.f), Vec3(0.03f, 0.012f, 0.17f), band);
            break;
        case Hat::Stetson:
            k.Lathe(Brim(0.1f, 0.31f, base, 0.075f, 0.014f), 16, hat, true, Vec2(1.f, 1.12f), false);
            crown(0.125f, 0.2f, 0.86f, Vec2(1.f, 1.15f));
            break;
        case Hat::Sombrero:
            k.Lathe(Brim(0.1f, 0.44f, base, 0.09f, 0.014f), 20, hat, true, Vec2(1.f), false);
            k.Lathe({{0.125f, base - 0.01f}, {0.11f, base + 0.16f}, {0.06f, base + 0.26f}, {0.f, base + 0.27f}}, 14, hat, true);
            k.Lathe({{0.13f, base}, {0.122f, base + 0.05f}}, 14, band, true);
            break;
        case Hat::TopHat:
            k.Lathe(Brim(0.1f, 0.2f, base, 0.02f, 0.012f), 14, hat, true, Vec2(1.f, 1.1f), false);
            k.Lathe({{0.112f, base - 0.01f}, {0.116f, base + 0.3f}, {0.f, base + 0.3f}}, 12, hat, true, Vec2(1.f, 1.1f));
            k.Lathe({{0.117f, base}, {0.118f, base + 0.05f}}, 12, band, true, Vec2(1.f, 1.1f));
            break;
        case Hat::Bowler:
            k.Lathe(Brim(0.1f, 0.175f, base, 0.03f, 0.012f), 14, hat, true, Vec2(1.f, 1.12f), false);
            k.Ellipsoid(Vec3(0.f, base, 0.f), Vec3(0.122f, 0.125f, 0.135f), 12, 6, hat, true);
            k.Lathe({{0.124f, base}, {0.122f, base + 0.035f}}, 12, band, true, Vec2(1.f, 1.1f));
            break;
        case Hat::FlatBrim:
            k.Lathe(Brim(0.1f, 0.29f, base, 0.0f, 0.014f), 16, hat, true, Vec2(1.f, 1.05f), false);
            k.Lathe({{0.12f, base - 0.01f}, {0.12f, base + 0.1f}, {0.f, base + 0.1f}}, 12, hat, true, Vec2(1.f, 1.1f));
            k.Lathe({{0.123f, base}, {0.123f, base + 0.03f}}, 12, band, true, Vec2(1.f, 1.1f));
            break;
        case Hat::Cap:
            // A kepi: a crown that leans forward, a visor, a band.
            k.Lathe({{0.128f, base - 0.03f}, {0.125f, base + 0.08f}, {0.f, base + 0.1f}}, 12, hat, true, Vec2(1.f, 1.1f));
            k.Lathe({{0.131f, base - 0.03f}, {0.13f, base + 0.005f}}, 12, band, true, Vec2(1.f, 1.1f));
            // The box is centred on the origin and moved by the placement, so the tilt turns the
            // visor about its own middle and not about the head bone.
            k.Place(Vec3(0.f, base - 0.03f, 0.14f), Vec3(-12.f, 0.f, 0.f));
            k.Box(Vec3(0.f), Vec3(0.2f, 0.012f, 0.09f), Cl(cell::kSole));
            // The placement stays in force until it is replaced; without this reset, anything
            // added afterwards would be tilted along with the visor.
            k.Place(eng::Mat4(1.f));
            break;
        case Hat::Headscarf:
            k.Ellipsoid(Vec3(0.f, 0.17f, -0.005f), Vec3(0.13f, 0.135f, 0.14f), 12, 8, Cl(cell::kScarf), false);
            // The knot at the back and its two tails.
            k.Ellipsoid(Vec3(0.f, 0.17f, -0.145f), Vec3(0.035f, 0.03f, 0.03f), 8, 4, Cl(cell::kScarf), true);
            k.Place(Vec3(0.02f, 0.12f, -0.16f), Vec3(20.f, 0.f, -15.f));
            k.Box(Vec3(0.f), Vec3(0.04f, 0.1f, 0.012f), Cl(cell::kScarf));
            k.Place(Vec3(-0.025f, 0.125f, -0.16f), Vec3(20.f, 0.f, 12.f));
            k.Box(Vec3(0.f), Vec3(0.04f, 0.09f, 0.012f), Cl(cell::kScarf));
            k.Place(eng::Mat4(1.f));
            break;
    }
}

// Builds the head from overlapping solids that are not joined, so what shows is decided by which
// surface lies further out. The hair, for example, is centred 0.03 behind the skull: its front
// ends at z 0.095, inside the face at 0.133, while its back reaches -0.145, past the skull's
// -0.123. Moving either one shifts the hairline.
void Face(MeshKit& k, const Outfit& o) {
    // The head and ears; the face looks along +Z.
    k.Ellipsoid(Vec3(0.f, 0.15f, 0.005f), Vec3(0.118f, 0.145f, 0.128f), 14, 10, Cl(cell::kSkin));
    // `s` is the side of the face. It multiplies the x offsets and the brow's roll, so both halves
    // come out as mirror images.
    for (float s : {-1.f, 1.f}) {
        k.Ellipsoid(Vec3(0.118f * s, 0.15f, -0.005f), Vec3(0.02f, 0.034f, 0.025f), 8, 4, Cl(cell::kSkin));
        // Large eyes, white with a dark pupil, and a heavy brow: readable at ten metres.
        k.Ellipsoid(Vec3(0.045f * s, 0.17f, 0.108f), Vec3(0.028f, 0.024f, 0.014f), 10, 5, Cl(cell::kEyeWhite));
        // The pupil's front is at z 0.125 and the white's at 0.122, so the pupil stands out by
        // 0.003. Pushing it back by more than that would bury it in the white.
        k.Ellipsoid(Vec3(0.043f * s, 0.168f, 0.119f), Vec3(0.014f, 0.016f, 0.006f), 8, 4, Cl(cell::kEyeDark));
        // The sign of the roll sets the expression: 14 degrees times the side lifts the outer ends
        // of the brows into a scowl above the mask, and -8 lets them drop for the other faces.
        k.Place(Vec3(0.047f * s, 0.207f, 0.114f), Vec3(0.f, 0.f, o.whiskers == Whiskers::Mask ? 14.f * s : -8.f * s));
        k.Box(Vec3(0.f), Vec3(0.056f, 0.016f, 0.018f), Cl(cell::kHair));
        k.Place(eng::Mat4(1.f));
        k.Ellipsoid(Vec3(0.068f * s, 0.118f, 0.098f), Vec3(0.022f, 0.016f, 0.01f), 6, 3, Cl(cell::kCheek));
    }
    k.Place(Vec3(0.f, 0.142f, 0.128f), Vec3(-8.f, 0.f, 0.f));
    k.Lathe({{0.018f, -0.03f}, {0.014f, 0.01f}, {0.007f, 0.03f}, {0.f, 0.032f}}, 6, Cl(cell::kSkin), false, Vec2(1.f, 1.25f));
    k.Place(eng::Mat4(1.f));
    // Hair at the back and sides, under the hat.
    k.Ellipsoid(Vec3(0.f, 0.175f, -0.025f), Vec3(0.124f, 0.14f, 0.12f), 12, 6, Cl(cell::kHair));
    // Lips are added only for a bare face and the two moustaches; the beard and the mask cover the
    // mouth.
    switch (o.whiskers) {
        case Whiskers::None: k.Box(Vec3(0.f, 0.085f, 0.118f), Vec3(0.05f, 0.01f, 0.012f), Cl(cell::kLips)); break;
        case Whiskers::Moustache:
        case Whiskers::BigMoustache: {
            const bool big = o.whiskers == Whiskers::BigMoustache;
            k.Box(Vec3(0.f, 0.082f, 0.116f), Vec3(0.04f, 0.008f, 0.012f), Cl(cell::kLips));
            for (float s : {-1.f, 1.f}) {
                // Each half is rolled by its side's sign, so the outer tips point up on both, by
                // 32 degrees for the big moustache and 14 for the small one.
                k.Place(Vec3(0.028f * s, big ? 0.095f : 0.1f, 0.124f), Vec3(0.f, 0.f, (big ? 32.f : 14.f) * s));
                k.Ellipsoid(Vec3(0.f), Vec3(big ? 0.045f : 0.034f, big ? 0.018f : 0.013f, 0.016f), 8, 4, Cl(cell::kHair));
                k.Place(eng::Mat4(1.f));
            }
            break;
        }
        case Whiskers::Beard:
            k.Ellipsoid(Vec3(0.f, 0.07f, 0.05f), Vec3(0.112f, 0.09f, 0.09f), 12, 6, Cl(cell::kHair), true);
            for (float s : {-1.f, 1.f}) {
                k.Place(Vec3(0.028f * s, 0.1f, 0.125f), Vec3(0.f, 0.f, 18.f * s));
                k.Ellipsoid(Vec3(0.f), Vec3(0.036f, 0.014f, 0.016f), 8, 4, Cl(cell::kHair));
                k.Place(eng::Mat4(1.f));
            }
            break;
        case Whiskers::Mask:
            // The neckerchief pulled up over nose and mouth, its point hanging down.
            k.Lathe({{0.126f, 0.03f}, {0.135f, 0.1f}, {0.125f, 0.145f}}, 14, Cl(cell::kScarf), false, Vec2(0.98f, 1.06f), false);
            k.Prism({{-0.07f, 0.06f}, {0.07f, 0.06f}, {0.f, -0.04f}}, 0.01f, Cl(cell::kScarf));
            break;
    }
    HatPiece(k, o);
}

void Torso(MeshKit& k, const Outfit& o) {
    // Squash for the round profiles: full width in x, 0.64 of it in depth.
    const Vec2 oval(1.f, 0.64f);
    k.Lathe({{0.16f, -0.03f}, {0.17f, 0.1f}, {0.195f, 0.26f}, {0.215f, 0.36f}, {0.175f, 0.43f}, {0.06f, 0.47f}}, 14,
            Cl(cell::kShirt), false, oval);
    k.Limb(Vec3(0.f, 0.4f, 0.f), Vec3(0.f, 0.5f, 0.f), 0.052f, 0.05f, 10, Cl(cell::kSkin));
    // Reference depth of the chest, 0.2 * 0.64 = 0.128. The lapels, buttons, star and bandolier
    // are set at small offsets from it, so a change to the shirt's girth or squash has to be
    // carried over here.
    const float front = 0.2f * oval.y;
    switch (o.over) {
        case Over::None: break;
        case Over::Vest:
        case Over::Jacket:
        case Over::LongCoat: {
            // Extra radius that keeps the cloth off the shirt. At height 0.26 the garment measures
            // 0.214 against the shirt's 0.195, and its depth factor of 0.66 against 0.64 adds a
            // little more at the front; surfaces at equal radius would flicker through each other.
            const float g = 0.014f;
            k.Lathe({{0.168f + g, -0.02f},
                     {0.178f + g, 0.1f},
                     {0.2f + g, 0.26f},
                     {0.222f + g, 0.36f},
                     {0.18f + g, 0.42f},
                     {0.1f, 0.45f}},
                    14, Cl(cell::kOver), false, Vec2(1.f, 0.66f), false);
            // Open at the front: the shirt shows in a V, the lapels in the second colour.
            k.Place(Vec3(0.f, 0.3f, front + 0.016f), Vec3(0.f));
            // The opening is not cut out of the garment: a shirt-coloured wedge from height 0.43
            // down to 0.18 is laid on its front.
            k.Prism({{-0.055f, 0.13f}, {0.055f, 0.13f}, {0.f, -0.12f}}, 0.012f, Cl(cell::kShirt));
            for (float s : {-1.f, 1.f}) {
                k.Place(Vec3(0.045f * s, 0.3f, front + 0.02f), Vec3(0.f, 0.f, 18.f * s));
                k.Box(Vec3(0.f), Vec3(0.03f, 0.2f, 0.012f), Cl(cell::kOver2));
            }
            // The second lapel's placement is still in force here, and the buttons are given in
            // bone coordinates, so it has to be cleared first.
            k.Place(eng::Mat4(1.f));
            // Buttons down the vest.
            for (int b = 0; b < 3; ++b)
                k.Ellipsoid(Vec3(0.03f, 0.08f + 0.05f * static_cast<float>(b), front + 0.02f), Vec3(0.009f), 6, 3,
                            Cl(cell::kMetal));
            break;
        }
        case Over::Poncho:
            k.Lathe({{0.36f, 0.12f}, {0.34f, 0.2f}, {0.27f, 0.36f}, {0.1f, 0.455f}, {0.06f, 0.47f}}, 16, Cl(cell::kOver), true,
                    Vec2(1.f, 0.72f), false);
            k.Lathe({{0.355f, 0.105f}, {0.362f, 0.125f}}, 16, Cl(cell::kOver2), true, Vec2(1.f, 0.72f), false);
            break;
    }
    // With the mask, Face already draws the neckerchief over the nose, so it is left off the neck.
    if (o.scarf && o.whiskers != Whiskers::Mask) {
        k.Lathe({{0.075f, 0.42f}, {0.08f, 0.47f}, {0.064f, 0.49f}}, 12, Cl(cell::kScarf), false, Vec2(1.f, 0.9f), false);
        k.Place(Vec3(0.f, 0.43f, 0.07f), Vec3(-20.f, 0.f, 0.f));
        k.Prism({{-0.065f, 0.03f}, {0.065f, 0.03f}, {0.f, -0.09f}}, 0.012f, Cl(cell::kScarf));
        k.Place(eng::Mat4(1.f));
    }
    if (o.star) {
        std::vector<Vec2> star;
        // Ten corners, 36 degrees apart, alternate between the tips at 0.05 and the notches at
        // 0.021, which gives five points. Taking sine for x and cosine for y puts corner 0 at (0,
        // 0.05), so one tip points straight up.
        for (int i = 0; i < 10; ++i) {
            const float a = 3.14159265f * 2.f * static_cast<float>(i) / 10.f;
            const float r = i % 2 == 0 ? 0.05f : 0.021f;
            star.push_back(Vec2(r * std::sin(a), r * std::cos(a)));
        }
        k.Place(Vec3(-0.085f, 0.3f, front + 0.03f), Vec3(-8.f, 0.f, 0.f));
        k.Prism(star, 0.012f, Cl(cell::kMetal));
        k.Place(eng::Mat4(1.f));
    }
    if (o.bandolier) {
        // One strap for the chest and one for the back; `z` flips the depth, the roll and the side
        // the cartridges stand out on.
        for (float z : {1.f, -1.f}) {
            k.Place(Vec3(0.f, 0.2f, (front + 0.035f) * z), Vec3(0.f, 0.f, 38.f * z));
            k.Box(Vec3(0.f), Vec3(0.055f, 0.52f, 0.02f), Cl(cell::kLeather));
            // Nine cartridges 0.05 apart cover -0.2 to 0.2 along the strap, inside its half length
            // of 0.26. They are given in the strap's own space and so follow its slant.
            for (int b = -4; b <= 4; ++b)
                k.Box(Vec3(0.f, 0.05f * static_cast<float>(b), 0.012f * z), Vec3(0.02f, 0.03f, 0.012f), Cl(cell::kMetal));
        }
        k.Place(eng::Mat4(1.f));
    }
}

void Hips(MeshKit& k, const Outfit& o) {
    k.Ellipsoid(Vec3(0.f, -0.03f, 0.f), Vec3(0.17f, 0.13f, 0.118f), 14, 6, Cl(cell::kPants));
    // The gun belt, its buckle, the holster on the right hip.
    k.Lathe({{0.172f, 0.02f}, {0.175f, 0.075f}}, 14, Cl(cell::kLeather), true, Vec2(1.f, 0.72f), false);
    // The belt's front lies at 0.175 * 0.72 = 0.126, so a buckle centred at 0.128 sits in its
    // surface and shows on the outside.
    k.Box(Vec3(0.f, 0.048f, 0.128f), Vec3(0.07f, 0.05f, 0.015f), Cl(cell::kMetal));
    k.Place(Vec3(0.19f, -0.09f, 0.02f), Vec3(0.f, 0.f, 8.f));
    k.Box(Vec3(0.f), Vec3(0.05f, 0.17f, 0.08f), Cl(cell::kLeather));
    k.Box(Vec3(0.f, -0.01f, 0.f), Vec3(0.054f, 0.02f, 0.084f), Cl(cell::kSole));
    k.Place(eng::Mat4(1.f));
    // The skirt is part of the hips mesh and therefore follows the hips bone, not the thighs. Its
    // radius grows from 0.19 to 0.25 at the hem.
    if (o.over == Over::LongCoat) {
        // The coat's skirt, split at the back and front so the legs move inside it.
        k.Lathe({{0.19f, 0.06f}, {0.21f, -0.15f}, {0.25f, -0.52f}}, 14, Cl(cell::kOver), true, Vec2(1.f, 0.72f), false);
    }
}

// Adds one segment of an arm, hanging down -Y from its joint; left and right share the shape.
// `player` selects the close-up version, whose segments start above the joint and reach lower than
// the enemy's: the upper arm runs from 0.09 to -0.42 instead of 0 to -0.28.
void Arm(MeshKit& k, const Outfit& o, bool upper, bool player) {
    const UvMap sleeve = Cl(SleeveCell(o));
    if (player) {
        // Slimmer than the enemy's, being this close to the eye.
        if (upper)
            k.Limb(Vec3(0.f, 0.09f, 0.f), Vec3(0.f, -0.42f, 0.f), 0.05f, 0.046f, 10, sleeve);
        else {
            // Unlike the enemy's, this forearm is skin or glove along its whole length, and the
            // sleeve is only a short ring just below the elbow.
            k.Limb(Vec3(0.f, 0.14f, 0.f), Vec3(0.f, -0.4f, 0.f), 0.037f, 0.03f, 10, Cl(o.gloves ? cell::kLeather : cell::kSkin));
            k.Lathe({{0.05f, -0.06f}, {0.054f, -0.02f}, {0.05f, 0.f}}, 10, sleeve, false);
        }
        return;
    }
    if (upper) {
        k.Limb(Vec3(0.f), Vec3(0.f, -0.28f, 0.f), 0.066f, 0.054f, 10, sleeve);
    } else {
        k.Limb(Vec3(0.f), Vec3(0.f, -0.24f, 0.f), 0.054f, 0.042f, 10, sleeve);
        k.Lathe({{0.05f, -0.24f}, {0.056f, -0.2f}, {0.052f, -0.18f}}, 10, sleeve, true);  // the cuff
    }
}

void Hand(MeshKit& k, const Outfit& o, bool player) {
    const UvMap skin = Cl(o.gloves ? cell::kLeather : cell::kSkin);
    if (player) {
        // Seen close and from the gun's left (no forearm drawn): the fist closes round the
        // grip under the frame and the thumb lies along the frame's back, below the hammer, so
        // the whole cylinder shows. The gun sits at (0, -0.04, 0.04) of the hand.
        k.Ellipsoid(Vec3(0.f, -0.096f, 0.002f), Vec3(0.033f, 0.04f, 0.039f), 10, 6, skin);
        k.Ellipsoid(Vec3(-0.024f, -0.068f, -0.006f), Vec3(0.013f, 0.013f, 0.027f), 6, 4, skin);
        k.Box(Vec3(0.f, -0.106f, 0.034f), Vec3(0.05f, 0.046f, 0.024f), skin);
        return;
    }
    // Common scale for the positions and sizes of the fist below; at 1 the numbers apply as
    // written, and another value resizes the fist about the hand bone.
    const float s = 1.f;
    // A fist around the grip, its thumb over it.
    k.Ellipsoid(Vec3(0.f, -0.035f * s, 0.02f * s), Vec3(0.038f, 0.052f, 0.048f) * s, 10, 6, skin);
    k.Ellipsoid(Vec3(-0.03f * s, -0.015f * s, 0.045f * s), Vec3(0.016f, 0.03f, 0.016f) * s, 6, 4, skin);
    k.Box(Vec3(0.f, -0.06f * s, 0.055f * s), Vec3(0.06f, 0.04f, 0.03f) * s, skin);
}

void Leg(MeshKit& k, const Outfit& o, bool upper) {
    if (upper) {
        k.Limb(Vec3(0.f), Vec3(0.f, -0.44f, 0.f), 0.088f, 0.068f, 12, Cl(cell::kPants));
        return;
    }
    // The trouser leg ends inside the boot: at height -0.3 its radius is 0.055 and the shaft's is
    // 0.064, so the open end is hidden.
    k.Limb(Vec3(0.f), Vec3(0.f, -0.3f, 0.f), 0.068f, 0.055f, 12, Cl(cell::kPants));
    // The boot: its shaft with a flared top, the foot forward, a heel and a sole.
    k.Lathe({{0.062f, -0.44f}, {0.064f, -0.3f}, {0.075f, -0.2f}, {0.07f, -0.19f}}, 12, Cl(cell::kLeather), true);
    k.Ellipsoid(Vec3(0.f, -0.41f, 0.06f), Vec3(0.056f, 0.045f, 0.115f), 10, 5, Cl(cell::kLeather), true);
    // The sole and the heel are separate boxes whose undersides end at nearly the same height,
    // -0.456 and -0.455; keep them level when changing either.
    k.Box(Vec3(0.f, -0.445f, 0.07f), Vec3(0.1f, 0.022f, 0.21f), Cl(cell::kSole));
    k.Box(Vec3(0.f, -0.435f, -0.03f), Vec3(0.08f, 0.04f, 0.07f), Cl(cell::kSole));
    // A spur.
    k.Ellipsoid(Vec3(0.f, -0.41f, -0.075f), Vec3(0.008f, 0.022f, 0.022f), 6, 4, Cl(cell::kMetal), true);
}

// Chooses the builder by the text of the bone's name and starts a fresh kit for it, so no
// placement carries over from one bone to the next. `player` matters only to the arms and hands. A
// name that matches none of the tests yields a mesh made from an empty kit.
std::shared_ptr<const eng::Mesh> Piece(const Outfit& o, const std::string& bone, bool player) {
    MeshKit k;
    if (bone == kHead)
        Face(k, o);
    else if (bone == kSpine)
        Torso(k, o);
    else if (bone == kHips)
        Hips(k, o);
    else if (bone == kShoulderL || bone == kShoulderR)
        Arm(k, o, true, player);
    else if (bone == kElbowL || bone == kElbowR)
        Arm(k, o, false, player);
    else if (bone == kHandL || bone == kHandR)
        Hand(k, o, player);
    else if (bone == kUpperLegL || bone == kUpperLegR)
        Leg(k, o, true);
    else if (bone == kLowerLegL || bone == kLowerLegR)
        Leg(k, o, false);
    return k.Make();
}

}  // namespace

// The order is a contract: piece i of a whole-body set belongs to bone i of this list. A bone
// added here also needs a branch in Piece and a larger count in LookOf's placeholder.
const std::array<const char*, 13>& BodyPieceBones() {
    static const std::array<const char*, 13> bones = {kHips,  kSpine, kHead,      kShoulderL, kShoulderR, kElbowL,   kElbowR,
                                                      kHandL, kHandR, kUpperLegL, kUpperLegR, kLowerLegL, kLowerLegR};
    return bones;
}

// The same contract for the gun arm: its sets hold shoulder, elbow and hand in this order.
const std::array<const char*, 3>& GunArmPieceBones() {
    static const std::array<const char*, 3> bones = {kShoulderR, kElbowR, kHandR};
    return bones;
}

// `gunArmOnly` picks both the bone list and the close-up shapes. A whole body gets the ordinary
// arms and hands even when it wears one of the player's outfits.
std::vector<std::shared_ptr<const eng::Mesh>> BuildBodyPieces(const Outfit& o, bool gunArmOnly) {
    std::vector<std::shared_ptr<const eng::Mesh>> pieces;
    if (gunArmOnly) {
        for (const char* b : GunArmPieceBones()) pieces.push_back(Piece(o, b, true));
    } else {
        for (const char* b : BodyPieceBones()) pieces.push_back(Piece(o, b, false));
    }
    return pieces;
}

// Returns the look from a table that is filled on demand. The entries have static storage, so the
// reference stays valid and later calls for the same look return the same object.
const FighterLook& LookOf(bool playerOutfit, int index, bool gunArmOnly) {
    // [enemy / player][index][whole body / gun arm]
    static std::array<std::array<std::array<FighterLook, 2>, 8>, 2> looks;
    // Placeholders for when no window is open: an empty material and 13 or 3 null meshes. The
    // counts match the bone lists, so a caller can still pair pieces with bones but must expect
    // null pointers.
    static const FighterLook unseen[2] = {{eng::Material{}, std::vector<std::shared_ptr<const eng::Mesh>>(13)},
                                          {eng::Material{}, std::vector<std::shared_ptr<const eng::Mesh>>(3)}};
    // An index outside 0 to 7 falls back to outfit 0, so both -1 and 8 give the first outfit and
    // the table is never read out of bounds.
    const int i = index < 0 || index > 7 ? 0 : index;
    // This comes before the table is touched, so a call without a window leaves no mark and a
    // later one with a window still builds the real look.
    if (!eng::Window::IsOpen()) return unseen[gunArmOnly ? 1 : 0];
    FighterLook& look = looks[playerOutfit ? 1 : 0][static_cast<std::size_t>(i)][gunArmOnly ? 1 : 0];
    // A filled piece list is the sign that an entry is ready, and it is assigned last; an entry
    // whose building was cut short by an exception is tried again on the next call.
    if (look.pieces.empty()) {
        const Outfit& o = (playerOutfit ? PlayerOutfits() : EnemyOutfits())[static_cast<std::size_t>(i)];
        // The picture is shared by the outfit's whole body and gun arm.
        const FighterLook& other = looks[playerOutfit ? 1 : 0][static_cast<std::size_t>(i)][gunArmOnly ? 0 : 1];
        // Whichever of the two looks is asked for first makes the texture; the second finds it in
        // its sibling and shares it, so the order of the requests does not matter.
        look.material.albedo = other.material.albedo
                                   ? other.material.albedo
                                   : eng::Texture::Make(256, 256, OutfitPixels(o, 77u + static_cast<uint32_t>(i)));
        look.material.roughness = 0.35f;
        look.material.metalness = 1.f;
        look.pieces = BuildBodyPieces(o, gunArmOnly);
    }
    return look;
}

}  // namespace content
