/*
 * Holds an object's id instead of its address and looks it up in ObjectRegistry at every use. get
 * and the comparisons take a destroyed object as null, while -> and * go through Checked, which
 * aborts the program.
 */
#pragma once
// A weak handle to a scene object or component. It reads as null once the object is destroyed.
#include <cstdio>
#include <cstdlib>
#include <type_traits>

#include "platform/registry/Object.h"

namespace eng {

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) : id_(p != nullptr ? static_cast<const Object*>(p)->Id() : ObjectId{}) {}
    Ref(T& p) : id_(static_cast<const Object&>(p).Id()) {}
    // Derived to base only. The id is read again from the resolved object, so a source that reads
    // as null gives an empty id.
    template <class U, class = std::enable_if_t<std::is_base_of_v<T, U> && !std::is_same_v<T, U>>>
    Ref(const Ref<U>& other) : Ref(other.get()) {}

    T* get() const {
        Object* o = ObjectRegistry::Resolve(id_);
        return o != nullptr ? static_cast<T*>(o) : nullptr;
    }
    T* operator->() const { return Checked(); }
    T& operator*() const { return *Checked(); }
    explicit operator bool() const { return get() != nullptr; }

    friend bool operator==(const Ref& a, std::nullptr_t) { return a.get() == nullptr; }
    // Resolved pointers are compared: refs to two different destroyed objects are equal, both
    // being null.
    friend bool operator==(const Ref& a, const Ref& b) { return a.get() == b.get(); }
    friend bool operator==(const Ref& a, const T* b) { return a.get() == b; }

    ObjectId Id() const { return id_; }

private:
    T* Checked() const {
        T* p = get();
        if (p == nullptr) {
            std::fprintf(stderr, "[error] null or destroyed object dereferenced\n");
            std::abort();
        }
        return p;
    }

    ObjectId id_;
};

}  // namespace eng
