// Which zone a hit on a ragdoll collider counts against, by the collider's bone name.
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "duel/GameState.h"

namespace {

using game::Target;

// The name is a plain pointer, so a row must point at something that outlives the test run, as the
// string literals below do.
struct NameCase {
    const char* name;
    Target target;
};

class SetTargetTable : public ::testing::TestWithParam<NameCase> {};

// SetTarget is called on the class itself, so no scene or GameState object is needed. The bone
// name is streamed into the failure text to tell the rows apart.
TEST_P(SetTargetTable, MapsTheBoneName) {
    EXPECT_EQ(game::GameState::SetTarget(GetParam().name), GetParam().target) << GetParam().name;
}

// The right elbow counts as Weapon while the left one is an ordinary limb, so the two sides must
// not be merged. Names that match nothing fall back to Limbs.
INSTANTIATE_TEST_SUITE_P(Bones, SetTargetTable,
                         ::testing::Values(NameCase{"Head", Target::Head}, NameCase{"Spine_02", Target::Body},
                                           NameCase{"Hips", Target::Body}, NameCase{"Elbow_R", Target::Weapon},
                                           NameCase{"Elbow_L", Target::Limbs}, NameCase{"Shoulder_L", Target::Limbs},
                                           NameCase{"Shoulder_R", Target::Limbs}, NameCase{"UpperLeg_L", Target::Limbs},
                                           NameCase{"UpperLeg_R", Target::Limbs}, NameCase{"LowerLeg_L", Target::Limbs},
                                           NameCase{"LowerLeg_R", Target::Limbs},
                                           // Unlisted names, and near misses: exact, case-sensitive comparison.
                                           NameCase{"Neck", Target::Limbs}, NameCase{"", Target::Limbs},
                                           NameCase{"head", Target::Limbs}, NameCase{"HEAD", Target::Limbs},
                                           NameCase{"Head ", Target::Limbs}, NameCase{"Spine_01", Target::Limbs},
                                           NameCase{"elbow_r", Target::Limbs}, NameCase{"Elbow_R2", Target::Limbs}),
                         [](const ::testing::TestParamInfo<NameCase>& p) {
                             // GoogleTest wants unique test names made of letters, digits and
                             // underscores. The index keeps rows unique even when their cleaned
                             // names would be equal: "Head " at index 15 becomes 15_Head_.
                             std::string n = std::to_string(p.index) + "_";
                             // The cast matters because isalnum is undefined for negative char
                             // values.
                             for (const char* c = p.param.name; *c != '\0'; ++c)
                                 n += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             return n;
                         });

}  // namespace
