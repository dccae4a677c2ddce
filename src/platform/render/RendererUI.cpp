// The interface pass: screen-overlay canvases in sort order, drawn into the finished frame
// after post-processing (the interface is never greyed or tinted), then the ads over all.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/object/GameObject.h"
#include "platform/render/GLUtil.h"
#include "platform/render/RendererImpl.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RawImage.h"
#include "platform/ui/Text.h"
#include "platform/ui/UIDrawList.h"

namespace eng {

namespace {

// Turns the interface into textured triangles and draws them over the finished frame. Images,
// pictures and text all end in UiQuad or UiTriangle, which append to uiVertices and open a new
// command when the texture changes; FlushUi uploads, draws and empties both lists. The overlay
// borrows the same lists: CollectOverlay paints into them early, swaps the result aside and notes
// which rows it hides, DrawStretch leaves those rows out, and DrawOverlay swaps the result back
// and flushes it. CollectOverlay clears the shared lists, so it must not run between filling and
// flushing them.
constexpr float kPi = std::numbers::pi_v<float>;

// Distance along `dir` from p (inside or on the rectangle) to its border.
float ToBorder(Vec2 p, Vec2 dir, const Rect& r) {
    // The nearest border ahead wins, and an axis the direction barely moves along is ignored so
    // nothing is divided by almost zero. From the centre of a 200 by 100 rectangle at 45 degrees,
    // x gives 141.4 and y gives 70.7, so the answer is 70.7.
    float t = 1e9f;
    if (dir.x > 1e-6f) t = std::min(t, (r.xMax() - p.x) / dir.x);
    if (dir.x < -1e-6f) t = std::min(t, (r.x - p.x) / dir.x);
    if (dir.y > 1e-6f) t = std::min(t, (r.yMax() - p.y) / dir.y);
    if (dir.y < -1e-6f) t = std::min(t, (r.y - p.y) / dir.y);
    // Rounding can put a pivot on the edge a hair outside; the distance must not turn negative and
    // flip the point behind it.
    return std::max(t, 0.f);
}

}  // namespace

void Renderer::Impl::UiQuad(GLuint texture, float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1,
                            const Color& c, float skew) {
    if (c.a <= 0.f) return;
    // Only the last command can be extended. Reusing an earlier one with the same texture would
    // save a draw call but break the painting order, in which later quads cover earlier ones.
    if (uiCommands.empty() || uiCommands.back().texture != texture)
        uiCommands.push_back({texture, static_cast<GLint>(uiVertices.size()), 0});
    // A skew of 0.2 on a quad 20 high moves its top corners 4 to the right; the bottom ones stay
    // put.
    const float s0 = 0.f, s1 = skew * (y1 - y0);  // italic leans the top edge right
    const UiVertex a{{x0 + s0, y0}, {u0, v0}, {c.r, c.g, c.b, c.a}};
    const UiVertex b{{x1 + s0, y0}, {u1, v0}, {c.r, c.g, c.b, c.a}};
    const UiVertex cc{{x1 + s1, y1}, {u1, v1}, {c.r, c.g, c.b, c.a}};
    const UiVertex d{{x0 + s1, y1}, {u0, v1}, {c.r, c.g, c.b, c.a}};
    uiVertices.insert(uiVertices.end(), {a, b, cc, a, cc, d});
    uiCommands.back().count += 6;
    ++stats.uiQuads;
}

void Renderer::Impl::UiTriangle(GLuint texture, const Vec2 p[3], const Vec2 uv[3], const Color& c) {
    if (c.a <= 0.f) return;
    if (uiCommands.empty() || uiCommands.back().texture != texture)
        uiCommands.push_back({texture, static_cast<GLint>(uiVertices.size()), 0});
    for (int i = 0; i < 3; ++i) uiVertices.push_back({{p[i].x, p[i].y}, {uv[i].x, uv[i].y}, {c.r, c.g, c.b, c.a}});
    uiCommands.back().count += 3;
}

// A flat colour is drawn with the font texture's white spot, all four corners at the same
// coordinate, so rectangles share a command with neighbouring text.
void Renderer::Impl::UiRect(float x0, float y0, float x1, float y1, const Color& c) {
    const Vec2 w = font.whiteUV();
    UiQuad(fontTexture, x0, y0, x1, y1, w.x, w.y, w.x, w.y, c);
}

void Renderer::Impl::DrawImage(const Image& image, const UIDrawItem& item) {
    const Rect& r = item.rect;
    if (r.width <= 0.f || r.height <= 0.f) return;
    // Starts as a plain coloured shape. An image without a sprite, or whose sprite name is not
    // found, keeps this and still draws.
    GLuint tex = fontTexture;
    Vec2 uvMin = font.whiteUV(), uvMax = font.whiteUV();
    if (!image.sprite.empty()) {
        auto it = sprites.find(image.sprite.name);
        if (it != sprites.end()) {
            tex = it->second;
            uvMin = {0.f, 1.f};  // sprite rows run from the top
            uvMax = {1.f, 0.f};
        }
    }
    // Maps a point of the rectangle to its place in the texture. Partial fills go through it, so
    // they crop the picture instead of squeezing it.
    auto uvAt = [&](Vec2 p) {
        const float fx = (p.x - r.x) / r.width, fy = (p.y - r.y) / r.height;
        return Vec2(uvMin.x + (uvMax.x - uvMin.x) * fx, uvMin.y + (uvMax.y - uvMin.y) * fy);
    };
    const Color& c = item.color;
    const float amount = image.type == Image::Type::Filled ? image.fillAmount() : 1.f;
    if (amount <= 0.f) return;
    if (image.type != Image::Type::Filled || amount >= 1.f) {
        const Vec2 a = uvAt({r.x, r.y}), b = uvAt({r.xMax(), r.yMax()});
        UiQuad(tex, r.x, r.y, r.xMax(), r.yMax(), a.x, a.y, b.x, b.y, c);
        return;
    }
    switch (image.fillMethod) {
        case Image::FillMethod::Horizontal: {
            const float w = r.width * amount;
            // Origin 1 fills from the far side. With x at 0, width 200 and amount 0.25, the strip
            // runs from 150 to 200 and shows the last quarter of the picture.
            const float x0 = image.fillOrigin == 1 ? r.xMax() - w : r.x;
            const Vec2 a = uvAt({x0, r.y}), b = uvAt({x0 + w, r.yMax()});
            UiQuad(tex, x0, r.y, x0 + w, r.yMax(), a.x, a.y, b.x, b.y, c);
            return;
        }
        case Image::FillMethod::Vertical: {
            const float h = r.height * amount;
            const float y0 = image.fillOrigin == 1 ? r.yMax() - h : r.y;
            const Vec2 a = uvAt({r.x, y0}), b = uvAt({r.xMax(), y0 + h});
            UiQuad(tex, r.x, y0, r.xMax(), y0 + h, a.x, a.y, b.x, b.y, c);
            return;
        }
        default: break;
    }
    // Radial fills: a wedge from a pivot, cut by the rectangle. The fan runs through every
    // rectangle corner inside the wedge, so the shape is exact.
    const int origin = ((image.fillOrigin % 4) + 4) % 4;
    const float dirSign = image.fillClockwise ? -1.f : 1.f;  // clockwise: decreasing angle
    Vec2 pivot = r.center();
    float start = 0.f, sweep = 0.f;
    if (image.fillMethod == Image::FillMethod::Radial360) {
        static constexpr float kStart[4] = {-90.f, 0.f, 90.f, 180.f};  // bottom, right, top, left
        start = kStart[origin];
        sweep = 360.f * amount;
    } else if (image.fillMethod == Image::FillMethod::Radial180) {
        // Pivot on the middle of the origin edge; the sweep crosses the rectangle.
        static constexpr float kInward[4] = {90.f, 180.f, -90.f, 0.f};  // bottom, right, top, left edges
        const Vec2 edge[4] = {{r.center().x, r.y}, {r.xMax(), r.center().y}, {r.center().x, r.yMax()}, {r.x, r.center().y}};
        pivot = edge[origin];
        // The wedge starts a quarter turn to one side of the inward direction. Bottom edge,
        // clockwise: 90 + 90 = 180, so it begins at the left and turns over the top towards 0.
        start = kInward[origin] - dirSign * 90.f;
        sweep = 180.f * amount;
    } else {
        // Radial90: pivot on a corner (bottom-left, top-left, top-right, bottom-right).
        static constexpr float kInward[4] = {45.f, -45.f, -135.f, 135.f};
        const Vec2 corner[4] = {{r.x, r.y}, {r.x, r.yMax()}, {r.xMax(), r.yMax()}, {r.xMax(), r.y}};
        pivot = corner[origin];
        // Half of the corner's right angle to one side. Bottom-left, clockwise: 45 + 45 = 90, so
        // it begins along the left edge and ends along the bottom.
        start = kInward[origin] - dirSign * 45.f;
        sweep = 90.f * amount;
    }
    const float a0 = glm::radians(start), span = glm::radians(sweep);
    // Room for the start, up to four corners and the end. Cuts are angles in radians from the
    // start, measured in the direction of the sweep.
    float cuts[6];
    int n = 0;
    cuts[n++] = 0.f;
    const Vec2 corners[4] = {{r.x, r.y}, {r.xMax(), r.y}, {r.xMax(), r.yMax()}, {r.x, r.yMax()}};
    for (const Vec2& k : corners) {
        const Vec2 d = k - pivot;
        // A Radial90 pivot is itself a corner and has no direction from there.
        if (glm::length(d) < 1e-4f) continue;
        // Brings the corner's angle into 0 to a full turn along the sweep. For a square, Radial360
        // from the top, clockwise, half filled: the corners lie at 45, 135, 225 and 315 degrees,
        // and only the first two fall inside the 180 degree span, giving three triangles.
        float u = (std::atan2(d.y, d.x) - a0) * dirSign;
        u = std::fmod(u, 2.f * kPi);
        if (u < 0.f) u += 2.f * kPi;
        // Corners on either end of the wedge are dropped, as they would only add triangles with no
        // area.
        if (u > 1e-5f && u < span - 1e-5f) cuts[n++] = u;
    }
    // At most four corners: an insertion sort (std::sort here trips a false bounds warning at -O3).
    for (int i = 2; i < n; ++i)
        for (int j = i; j > 1 && cuts[j] < cuts[j - 1]; --j) std::swap(cuts[j], cuts[j - 1]);
    cuts[n++] = span;
    auto pointAt = [&](float u) {
        const float ang = a0 + dirSign * u;
        const Vec2 dir(std::cos(ang), std::sin(ang));
        return pivot + dir * ToBorder(pivot, dir, r);
    };
    const Vec2 pivotUV = uvAt(pivot);
    for (int i = 0; i + 1 < n; ++i) {
        const Vec2 p1 = pointAt(cuts[i]), p2 = pointAt(cuts[i + 1]);
        const Vec2 pts[3] = {pivot, p1, p2};
        const Vec2 uvs[3] = {pivotUV, uvAt(p1), uvAt(p2)};
        UiTriangle(tex, pts, uvs, c);
    }
}

void Renderer::Impl::DrawRawImage(const RawImage& image, const UIDrawItem& item) {
    const Rect& r = item.rect;
    if (r.width <= 0.f || r.height <= 0.f) return;
    if (!image.texture) {
        UiRect(r.x, r.y, r.xMax(), r.yMax(), item.color);
        return;
    }
    // A texture no camera has drawn into yet shows nothing (it would be undefined pixels).
    auto it = pictures.find(image.texture->id());
    if (it == pictures.end() || it->second.target.color == 0) return;
    // The picture's rows run from the bottom, as the interface's do.
    UiQuad(it->second.target.color, r.x, r.y, r.xMax(), r.yMax(), 0.f, 0.f, 1.f, 1.f, item.color);
}

// Lays out the runs in styled, then draws them. The first pass places glyphs on lines with x
// counted from the line's start; only when all lines are known can widths, total height and so the
// anchor be worked out, and the last pass emits the quads. Callers fill styled first.
void Renderer::Impl::DrawRuns(float rx, float ry, float rw, float rh, TextAnchor anchor, bool wrap) {
    laid.clear();
    lines.clear();
    // The font's metrics are for kBakeSize; divided by it, they become factors to multiply by any
    // run's size.
    const float lineFactor = (font.ascent() - font.descent() + font.lineGap()) / FontAtlas::kBakeSize;
    const float ascentFactor = font.ascent() / FontAtlas::kBakeSize;
    lines.push_back({});
    float pen = 0.f;
    int line = 0;
    std::size_t lineStart = 0;  // first glyph of the current line
    std::size_t lastSpace = SIZE_MAX;
    auto newLine = [&]() {
        lines.push_back({});
        ++line;
        pen = 0.f;
        lineStart = laid.size();
        lastSpace = SIZE_MAX;
    };
    for (const StyledRun& run : styled) {
        // Glyphs rasterised at the size they are drawn at, so text stays crisp at any scale.
        const int pixels = std::clamp(static_cast<int>(std::lround(run.size)), 1, kMaxGlyphPixels);
        // Makes up for rounding to whole pixels and for the upper limit: size 23.6 uses glyphs
        // made at 24, scaled by about 0.983.
        const float scale = run.size / static_cast<float>(pixels);
        std::size_t i = 0;
        while (i < run.text.size()) {
            const uint32_t cp = NextCodepoint(run.text, i);
            if (cp == '\n') {
                // A line without glyphs gets its height here, from the run that holds its line
                // break, so blank lines keep their space.
                LineInfo& li = lines[line];
                li.height = std::max(li.height, run.size * lineFactor);
                li.ascent = std::max(li.ascent, run.size * ascentFactor);
                newLine();
                continue;
            }
            if (cp == '\r') continue;
            const GlyphQuad& g = font.SizedGlyph(cp, run.bold, pixels);
            const float adv = g.advance * scale;
            // A space never starts a wrap; it may hang over the edge, since widths leave trailing
            // spaces out. The test for pen above 0 keeps at least one glyph on each line, even in
            // a box narrower than a glyph.
            if (wrap && rw > 0.f && pen + adv > rw && cp != ' ' && pen > 0.f) {
                if (lastSpace != SIZE_MAX && lastSpace > lineStart) {
                    // Move the word after the last space to a new line.
                    const std::size_t moveFrom = lastSpace + 1;
                    // With a width of 70 and advances of 10, the fourth b of "aaa bbbb" does not
                    // fit. The word began at 40, so its three laid glyphs move to 0, 10 and 20 and
                    // the pen goes from 70 to 30. If the space was the last glyph laid, nothing
                    // moves and the pen returns to 0.
                    const float shift = moveFrom < laid.size() ? laid[moveFrom].x : pen;
                    lines.push_back({});
                    ++line;
                    for (std::size_t k = moveFrom; k < laid.size(); ++k) {
                        laid[k].x -= shift;
                        laid[k].line = line;
                    }
                    pen -= shift;
                    lineStart = moveFrom;
                    lastSpace = SIZE_MAX;
                } else {
                    // No usable space on this line: the word is broken at this glyph.
                    newLine();
                }
            }
            LineInfo& li = lines[line];
            li.height = std::max(li.height, run.size * lineFactor);
            li.ascent = std::max(li.ascent, run.size * ascentFactor);
            if (cp == ' ') lastSpace = laid.size();
            laid.push_back({&g, pen, scale, run.size, run.italic, run.color, cp, line});
            pen += adv;
        }
    }
    // Line widths without trailing spaces; recompute heights of lines a wrap moved glyphs to.
    for (LineInfo& li : lines) li.width = 0.f;
    for (const LaidGlyph& lg : laid) {
        LineInfo& li = lines[lg.line];
        if (lg.cp != ' ') li.width = std::max(li.width, lg.x + lg.g->advance * lg.scale);
        const float size = lg.size;
        li.height = std::max(li.height, size * lineFactor);
        li.ascent = std::max(li.ascent, size * ascentFactor);
    }
    float total = 0.f;
    for (const LineInfo& li : lines) total += li.height;

    const int a = static_cast<int>(anchor);
    // Relies on TextAnchor counting row by row, three to a row: value 5 gives row 1, col 2, the
    // middle right.
    const int row = a / 3, col = a % 3;  // row 0 upper, 1 middle, 2 lower; col 0 left, 1 centre, 2 right
    float top = ry + rh;                 // upper
    // Lines are stacked downwards from top, with y growing upwards. In a box 100 high from 0, text
    // 40 high starts at 70 and ends at 30.
    if (row == 1) top = ry + rh * 0.5f + total * 0.5f;
    if (row == 2) top = ry + total;
    std::vector<float>& baselines = baselineScratch;
    baselines.assign(lines.size(), 0.f);
    float y = top;
    for (std::size_t l = 0; l < lines.size(); ++l) {
        baselines[l] = y - lines[l].ascent;
        y -= lines[l].height;
    }
    for (const LaidGlyph& lg : laid) {
        // Glyphs without ink need no quad; their advance has already moved what follows.
        if (lg.cp == ' ' || !lg.g->valid || lg.g->x1 <= lg.g->x0) continue;
        const LineInfo& li = lines[lg.line];
        float x = rx;
        if (col == 1) x = rx + (rw - li.width) * 0.5f;
        if (col == 2) x = rx + rw - li.width;
        x += lg.x;
        const float base = baselines[lg.line];
        const GlyphQuad& g = *lg.g;
        const float x0 = x + g.x0 * lg.scale, x1 = x + g.x1 * lg.scale;
        const float y1 = base - g.y0 * lg.scale, y0 = base - g.y1 * lg.scale;  // glyph offsets grow downward
        // Since glyph rows run downwards, the quad's lower edge takes v1 and its upper edge v0.
        UiQuad(fontTexture, x0, y0, x1, y1, g.u0, g.v1, g.u1, g.v0, lg.color, lg.italic ? 0.2f : 0.f);
    }
}

void Renderer::Impl::DrawText(const Text& text, const UIDrawItem& item) {
    // A label grows and shrinks with its element, like the element's pictures: one shrunk to
    // nothing (a hidden button's caption) is not drawn.
    const Vec3 lossy = text.transform().lossyScale();
    const float scale = std::fabs(lossy.y);
    if (scale <= 0.f || std::fabs(lossy.x) <= 0.f) return;
    styled.clear();
    const float groupAlpha = CanvasGroup::EffectiveAlpha(text.gameObject());
    for (const TextRun& run : text.runs()) {
        Color c = text.RunColor(run);
        c.a *= groupAlpha;
        // A run without a size of its own takes the label's. Scaling the size before layout, not
        // the finished quads, lets DrawRuns choose glyphs made for the size on screen.
        const float size = static_cast<float>(run.fontSize > 0 ? run.fontSize : text.fontSize) * scale;
        styled.push_back({run.text, c, run.bold, run.italic, size});
    }
    DrawRuns(item.rect.x, item.rect.y, item.rect.width, item.rect.height, text.alignment, item.rect.width > 0.f);
}

// Returns the widest line in the label's own units: neither the element's scale nor wrapping is
// applied, and trailing spaces count, unlike in DrawRuns. The pen carries on from run to run,
// because only a line break starts a new line. Without a built font the result is 0.
float Renderer::Impl::MeasureText(const Text& text) const {
    if (!font.built()) return 0.f;
    float widest = 0.f, pen = 0.f;
    for (const TextRun& run : text.runs()) {
        const float size = static_cast<float>(run.fontSize > 0 ? run.fontSize : text.fontSize);
        std::size_t i = 0;
        while (i < run.text.size()) {
            const uint32_t cp = NextCodepoint(run.text, i);
            if (cp == '\n') {
                pen = 0.f;
                continue;
            }
            if (cp == '\r') continue;
            pen += font.Glyph(cp, run.bold).advance * size / FontAtlas::kBakeSize;
            widest = std::max(widest, pen);
        }
    }
    return widest;
}

void Renderer::Impl::DrawLabel(std::string_view text, float x, float y, float w, float h, float size, const Color& c, bool bold,
                               TextAnchor anchor) {
    styled.clear();
    styled.push_back({text, c, bold, false, size});
    DrawRuns(x, y, w, h, anchor, w > 0.f);
}

void Renderer::Impl::CollectOverlay() {
    coverBottom = coverTop = 0;
    overlayVertices.clear();
    overlayCommands.clear();
    if (!overlay) return;
    struct Painter final : OverlayPainter {
        Impl& d;
        explicit Painter(Impl& impl) : d(impl) {}
        void FillRect(float x0, float y0, float x1, float y1, const Color& c) override {
            d.UiRect(x0, y0, x1, y1, c);
            // An opaque strip across the whole frame from its bottom (or top) edge, or from the
            // edge of one before it: the rows it covers wholly show nothing under it.
            const float w = static_cast<float>(d.width), h = static_cast<float>(d.height);
            // See-through strips and those that leave a gap at either side cannot hide whole rows.
            if (c.a < 1.f || x0 > 0.f || x1 < w || y1 <= y0) return;
            // Strips join up only if painted from the edge inwards. Only full rows count: a strip
            // from 0 to 10.5 covers 10, and in a frame 100 high one from 89.2 to the top also
            // covers 10.
            if (y0 <= static_cast<float>(d.coverBottom))
                d.coverBottom = std::max(d.coverBottom, static_cast<int>(std::min(y1, h)));
            if (y1 >= h - static_cast<float>(d.coverTop))
                d.coverTop = std::max(d.coverTop, d.height - static_cast<int>(std::ceil(std::max(y0, 0.f))));
        }
        void Label(std::string_view text, float x, float y, float w, float h, float size, const Color& c) override {
            d.DrawLabel(text, x, y, w, h, size, c, true, TextAnchor::MiddleCenter);
        }
    } painter(*this);
    uiVertices.clear();
    uiCommands.clear();
    overlay(painter, static_cast<float>(width), static_cast<float>(height));
    // Swapping keeps the vertices without copying them and leaves the interface's lists free for
    // DrawUi.
    overlayVertices.swap(uiVertices);
    overlayCommands.swap(uiCommands);
    uiVertices.clear();
    uiCommands.clear();
}

void Renderer::Impl::DrawOverlay() {
    // Painted before the scene (CollectOverlay), drawn over the interface.
    uiVertices.swap(overlayVertices);
    uiCommands.swap(overlayCommands);
    FlushUi();
}

void Renderer::Impl::FlushUi() {
    // Leaves before asking for changed glyph rows, so those wait for a flush that draws something.
    if (uiVertices.empty()) return;
    gl::Stream(uiVbo, uiCapacity, uiVertices.data(), uiVertices.size() * sizeof(UiVertex));
    glBindFramebuffer(GL_FRAMEBUFFER, outFbo);
    glViewport(0, 0, width, height);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    // Alpha has its own factors so that an opaque frame stays opaque: 0.5 over 1 gives 0.5 + 0.5 =
    // 1, where the colour factors would give 0.75.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(uiProgram);
    glUniform2f(uiU.screen, static_cast<float>(width), static_cast<float>(height));
    glUniform1i(uiU.tex, 0);
    glActiveTexture(GL_TEXTURE0);
    // Glyphs made for this frame's sizes reach the texture before it is drawn from.
    if (int y0 = 0, y1 = 0; font.TakeChangedRows(y0, y1)) {
        glBindTexture(GL_TEXTURE_2D, fontTexture);
        // Only the changed rows are sent, at full atlas width; the atlas holds one byte per pixel,
        // so row y0 starts at y0 times the size.
        gl::UploadCoverage(0, y0, font.size(), y1 - y0, font.pixels().data() + static_cast<std::size_t>(y0) * font.size(), false);
    }
    glBindVertexArray(uiVao);
    render::RenderTrace::Pass* kept = TracePass(render::RenderTrace::Op::Ui);
    if (kept != nullptr) kept->ui = uiVertices;
    for (const UiCommand& cmd : uiCommands) {
        if (cmd.count == 0) continue;
        glBindTexture(GL_TEXTURE_2D, cmd.texture);
        glDrawArrays(GL_TRIANGLES, cmd.first, cmd.count);
        ++stats.drawCalls;
        if (kept != nullptr) kept->uiDraws.push_back({TextureOf(cmd.texture), cmd.first, cmd.count});
    }
    glDisable(GL_BLEND);
    glBindVertexArray(0);
    uiVertices.clear();
    uiCommands.clear();
}

void Renderer::Impl::DrawStretch(int w, int h) {
    glBindFramebuffer(GL_FRAMEBUFFER, outFbo);
    glViewport(0, 0, w, h);
    if (coverBottom > 0 || coverTop > 0) {
        // With h at 1080, 100 rows covered below and 50 above, only rows 100 to 1030 are drawn.
        const int to = h - coverTop;
        if (to > coverBottom) {
            Clip(coverBottom, to);
        } else {
            Clip(1, 1);  // all covered: nothing to stretch
        }
    }
    DrawStretched(sceneTarget.color);
    ++stats.drawCalls;
    // TracePass copies the clip range, so it comes before the range is reset.
    TracePass(render::RenderTrace::Op::Stretch);
    Clip(0, 0);
}

// Translates a GL name, which means nothing outside this run, into a kind and an index or id for
// the trace. A name found nowhere is reported as the font.
render::RenderTrace::TextureRef Renderer::Impl::TextureOf(GLuint texture) const {
    using T = render::RenderTrace::Texture;
    if (texture == fontTexture) return {T::Font, 0};
    if (auto it = spriteIndex.find(texture); it != spriteIndex.end()) return {T::Sprite, it->second};
    for (const auto& [id, p] : pictures)
        if (p.target.color == texture) return {T::Picture, id};
    return {T::Font, 0};
}

void Renderer::Impl::CollectUi() { UI::CollectDrawList(uiItems); }

void Renderer::Impl::DrawUi() {
    uiVertices.clear();
    uiCommands.clear();
    // The list's order is the painting order. The casts below are unchecked and rely on kind()
    // telling the graphic's real class.
    for (const UIDrawItem& item : uiItems) {
        if (item.graphic == nullptr) continue;
        switch (item.graphic->kind()) {
            case GraphicKind::Image: DrawImage(static_cast<const Image&>(*item.graphic), item); break;
            case GraphicKind::RawImage: DrawRawImage(static_cast<const RawImage&>(*item.graphic), item); break;
            case GraphicKind::Text: DrawText(static_cast<const Text&>(*item.graphic), item); break;
        }
    }
    FlushUi();
}

void Renderer::Impl::DrawStretched(GLuint texture) {
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    // Depth writes are off only for this draw. They must come back on, because glClear obeys the
    // mask and would otherwise leave old depth in place.
    glDepthMask(GL_FALSE);
    glUseProgram(stretchProgram);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
    glBindVertexArray(emptyVao);
    // One triangle with no vertex buffer bound: its corners are up to stretchProgram.
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindVertexArray(0);
    glDepthMask(GL_TRUE);
}

}  // namespace eng
