#pragma once
// A picture for an image: the renderer finds the texture by name. An empty name is no picture
// (an image without one draws a plain rectangle of its colour).
#include <string>
#include <utility>

namespace eng {

struct Sprite {
    Sprite() = default;
    explicit Sprite(std::string n) : name(std::move(n)) {}

    std::string name;

    bool empty() const { return name.empty(); }
    friend bool operator==(const Sprite&, const Sprite&) = default;
};

}  // namespace eng
