#pragma once

#include <memory>

// Shared ownership stands for the design's reference counting; weak references
// for its zeroing weak pointers.
template <class T>
using Ref = std::shared_ptr<T>;

template <class T>
using Weak = std::weak_ptr<T>;
