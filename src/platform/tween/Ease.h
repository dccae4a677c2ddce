#pragma once

namespace eng {

enum class Ease { Linear, InQuad, OutQuad, InOutQuad, InCubic, OutCubic, InOutCubic, InSine, OutSine, InOutSine, OutBack };

// Eased progress for t in [0, 1].
float Evaluate(Ease ease, float t);

}  // namespace eng
