/*
 * Splits a label's tagged string into runs of one style each, and caches the result for whoever
 * draws or reads the label. Parse scans left to right, keeping the current style and a list of
 * tags still open; text between tags goes through Append, and so does a tag that cannot be
 * understood, as written. runs() calls Parse again when the text, the rich-text switch or the base
 * bold differs from what was last parsed. The width comes from one measuring function shared by
 * all labels.
 */
#include "platform/ui/Text.h"

#include <charconv>
#include <optional>

namespace eng {

namespace {

enum class Tag { Bold, Italic, Size, Color };

// Holds the whole style, though closing a tag restores just that tag's own part of it. Tags may
// therefore overlap: in "<b><i></b>x</i>" the x is italic and no longer bold.
struct Open {
    Tag tag;
    TextRun style;  // the style before this tag opened
};

// The whole slice must be consumed, so "1g" is refused instead of being read as 1.
std::optional<int> HexByte(std::string_view s) {
    int v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v, 16);
    if (ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
    return v;
}

// Nullopt makes Parse leave the tag in the text. Names match in lower case only.
std::optional<Color> ParseColor(std::string_view v) {
    // The size check keeps a lone quote, which is both front and back, from being cut as a pair.
    if (!v.empty() && v.front() == '"' && v.back() == '"' && v.size() >= 2) v = v.substr(1, v.size() - 2);
    if (!v.empty() && v[0] == '#') {
        v.remove_prefix(1);
        if (v.size() != 6 && v.size() != 8) return std::nullopt;
        // Six digits leave alpha at 1: "#FF8000" gives 1, 128/255 (about 0.502), 0, 1.
        float c[4] = {1.f, 1.f, 1.f, 1.f};
        for (std::size_t i = 0; i * 2 < v.size(); ++i) {
            auto b = HexByte(v.substr(i * 2, 2));
            if (!b) return std::nullopt;
            c[i] = static_cast<float>(*b) / 255.f;
        }
        return Color(c[0], c[1], c[2], c[3]);
    }
    struct Named {
        std::string_view name;
        Color color;
    };
    static constexpr Named kNames[] = {
        {"white", {1, 1, 1, 1}},       {"black", {0, 0, 0, 1}},         {"red", {1, 0, 0, 1}},
        {"green", {0, 0.5f, 0, 1}},    {"blue", {0, 0, 1, 1}},          {"yellow", {1, 0.92f, 0.016f, 1}},
        {"orange", {1, 0.647f, 0, 1}}, {"grey", {0.5f, 0.5f, 0.5f, 1}},
    };
    for (const auto& n : kNames) {
        if (n.name == v) return n.color;
    }
    return std::nullopt;
}

// Joins text to the last run when the styles match, so "a<b></b>c" yields the single run "ac".
void Append(std::vector<TextRun>& runs, const TextRun& style, std::string_view s) {
    if (s.empty()) return;
    if (!runs.empty()) {
        TextRun& last = runs.back();
        if (last.hasColor == style.hasColor && last.color == style.color && last.bold == style.bold &&
            last.italic == style.italic && last.fontSize == style.fontSize) {
            last.text.append(s);
            return;
        }
    }
    TextRun r = style;
    r.text = std::string(s);
    runs.push_back(std::move(r));
}

}  // namespace

std::vector<TextRun> Text::Parse(std::string_view text, bool richText, bool baseBold) {
    std::vector<TextRun> runs;
    TextRun style;
    style.bold = baseBold;
    if (!richText) {
        Append(runs, style, text);
        return runs;
    }
    std::vector<Open> open;
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t lt = text.find('<', i);
        if (lt == std::string_view::npos) {
            Append(runs, style, text.substr(i));
            break;
        }
        Append(runs, style, text.substr(i, lt - i));
        const std::size_t gt = text.find('>', lt + 1);
        // With no '>' left nothing more can be a tag, so "a < b" stays whole.
        if (gt == std::string_view::npos) {
            Append(runs, style, text.substr(lt));
            break;
        }
        const std::string_view body = text.substr(lt + 1, gt - lt - 1);
        bool understood = false;
        if (!body.empty() && body[0] == '/') {
            const std::string_view name = body.substr(1);
            // Stays empty for an unknown closing name, which skips the search below.
            std::optional<Tag> tag;
            if (name == "b")
                tag = Tag::Bold;
            else if (name == "i")
                tag = Tag::Italic;
            else if (name == "size")
                tag = Tag::Size;
            else if (name == "color")
                tag = Tag::Color;
            // Closes the innermost open tag of that kind.
            for (std::size_t k = open.size(); tag && k-- > 0;) {
                if (open[k].tag != *tag) continue;
                const TextRun before = open[k].style;
                switch (*tag) {
                    case Tag::Bold: style.bold = before.bold; break;
                    case Tag::Italic: style.italic = before.italic; break;
                    case Tag::Size: style.fontSize = before.fontSize; break;
                    case Tag::Color:
                        style.hasColor = before.hasColor;
                        style.color = before.color;
                        break;
                }
                // Removes this entry alone; tags opened after it remain open and can still be
                // closed.
                open.erase(open.begin() + static_cast<std::ptrdiff_t>(k));
                understood = true;
                break;
            }
        } else if (body == "b") {
            open.push_back({Tag::Bold, style});
            style.bold = true;
            understood = true;
        } else if (body == "i") {
            open.push_back({Tag::Italic, style});
            style.italic = true;
            understood = true;
        } else if (body.starts_with("size=")) {
            int n = 0;
            const std::string_view v = body.substr(5);
            auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
            // Zero is refused because in a run it stands for the label's size; "12px" fails as not
            // wholly a number.
            if (ec == std::errc() && p == v.data() + v.size() && n > 0) {
                open.push_back({Tag::Size, style});
                style.fontSize = n;
                understood = true;
            }
        } else if (body.starts_with("color=")) {
            if (auto c = ParseColor(body.substr(6))) {
                open.push_back({Tag::Color, style});
                style.hasColor = true;
                style.color = *c;
                understood = true;
            }
        }
        if (!understood) Append(runs, style, text.substr(lt, gt - lt + 1));
        i = gt + 1;
    }
    return runs;
}

// The returned reference is to the cache, whose contents are replaced by the next call after a
// change. The label's colour and font size are not compared, since runs do not store them.
const std::vector<TextRun>& Text::runs() const {
    if (!parsed_ || parsedText_ != text || parsedRich_ != richText || parsedBold_ != bold) {
        runs_ = Parse(text, richText, bold);
        parsedText_ = text;
        parsedRich_ = richText;
        parsedBold_ = bold;
        parsed_ = true;
    }
    return runs_;
}

Color Text::RunColor(const TextRun& run) const {
    if (!run.hasColor) return color;
    Color c = run.color;
    // A label at alpha 0.5 with a run at 0.5 draws that run at 0.25.
    c.a *= color.a;
    return c;
}

std::string Text::PlainText() const {
    std::string out;
    for (const auto& r : runs()) out += r.text;
    return out;
}

namespace {
// Being a function-local static, it is built on first use, so SetMeasure works even during static
// initialisation.
Text::Measure& Measurer() {
    static Text::Measure measure;
    return measure;
}
}  // namespace

void Text::SetMeasure(Measure measure) { Measurer() = std::move(measure); }

// Calling an empty std::function would throw, hence the test first.
float Text::PreferredWidth() const { return Measurer() ? Measurer()(*this) : 0.f; }

}  // namespace eng
