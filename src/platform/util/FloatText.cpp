#include "platform/util/FloatText.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace eng {
namespace {

// The decimal digits (no point, no leading zero) and the decimal exponent of the first digit.
struct Decimal {
    char digits[12] = {};
    int count = 0;
    int exponent = 0;
};

// `text` is printf's "%.Ne": d.ddde±XX.
Decimal FromScientific(const char* text) {
    Decimal d;
    for (const char* p = text; *p != '\0' && *p != 'e'; ++p) {
        if (*p >= '0' && *p <= '9') d.digits[d.count++] = *p;
    }
    const char* e = std::strchr(text, 'e');
    d.exponent = e != nullptr ? std::atoi(e + 1) : 0;
    // Trailing zeros carry nothing.
    while (d.count > 1 && d.digits[d.count - 1] == '0') --d.count;
    return d;
}

// The shortest digits that read back as `v` (positive, finite, not zero); of several of that
// length, the one nearest to `v`.
Decimal Shortest(float v) {
    const double exact = v;
    char buf[40];
    for (int precision = 1; precision <= 9; ++precision) {
        // printf rounds correctly (ties to even): the nearest decimal of this length.
        std::snprintf(buf, sizeof buf, "%.*e", precision - 1, exact);
        if (std::strtof(buf, nullptr) == v) return FromScientific(buf);
        // It may still miss the float's rounding interval where the interval is lopsided (at a
        // power of two) while a neighbour, farther but on the wide side, hits it.
        const double unit = std::pow(10.0, std::atoi(std::strchr(buf, 'e') + 1) - (precision - 1));
        const double nearest = std::strtod(buf, nullptr);
        for (int side = -1; side <= 1; side += 2) {
            const double candidate = nearest + side * unit;
            if (candidate <= 0.0) continue;
            char other[40];
            std::snprintf(other, sizeof other, "%.*e", precision - 1, candidate);
            if (std::strtof(other, nullptr) == v) return FromScientific(other);
        }
    }
    std::snprintf(buf, sizeof buf, "%.8e", exact);
    return FromScientific(buf);
}

}  // namespace

std::string ShortestFloatText(float v) {
    if (std::isnan(v)) return std::signbit(v) ? "-nan" : "nan";
    if (std::isinf(v)) return v < 0.f ? "-inf" : "inf";
    std::string sign = std::signbit(v) ? "-" : "";
    if (v == 0.f) return sign + "0";

    const Decimal d = Shortest(std::fabs(v));
    const std::string digits(d.digits, static_cast<std::size_t>(d.count));

    std::string scientific = digits.substr(0, 1);
    if (d.count > 1) scientific += "." + digits.substr(1);
    char exp[16];
    std::snprintf(exp, sizeof exp, "e%c%02d", d.exponent < 0 ? '-' : '+', std::abs(d.exponent));
    scientific += exp;

    std::string fixed;
    if (d.exponent < 0) {
        fixed = "0." + std::string(static_cast<std::size_t>(-d.exponent - 1), '0') + digits;
    } else if (d.exponent + 1 > d.count) {
        // A whole number past the float's shortest digits prints its exact value (as
        // std::to_chars does), which has as many digits as the zero-padded shortest one.
        char whole[48];
        std::snprintf(whole, sizeof whole, "%.0f", static_cast<double>(std::fabs(v)));
        fixed = whole;
    } else if (d.exponent + 1 == d.count) {
        fixed = digits;
    } else {
        fixed = digits.substr(0, static_cast<std::size_t>(d.exponent + 1)) + "." +
                digits.substr(static_cast<std::size_t>(d.exponent + 1));
    }
    return sign + (fixed.size() <= scientific.size() ? fixed : scientific);
}

std::optional<float> ParseFixedFloat(std::string_view text) {
    std::string_view body = text;
    if (!body.empty() && body.front() == '-') body.remove_prefix(1);
    int numerals = 0;
    int points = 0;
    for (char c : body) {
        if (c >= '0' && c <= '9')
            ++numerals;
        else if (c == '.')
            ++points;
        else
            return std::nullopt;
    }
    if (numerals == 0 || points > 1) return std::nullopt;
    // strtof reads the C locale's decimal point, which the game never changes.
    const std::string copy(text);
    char* end = nullptr;
    const float v = std::strtof(copy.c_str(), &end);
    if (end != copy.c_str() + copy.size()) return std::nullopt;
    // Out of range: too large, or too small to be anything but zero. (Subnormals are in range;
    // some C libraries flag them all the same.)
    if (std::isinf(v)) return std::nullopt;
    if (v == 0.f && body.find_first_of("123456789") != std::string_view::npos) return std::nullopt;
    return v;
}

}  // namespace eng
