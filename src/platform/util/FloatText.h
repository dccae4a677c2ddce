#pragma once
// Floats as text and back without <charconv>'s floating-point overloads, which not every
// standard library has (emscripten's libc++ lacks them). The output is the plain
// std::to_chars(float) one: the shortest digits that read back as the same float, in fixed or
// scientific notation, whichever is shorter (fixed on a tie).
#include <optional>
#include <string>
#include <string_view>

namespace eng {

std::string ShortestFloatText(float v);

// A decimal in fixed notation (digits, at most one '.', an optional leading '-'), read to the
// nearest float. Empty when the text has any other shape or the value is out of float's range.
std::optional<float> ParseFixedFloat(std::string_view text);

}  // namespace eng
