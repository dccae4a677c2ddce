#include "platform/input/Input.h"

#include <map>
#include <vector>

#include "platform/screen/Screen.h"
#include "platform/time/Time.h"

namespace eng {
namespace {

enum class Kind { Down, Up, Move, Separator };

struct Event {
    Kind kind;
    float x, y;
};

// First in, first out over one vector that keeps its storage, so that a steady stream of taps
// allocates nothing (a deque takes a new block every few dozen events).
class EventQueue {
public:
    void push_back(const Event& e) {
        // Drop what was read once it is half the storage, so that a queue that never quite
        // empties does not grow either.
        if (head_ > 0 && head_ * 2 >= items_.size()) {
            items_.erase(items_.begin(), items_.begin() + static_cast<std::ptrdiff_t>(head_));
            head_ = 0;
        }
        items_.push_back(e);
    }
    bool empty() const { return head_ == items_.size(); }
    const Event& front() const { return items_[head_]; }
    void pop_front() {
        if (++head_ == items_.size()) {
            items_.clear();
            head_ = 0;
        }
    }

private:
    std::vector<Event> items_;
    std::size_t head_ = 0;
};

struct State {
    EventQueue queue;
    bool down = false;
    bool pressedThisFrame = false;
    bool releasedThisFrame = false;
    Vec3 position{0.f};
    std::multimap<uint64_t, Vec2> planned;  // frame -> tap point, in the order planned
};

State& S() {
    static State s;
    return s;
}

}  // namespace

bool Input::GetMouseButtonDown(int button) { return button == 0 && S().pressedThisFrame; }
bool Input::GetMouseButton(int button) { return button == 0 && S().down; }
bool Input::GetMouseButtonUp(int button) { return button == 0 && S().releasedThisFrame; }
Vec3 Input::mousePosition() { return S().position; }

void Input::PushPointerDown(float x, float y) { S().queue.push_back({Kind::Down, x, y}); }
void Input::PushPointerUp(float x, float y) { S().queue.push_back({Kind::Up, x, y}); }
void Input::PushPointerMove(float x, float y) { S().queue.push_back({Kind::Move, x, y}); }

void Input::ScriptTap(float x, float y) {
    auto& q = S().queue;
    q.push_back({Kind::Down, x, y});
    q.push_back({Kind::Separator, x, y});
    q.push_back({Kind::Up, x, y});
}

void Input::ScriptTapAtFrame(uint64_t frame, float x, float y) { S().planned.emplace(frame, Vec2(x, y)); }

bool Input::HasPendingEvents() { return !S().queue.empty() || !S().planned.empty(); }

void Input::BeginFrame() {
    State& s = S();
    while (!s.planned.empty() && s.planned.begin()->first <= Time::frameCount) {
        const Vec2 p = s.planned.begin()->second;
        s.planned.erase(s.planned.begin());
        ScriptTap(p.x, p.y);
    }
    s.pressedThisFrame = false;
    s.releasedThisFrame = false;
    // Apply events up to the first separator, so that a scripted tap spans two frames and two
    // clicks in one frame of the window still count as one press each frame.
    while (!s.queue.empty()) {
        const Event e = s.queue.front();
        if (e.kind == Kind::Separator) {
            s.queue.pop_front();
            break;
        }
        if (e.kind == Kind::Down && (s.pressedThisFrame || s.releasedThisFrame)) break;
        s.queue.pop_front();
        s.position = Vec3(e.x, e.y, 0.f);
        if (e.kind == Kind::Down) {
            if (!s.down) s.pressedThisFrame = true;
            s.down = true;
        } else if (e.kind == Kind::Up) {
            if (s.down) s.releasedThisFrame = true;
            s.down = false;
        }
    }
}

void Input::HoldFrame() {
    State& s = S();
    s.pressedThisFrame = false;
    s.releasedThisFrame = false;
}

void Input::Reset() {
    S() = State{};
    Screen::cutout = {};
    Screen::reserved = {};
}

}  // namespace eng
