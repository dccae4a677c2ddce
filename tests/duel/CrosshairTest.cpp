// The crosshair's wandering: start rows, the rising floor, straight travel on scaled time,
// exact landing with a same-frame retarget, and overlapping pauses.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "duel/Crosshair.h"
#include "platform/camera/Camera.h"
#include "platform/engine/Engine.h"
#include "platform/object/GameObject.h"
#include "platform/object/Transform.h"
#include "platform/random/Random.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneManager.h"
#include "platform/screen/Screen.h"
#include "platform/storage/DataDir.h"
#include "platform/time/Time.h"
#include "platform/ui/Image.h"
#include "world/GameMgr.h"

namespace {

using eng::Vec3;

// Row sizes for the scene under test: {2, 1, 3} means three rows with two, one and three aim
// points. Row r of the vector is child r of the "Rows" object.
struct Layout {
    std::vector<int> pointsPerRow;
};

// Global because the scene builder in Load captures nothing and reads the layout while the scene
// loads. RowOf reads it too, so it must keep describing the loaded scene.
Layout gLayout;

// Aim point k of row r: distinct on screen and in depth.
Vec3 PointAt(int r, int k) {
    // For example, r = 3, k = 0 gives (-1.5, 0.3, 11) and r = 1, k = 2 gives (-0.3, -0.7, 9). No
    // two pairs share a position, which lets RowOf turn a target back into its row.
    return Vec3(-1.5f + 0.6f * static_cast<float>(k), -1.2f + 0.5f * static_cast<float>(r), 8.f + static_cast<float>(r));
}

// Gives each case a reset engine and a data folder of its own process. The helpers go through
// GameMgr's instance, so they work only after Load.
struct CrosshairTest : ::testing::Test {
    std::filesystem::path dir;

