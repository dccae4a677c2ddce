#pragma once
// The shop signs of the street: their words painted in a blocky letter of our own onto boards
// of weathered wood, one sign a row of one picture (kSignRows rows), so all the signs are one
// material. No font file: the letters are drawn from 5 x 7 patterns.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/math/Math.h"
#include "platform/render/MeshRenderer.h"

namespace content {

inline constexpr int kSignRows = 8;
// The words, in row order.
const std::vector<std::string>& SignWords();
// The picture (512 x 512 RGBA8), the same bytes for the same seed.
std::vector<uint8_t> SignPixels(uint32_t seed);
// The material of every sign (its picture only while a window is open).
eng::Material SignMaterial();
// Where row `row`'s words lie in the picture: texture coordinates of its left, top, right, bottom,
// and the board's width over its height.
eng::Vec4 SignRect(int row);
float SignAspect(int row);

}  // namespace content
