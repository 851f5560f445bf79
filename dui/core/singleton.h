// Base of the framework's process-wide objects: constructing one records it
// as the instance, destroying it forgets it. The pointer is atomic so that a
// reader on another thread sees either nothing or a finished object.
#pragma once

#include <atomic>

template <typename T>
class Singleton {
 public:
  static T* GetInstancePtr() { return instance_.load(std::memory_order_acquire); }

 protected:
  Singleton() = default;
  // Called by T's constructor once T is built.
  void BecomeInstance() { instance_.store(static_cast<T*>(this), std::memory_order_release); }
  ~Singleton() {
    T* self = static_cast<T*>(this);
    instance_.compare_exchange_strong(self, nullptr);
  }

 private:
  static inline std::atomic<T*> instance_{nullptr};
};