    void SetUp() override {
        eng::Engine::Reset();
        dir = std::filesystem::temp_directory_path() / ("crosshair-test-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        eng::DataDir::SetPath(dir.string());
    }
    void TearDown() override {
        // The engine is reset while the data path still points at the folder, and only then is the
        // folder removed. The error_code overload keeps a failed removal from throwing out of the
        // teardown.
        eng::Engine::Reset();
        eng::DataDir::SetPath("");
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
        // CrossingTimeScalesWithScreenResolution enlarges the screen, and the next case relies on
        // 540 x 960.
        eng::Screen::SetSize(540, 960);
    }

    void Load(std::vector<int> pointsPerRow) {
        // Must come before LoadScene, because the builder below reads it. A case may call Load
        // again with another layout.
        gLayout.pointsPerRow = std::move(pointsPerRow);
        eng::SceneManager::RegisterScene("CrosshairTest", [](eng::Scene& s) {
            auto& gm = s.CreateGameObject("GameMgr").AddComponent<game::GameMgr>();
            eng::GameObject& cameraGo = s.CreateGameObject("Main Camera");
            cameraGo.SetTag("MainCamera");
            auto& camera = cameraGo.AddComponent<eng::Camera>();
            eng::GameObject& go = s.CreateGameObject("Crosshair");
            // The image starts disabled, so any later enabled state comes from Show.
            go.AddComponent<eng::Image>().SetEnabled(false);
            auto& crosshair = go.AddComponent<game::Crosshair>();
            eng::GameObject& rows = s.CreateGameObject("Rows");
            game::ShootSpots spots;
            for (size_t r = 0; r < gLayout.pointsPerRow.size(); ++r) {
                eng::GameObject& row = s.CreateGameObject("Row" + std::to_string(r), &rows.transform());
                for (int k = 0; k < gLayout.pointsPerRow[r]; ++k) {
                    s.CreateGameObject("P" + std::to_string(k), &row.transform())
                        .transform()
                        .SetPosition(PointAt(static_cast<int>(r), k));
                }
                // The spots hold plain pointers to row transforms that belong to the scene, so
                // they are good only while this scene is loaded.
                spots.ShootRows.push_back(&row.transform());
            }
            crosshair.SetShootSpots(spots);
            gm.MainCamera = &camera;
            gm.Crosshair = &crosshair;
        });
        eng::SceneManager::LoadScene("CrosshairTest");
    }

    game::Crosshair& X() { return *game::GameMgr::Instance()->Crosshair; }
    eng::Camera& Cam() { return *game::GameMgr::Instance()->MainCamera; }
    // The result keeps depth in z, so comparisons with NewPosition cover x, y and depth.
    Vec3 Screen(int r, int k) { return Cam().WorldToScreenPoint(PointAt(r, k)); }
    Vec3 ImagePos() { return X().CrosshairImage->transform().position(); }

    // The row whose aim point is at screen point `p`, or -1.
    int RowOf(const Vec3& p) {
        for (size_t r = 0; r < gLayout.pointsPerRow.size(); ++r) {
            for (int k = 0; k < gLayout.pointsPerRow[r]; ++k) {
                // The tolerance absorbs float rounding in the projection. The -1 for no match is
                // below any floor, so a target that is no aim point fails the row checks.
                if (glm::distance(Screen(static_cast<int>(r), k), p) < 1e-3f) return static_cast<int>(r);
            }
        }
        return -1;
    }
};

TEST_F(CrosshairTest, StaysStillAndHiddenUntilShown) {
    Load({2, 2, 2, 2});
    const Vec3 before = ImagePos();
    // 30 frames are half a second, ample time for a crosshair that moved unasked to show it.
    eng::Engine::RunFrames(30);
    EXPECT_FALSE(X().Started);
    EXPECT_EQ(ImagePos(), before);
    EXPECT_FALSE(X().CrosshairImage->enabled());
}

TEST_F(CrosshairTest, ShowStartsOnRowZeroOrOneAndShrinksOntoIt) {
    Load({3, 3, 3, 3, 3});
    std::set<int> rows;
    // Show is called again on the same scene, so it must restart cleanly from wherever the last
    // call left off. With 120 seeds, both start rows should turn up.
    for (uint64_t seed = 0; seed < 120; ++seed) {
        eng::Random::InitState(seed);
        X().Show();
        const int row = RowOf(X().NewPosition);
        ASSERT_TRUE(row == 0 || row == 1) << "seed " << seed << " started on row " << row;
        EXPECT_EQ(X().Positions, row);
        EXPECT_EQ(ImagePos(), X().NewPosition);
        rows.insert(row);
    }
    EXPECT_EQ(rows, (std::set<int>{0, 1}));
    EXPECT_TRUE(X().Started);
    EXPECT_TRUE(X().CrosshairImage->enabled());
    EXPECT_EQ(X().CrosshairImage->transform().localScale(), Vec3(5.f));
    eng::Engine::RunSeconds(0.5f);
    EXPECT_EQ(X().CrosshairImage->transform().localScale(), Vec3(1.f));
}

// Every new target comes from the floor or later; the floor climbs to 3 at most (or to the
// last row when there are fewer rows), and never comes down.
struct FloorCase {
    // maxFloor is the smaller of 3 and the last row index: two rows give 1, six rows give 3.
    std::vector<int> rows;
    int maxFloor;
};

class CrosshairFloor : public CrosshairTest, public ::testing::WithParamInterface<FloorCase> {};

TEST_P(CrosshairFloor, TargetsComeFromTheFloorOrLater) {
    const FloorCase& c = GetParam();
    Load(c.rows);
    eng::Random::InitState(7);
    X().Show();
    int floor = X().Positions;
    int targets = 0;
    int highestFloor = floor;
    Vec3 target = X().NewPosition;
    for (int frame = 0; frame < 4000; ++frame) {
        eng::Engine::Step();
        // A new target is noticed only by its changed position, so picking the same point twice in
        // a row is not counted.
        if (X().NewPosition == target) continue;
        target = X().NewPosition;
        ++targets;
        const int row = RowOf(target);
        // The row is checked against the floor from before this frame, which holds whether the
        // floor rises before or after the pick. Only then does the floor move up.
        ASSERT_GE(row, floor) << "target " << targets;
        ASSERT_GE(X().Positions, floor) << "the floor came down";
        floor = X().Positions;
        highestFloor = std::max(highestFloor, floor);
        ASSERT_LE(floor, c.maxFloor);
    }
    // Guards against a crosshair that hardly moves, which would pass the checks in the loop
    // without testing them.
    EXPECT_GT(targets, 40);
    EXPECT_EQ(highestFloor, c.maxFloor);
}

INSTANTIATE_TEST_SUITE_P(Rows, CrosshairFloor,
                         ::testing::Values(FloorCase{{2, 2}, 1}, FloorCase{{2, 2, 2}, 2}, FloorCase{{2, 2, 2, 2}, 3},
                                           FloorCase{{2, 1, 3, 2, 2, 2}, 3}),
                         [](const ::testing::TestParamInfo<FloorCase>& p) {
                             // The names must be unique within the suite, so two cases with the
                             // same number of rows would clash.
                             return std::to_string(p.param.rows.size()) + "Rows";
                         });

TEST_F(CrosshairTest, WithTheFloorAtThreeTheFirstRowsAreNeverAimedAgain) {
    Load({2, 2, 2, 2, 2});
    eng::Random::InitState(3);
    X().Show();
    for (int i = 0; i < 3000 && X().Positions != 3; ++i) eng::Engine::Step();
    ASSERT_EQ(X().Positions, 3);
    std::set<int> seen;
    // The target already held when the floor reaches 3 is only a baseline and is not recorded,
    // since it may have been picked under a lower floor.
    Vec3 target = X().NewPosition;
    for (int frame = 0; frame < 3000; ++frame) {
        eng::Engine::Step();
        if (X().NewPosition == target) continue;
        target = X().NewPosition;
        seen.insert(RowOf(target));
    }
    EXPECT_EQ(seen, (std::set<int>{3, 4}));
}

// Moves in a straight line over x, y and depth, by Speed x scaled frame time.
TEST_F(CrosshairTest, TravelsStraightAtSpeedOnScaledTime) {
    for (float scale : {1.f, 0.25f}) {
        Load({1, 1, 1, 1});
        X().Show();
        X().Positions = 3;
        // From the row 0 point towards the row 3 point, far apart on screen and in depth.
        X().CrosshairImage->transform().SetPosition(Screen(0, 0));
        X().NewPosition = Screen(3, 0);
        eng::Time::timeScale = scale;
        const Vec3 from = ImagePos();
        const Vec3 heading = glm::normalize(X().NewPosition - from);
        for (int frame = 1; frame <= 4; ++frame) {
            eng::Engine::Step();
            const Vec3 moved = ImagePos() - from;
            // Steps are 1/60 s, so a frame covers 350 / 60 = 5.83 at normal speed and a quarter of
            // that, 1.46, at scale 0.25.
            const float expected = 350.f * scale / 60.f * static_cast<float>(frame);
            EXPECT_NEAR(glm::length(moved), expected, 1e-3f) << "scale " << scale << " frame " << frame;
            // The heading has length 1, so the length of the cross product is the distance from
            // the straight line.
            EXPECT_NEAR(glm::length(glm::cross(moved, heading)), 0.f, 1e-3f) << "left the straight line";
        }
        eng::Time::timeScale = 1.f;
        eng::Engine::Reset();
    }
}

TEST_F(CrosshairTest, LandsExactlyAndPicksTheNextTargetInTheSameFrame) {
    Load({1, 1, 1, 1});
    X().Show();
    X().Positions = 3;  // the next target can only be the row 3 point
    const Vec3 target = Screen(0, 0);
    X().NewPosition = target;
    // The gap is sqrt(5), about 2.24, less than the 5.83 covered in one frame. An unclamped step
    // would overshoot, so exact equality below proves the landing is clamped.
    X().CrosshairImage->transform().SetPosition(target - Vec3(2.f, 1.f, 0.f));
    eng::Engine::Step();
    EXPECT_EQ(ImagePos(), target);
    EXPECT_EQ(X().NewPosition, Screen(3, 0));
}

TEST_F(CrosshairTest, AShotFreezesItAndTheFirstOfTwoPausesToEndLetsItGo) {
    Load({1, 1, 1, 1});
    X().Show();
    X().Positions = 3;
    X().CrosshairImage->transform().SetPosition(Screen(0, 0));
    X().NewPosition = Screen(3, 0);

    // The speed drops to zero within the call, before any frame has run.
    X().PauseCrosshair();
    EXPECT_EQ(X().Speed, 0.f);
    const Vec3 frozen = ImagePos();
    eng::Engine::RunFrames(3);  // 0.05 s
    EXPECT_EQ(ImagePos(), frozen);
    X().PauseCrosshair();       // a second shot while paused
    eng::Engine::RunFrames(2);  // 0.083 s after the first
    EXPECT_EQ(X().Speed, 0.f);
    EXPECT_EQ(ImagePos(), frozen);
    eng::Engine::RunFrames(2);  // 0.117 s: the first pause is over, the second is not
    EXPECT_EQ(X().Speed, game::Crosshair::kSpeed);
    EXPECT_NE(ImagePos(), frozen);
    // By now the second pause is 10 frames, or 0.167 s, old and has ended as well.
    eng::Engine::RunFrames(6);  // the second pause ends without freezing it again
    EXPECT_EQ(X().Speed, game::Crosshair::kSpeed);
}

TEST_F(CrosshairTest, APauseLastsFourTimesLongerInSlowMotion) {
    Load({1, 1, 1, 1});
    X().Show();
    eng::Time::timeScale = 0.25f;
    X().PauseCrosshair();
    // Pauses run on scaled time: 22 frames are 0.367 x 0.25 = 0.092 s, still paused, and 26 frames
    // are 0.108 s, already over.
    eng::Engine::RunFrames(22);  // 0.367 s of real time
    EXPECT_EQ(X().Speed, 0.f);
    eng::Engine::RunFrames(4);  // 0.433 s
    EXPECT_EQ(X().Speed, game::Crosshair::kSpeed);
}

// Speed is in pixels: on a screen of twice the resolution the same crossing takes twice as long.
TEST_F(CrosshairTest, CrossingTimeScalesWithScreenResolution) {
    std::vector<int> frames;
    for (int scale : {1, 2}) {
        eng::Screen::SetSize(540 * scale, 960 * scale);
        Load({1, 1, 1, 1});
        X().Show();
        X().Positions = 3;
        X().CrosshairImage->transform().SetPosition(Screen(0, 0));
        // Kept in a local because NewPosition moves on in the very frame the crosshair lands, so
        // the loop could not compare against it.
        const Vec3 target = Screen(3, 0);
        X().NewPosition = target;
        int n = 0;
        // The cap turns a crosshair that never lands into a failed expectation instead of an
        // endless loop.
        while (ImagePos() != target && n < 10000) {
            eng::Engine::Step();
            ++n;
        }
        frames.push_back(n);
        eng::Engine::Reset();
    }
    // Frame counts round up: 10.3 steps take 11 frames and 20.6 take 21, not 22. The tolerance
    // allows for that.
    EXPECT_NEAR(static_cast<float>(frames[1]), 2.f * static_cast<float>(frames[0]), 1.5f);
}

}  // namespace
