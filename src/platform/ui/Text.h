#pragma once
// A text label. With rich text on, a small set of tags is understood and the text is split
// into runs for the renderer:
//   <b>..</b>  <i>..</i>  <size=N>..</size>  <color=#RRGGBB>..</color>  <color=#RRGGBBAA>..</color>
//   <color=NAME>..</color> for white, black, red, green, blue, yellow, orange, grey
// A tag that is not one of these, or a closing tag without its opening one, stays in the text
// as written; a tag left open runs to the end. A tagged colour keeps the label's own alpha
// multiplied in, so fading the label fades every run.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/Graphic.h"

namespace eng {

enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};

struct TextRun {
    std::string text;
    bool hasColor = false;  // false: the label's colour
    Color color = Color::White();
    bool bold = false;
    bool italic = false;
    int fontSize = 0;  // 0: the label's size
    friend bool operator==(const TextRun&, const TextRun&) = default;
};

class Text final : public Graphic {
public:
    Text() = default;
    explicit Text(std::string t) : text(std::move(t)) {}

    std::string text;
    int fontSize = 14;
    TextAnchor alignment = TextAnchor::UpperLeft;
    bool richText = true;
    bool bold = false;  // the label's own style, under the tags

    // The runs of the current text (parsed again only when the text changed).
    const std::vector<TextRun>& runs() const;
    // The colour a run is drawn with, before canvas-group opacity.
    Color RunColor(const TextRun& run) const;
    // The text without tags.
    std::string PlainText() const;

    static std::vector<TextRun> Parse(std::string_view text, bool richText, bool baseBold);

    // The width of the widest line, in the label's own units (before any scale), as the
    // renderer lays the glyphs out; 0 where nothing draws text (headless).
    float PreferredWidth() const;
    // The renderer that draws text says how wide it lays a label out (empty: none does).
    using Measure = std::function<float(const Text&)>;
    static void SetMeasure(Measure measure);

    GraphicKind kind() const override { return GraphicKind::Text; }

private:
    mutable std::string parsedText_;
    mutable bool parsedRich_ = true;
    mutable bool parsedBold_ = false;
    mutable bool parsed_ = false;
    mutable std::vector<TextRun> runs_;
};

}  // namespace eng
