// The art the game paints and builds at start-up: the same seed gives the same bytes, the
// pictures repeat without a seam and are not flat, each outfit's parts map into their own cells
// of its picture, and the player's outfits are neither the enemies' nor alike.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <string>

#include "content/FighterParts.h"
#include "content/Outfits.h"
#include "content/Textures.h"
#include "platform/render/Mesh.h"

namespace {

using content::Surface;

int Channel(const std::vector<uint8_t>& px, int size, int x, int y, int c) {
    return px[(static_cast<std::size_t>(y) * size + x) * 4 + c];
}

TEST(GeneratedArt, EverySurfaceIsTheSameForItsSeedVariedAndWithoutASeam) {
    constexpr int kSize = 64;
    for (int i = 0; i < static_cast<int>(Surface::Count); ++i) {
        const auto s = static_cast<Surface>(i);
        const std::vector<uint8_t> a = content::SurfacePixels(s, 7u, kSize);
        ASSERT_EQ(a.size(), static_cast<std::size_t>(kSize * kSize * 4)) << i;
        EXPECT_EQ(a, content::SurfacePixels(s, 7u, kSize)) << "surface " << i << " differs for the same seed";
        EXPECT_NE(a, content::SurfacePixels(s, 8u, kSize)) << "surface " << i << " ignores its seed";
        // Not one flat colour: the brightest and darkest red differ by a good margin.
        int lo = 255, hi = 0;
        for (int p = 0; p < kSize * kSize; ++p) lo = std::min<int>(lo, a[p * 4]), hi = std::max<int>(hi, a[p * 4]);
        EXPECT_GT(hi - lo, 25) << "surface " << i << " is flat";
        // Repeating: the step across the wrap (the last column to the first, the last row to the
        // first) is no larger than the largest step between neighbours inside the picture (a
        // plank's gap or a stave's edge is one of those), summed down the column or along the row.
        auto columnStep = [&](int x0, int x1) {
            long sum = 0;
            for (int y = 0; y < kSize; ++y)
                for (int c = 0; c < 3; ++c) sum += std::abs(Channel(a, kSize, x0, y, c) - Channel(a, kSize, x1, y, c));
            return sum;
        };
        auto rowStep = [&](int y0, int y1) {
            long sum = 0;
            for (int x = 0; x < kSize; ++x)
                for (int c = 0; c < 3; ++c) sum += std::abs(Channel(a, kSize, x, y0, c) - Channel(a, kSize, x, y1, c));
            return sum;
        };
        long columns = 0, rows = 0;
        for (int k = 0; k + 1 < kSize; ++k)
            columns = std::max(columns, columnStep(k, k + 1)), rows = std::max(rows, rowStep(k, k + 1));
        EXPECT_LE(columnStep(kSize - 1, 0), columns * 11 / 10 + 40) << "surface " << i << " shows a seam left and right";
        EXPECT_LE(rowStep(kSize - 1, 0), rows * 11 / 10 + 40) << "surface " << i << " shows a seam top and bottom";
    }
}

bool SameMesh(const eng::Mesh& a, const eng::Mesh& b) {
    auto same = [](const auto& x, const auto& y) {
        return x.size() == y.size() && (x.empty() || std::memcmp(x.data(), y.data(), x.size() * sizeof(x[0])) == 0);
    };
    return same(a.positions, b.positions) && same(a.normals, b.normals) && same(a.uvs, b.uvs) && same(a.indices, b.indices);
}

TEST(GeneratedArt, OutfitsAreTheSameEveryTimeAndEachPartKeepsToItsCell) {
    for (bool player : {false, true}) {
        const auto& outfits = player ? content::PlayerOutfits() : content::EnemyOutfits();
        for (const content::Outfit& o : outfits) {
            EXPECT_EQ(content::OutfitPixels(o, 3u), content::OutfitPixels(o, 3u)) << o.name;
            for (bool arm : {false, true}) {
                const auto a = content::BuildBodyPieces(o, arm), b = content::BuildBodyPieces(o, arm);
                ASSERT_EQ(a.size(), arm ? 3u : 13u);
                for (std::size_t p = 0; p < a.size(); ++p) {
                    ASSERT_FALSE(a[p]->indices.empty()) << o.name << " piece " << p;
                    EXPECT_TRUE(SameMesh(*a[p], *b[p])) << o.name << " piece " << p;
                    ASSERT_EQ(a[p]->uvs.size(), a[p]->positions.size());
                    // A triangle's three corners read one cell of the 4 x 4 picture: a part never
                    // smears across its neighbours' colours.
                    const auto& uv = a[p]->uvs;
                    const auto& idx = a[p]->indices;
                    for (std::size_t t = 0; t + 2 < idx.size(); t += 3) {
                        auto cellOf = [&](uint32_t v) {
                            return static_cast<int>(uv[v].x * 4.f) + 4 * static_cast<int>(uv[v].y * 4.f);
                        };
                        ASSERT_EQ(cellOf(idx[t]), cellOf(idx[t + 1])) << o.name << " piece " << p << " triangle " << t / 3;
                        ASSERT_EQ(cellOf(idx[t]), cellOf(idx[t + 2])) << o.name << " piece " << p << " triangle " << t / 3;
                        ASSERT_TRUE(uv[idx[t]].x > 0.f && uv[idx[t]].x < 1.f && uv[idx[t]].y > 0.f && uv[idx[t]].y < 1.f);
                    }
                    for (const eng::Vec3& n : a[p]->normals) ASSERT_NEAR(glm::length(n), 1.f, 1e-3f) << o.name;
                }
            }
        }
    }
}

// What the skin offer shows is never an enemy's outfit, and the player's eight each stand out:
// their silhouettes (head with hat, torso, hips) differ pairwise by more than 2 cm somewhere.
TEST(GeneratedArt, ThePlayersOutfitsAreNoEnemysAndTellApartByTheirSilhouette) {
    std::set<std::string> enemy;
    for (const content::Outfit& o : content::EnemyOutfits()) enemy.insert(o.name);
    EXPECT_EQ(enemy.size(), 8u);
    struct Shape {
        eng::Vec3 lo[3], hi[3];
    };
    std::vector<Shape> shapes;
    for (const content::Outfit& o : content::PlayerOutfits()) {
        EXPECT_EQ(enemy.count(o.name), 0u) << o.name << " is an enemy's outfit";
        bool sameAsEnemy = false;
        for (const content::Outfit& e : content::EnemyOutfits())
            sameAsEnemy |=
                e.hatShape == o.hatShape && e.over == o.over && e.shirtPattern == o.shirtPattern && e.whiskers == o.whiskers;
        EXPECT_FALSE(sameAsEnemy) << o.name << " is cut like an enemy's outfit";
        const auto pieces = content::BuildBodyPieces(o, false);
        Shape s;
        for (int k = 0; k < 3; ++k) s.lo[k] = pieces[k]->boundsMin(), s.hi[k] = pieces[k]->boundsMax();  // hips, spine, head
        shapes.push_back(s);
    }
    for (std::size_t i = 0; i < shapes.size(); ++i)
        for (std::size_t j = i + 1; j < shapes.size(); ++j) {
            float most = 0.f;
            for (int k = 0; k < 3; ++k)
                for (int a = 0; a < 3; ++a)
                    most = std::max({most, std::abs(shapes[i].lo[k][a] - shapes[j].lo[k][a]),
                                     std::abs(shapes[i].hi[k][a] - shapes[j].hi[k][a])});
            EXPECT_GT(most, 0.02f) << content::PlayerOutfits()[i].name << " and " << content::PlayerOutfits()[j].name;
        }
}

}  // namespace
