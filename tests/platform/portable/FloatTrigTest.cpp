// The program's float trigonometry is its own (platform/math/FloatTrig.c), the same in the
// desktop and the web build: the double function rounded once, whatever the C library's float
// version would say.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

TEST(FloatTrigTest, FloatFunctionsAreTheDoubleOnesRoundedOnce) {
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> wide(-20.0, 20.0), unit(-1.0, 1.0);
    for (int i = 0; i < 200000; ++i) {
        const float x = static_cast<float>(wide(rng));
        const float y = static_cast<float>(wide(rng));
        const float u = static_cast<float>(unit(rng));
        ASSERT_EQ(std::sin(x), static_cast<float>(std::sin(static_cast<double>(x)))) << x;
        ASSERT_EQ(std::cos(x), static_cast<float>(std::cos(static_cast<double>(x)))) << x;
        ASSERT_EQ(std::tan(x), static_cast<float>(std::tan(static_cast<double>(x)))) << x;
        ASSERT_EQ(std::atan(x), static_cast<float>(std::atan(static_cast<double>(x)))) << x;
        ASSERT_EQ(std::atan2(y, x), static_cast<float>(std::atan2(static_cast<double>(y), static_cast<double>(x))))
            << y << " " << x;
        ASSERT_EQ(std::asin(u), static_cast<float>(std::asin(static_cast<double>(u)))) << u;
        ASSERT_EQ(std::acos(u), static_cast<float>(std::acos(static_cast<double>(u)))) << u;
    }
}

}  // namespace
