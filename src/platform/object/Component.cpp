/*
 * Forwards a component's timing calls to the shared sequence and delayed-call services, keyed by
 * its object id, and reports enabled changes to its object's lifecycle. The id is the link: the
 * destructor uses it to withdraw what is still pending.
 */
#include "platform/object/Component.h"

#include "platform/object/GameObject.h"
#include "platform/object/Lifecycle.h"
#include "platform/sequence/DelayedCalls.h"
#include "platform/tween/Tween.h"

namespace eng {

// Tweens are keyed by address rather than id, so they must end before this memory is freed.
Component::~Component() {
    SequenceRunner::StopAllOwnedBy(Id());
    DelayedCalls::CancelAll(Id());
    Tween::KillAll(this);
}

Scene& Component::scene() const { return gameObject_->scene(); }

void Component::SetEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    // Enabling can make it runnable, so the frame lists must be looked over again; disabling needs
    // no such notice, as they check each component before calling it.
    if (enabled) Lifecycle::MayStart();
    gameObject_->lifecycle().Refresh(*this);
}

bool Component::isActiveAndEnabled() const { return enabled_ && !destroyed_ && gameObject_->activeInHierarchy(); }

SequenceHandle Component::StartSequence(Sequence sequence) { return SequenceRunner::Start(Id(), std::move(sequence)); }

void Component::StopSequence(SequenceHandle handle) { SequenceRunner::Stop(handle); }

void Component::StopAllSequences() { SequenceRunner::StopAllOwnedBy(Id()); }

void Component::Invoke(std::string_view name, float delay, SmallFunction<void()> fn) {
    DelayedCalls::Add(Id(), name, delay, std::move(fn));
}

void Component::CancelInvoke(std::string_view name) { DelayedCalls::Cancel(Id(), name); }

void Component::CancelInvoke() { DelayedCalls::CancelAll(Id()); }

bool Component::IsInvoking(std::string_view name) const { return DelayedCalls::IsPending(Id(), name); }

}  // namespace eng
