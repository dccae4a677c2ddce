#pragma once
// The fighters' outfits. Eight are worn by the enemies (the level's skin id picks one) and eight
// by the player (his account's skin picks one, and the skin offer shows one of these), so an
// offered skin is never one the player has just shot. Each has its own silhouette (hat, poncho,
// vest, long coat, jacket, bandana, star), colours and cloth pattern; its surfaces are painted
// into one picture of 4 x 4 cells (OutfitPixels), so a fighter's piece on a bone is one mesh
// with one material.
#include <array>
#include <cstdint>
#include <vector>

#include "platform/math/Math.h"

namespace content {

enum class Hat { Cowboy, Sombrero, TopHat, Bowler, FlatBrim, Stetson, Cap, Headscarf };
enum class Over { None, Vest, Poncho, LongCoat, Jacket };
enum class Pattern { Plain, Stripes, Checks };
enum class Whiskers { None, Moustache, BigMoustache, Beard, Mask };

struct Outfit {
    const char* name;
    eng::Color shirt, shirt2;  // the cloth's two colours (the second one for stripes and checks)
    Pattern shirtPattern;
    eng::Color pants, skin, hair, hat, hatBand, leather, metal;
    Over over;
    eng::Color overColour, over2;
    Pattern overPattern;
    Hat hatShape;
    Whiskers whiskers;
    bool scarf;  // a neckerchief (a mask is one pulled up)
    eng::Color scarfColour;
    bool star;       // a badge on the chest
    bool bandolier;  // a cartridge belt across the chest
    bool gloves;
};

// The cells of an outfit's picture.
namespace cell {
inline constexpr int kShirt = 0, kPants = 1, kSkin = 2, kHat = 3, kLeather = 4, kMetal = 5, kOver = 6, kScarf = 7, kEyeWhite = 8,
                     kEyeDark = 9, kHair = 10, kLips = 11, kHatBand = 12, kSole = 13, kCheek = 14, kOver2 = 15;
}

const std::array<Outfit, 8>& EnemyOutfits();
const std::array<Outfit, 8>& PlayerOutfits();

// An outfit's picture, 256 x 256 RGBA8: the same bytes for the same seed.
std::vector<uint8_t> OutfitPixels(const Outfit& o, uint32_t seed);

}  // namespace content
