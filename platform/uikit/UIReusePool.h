#pragma once

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/dispatch/Ref.h"

// The views a list keeps for reuse, by identifier: registered makers and the
// views that scrolled away. A dequeued view had prepareForReuse called.
template <class View>
class UIReusePool {
 public:
  using Factory = std::function<Ref<View>()>;

  void registerFactory(const std::string& identifier, Factory factory) { entries_[identifier].factory = std::move(factory); }
  bool isRegistered(const std::string& identifier) const {
    auto it = entries_.find(identifier);
    return it != entries_.end() && it->second.factory;
  }
  // A pooled view, else a new one; nullptr for an identifier never registered.
  Ref<View> dequeue(const std::string& identifier) {
    auto it = entries_.find(identifier);
    if (it == entries_.end()) return nullptr;
    auto& pooled = it->second.pooled;
    if (!pooled.empty()) {
      Ref<View> view = std::move(pooled.back());
      pooled.pop_back();
      view->prepareForReuse();
      return view;
    }
    if (!it->second.factory) return nullptr;
    Ref<View> view = it->second.factory();
    if (view) view->setReuseIdentifier(identifier);
    return view;
  }
  // The same, for an identifier that must be registered: a missing registration
  // is a programming error of the list's owner, so it stops.
  Ref<View> dequeueRegistered(const std::string& identifier, const char* owner) {
    Ref<View> view = dequeue(identifier);
    if (!view) {
      std::fprintf(stderr, "%s: no view registered for identifier \"%s\"\n", owner, identifier.c_str());
      std::abort();
    }
    return view;
  }
  void enqueue(const Ref<View>& view) {
    if (!view || view->reuseIdentifier().empty()) return;
    entries_[view->reuseIdentifier()].pooled.push_back(view);
  }
  // Drops every pooled view (a memory warning); registrations stay.
  void removeAllPooled() {
    for (auto& [id, e] : entries_) e.pooled.clear();
  }
  size_t pooledCount() const {
    size_t n = 0;
    for (const auto& [id, e] : entries_) n += e.pooled.size();
    return n;
  }

 private:
  struct Entry {
    Factory factory;
    std::vector<Ref<View>> pooled;
  };
  std::unordered_map<std::string, Entry> entries_;
};
