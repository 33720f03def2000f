// The global operator new and delete of every program that links the run time.
//
// Every throwing form of operator new calls alloc_failed instead of throwing std::bad_alloc (after
// the new-handler, if one is installed, has had its chance). The non-throwing forms still give
// null, as callers of those (std::stable_sort's buffer, for one) expect. Memory comes from malloc,
// so every form of operator delete gives it back with free.
//
// Kept alone in its file: a program that replaces these itself (a benchmark that counts
// allocations) defines every form, and then this file is never linked in.
#include <cstdlib>
#include <new>

#include "platform/runtime/runtime.hpp"

namespace {

void* try_allocate(std::size_t size, std::size_t alignment) noexcept {
  if (size == 0) size = 1;
  if (alignment <= alignof(std::max_align_t)) return std::malloc(size);
  void* memory = nullptr;
  if (alignment < sizeof(void*)) alignment = sizeof(void*);
  return ::posix_memalign(&memory, alignment, size) == 0 ? memory : nullptr;
}

void* allocate_or_stop(std::size_t size, std::size_t alignment) {
  for (;;) {
    if (void* memory = try_allocate(size, alignment)) return memory;
    std::new_handler handler = std::get_new_handler();
    if (handler == nullptr) vex::rt::alloc_failed(size);
    handler();
  }
}

void* allocate_or_null(std::size_t size, std::size_t alignment) noexcept {
  try {
    for (;;) {
      if (void* memory = try_allocate(size, alignment)) return memory;
      std::new_handler handler = std::get_new_handler();
      if (handler == nullptr) return nullptr;
      handler();
    }
  } catch (...) {
    return nullptr;  // a new-handler gave up with std::bad_alloc
  }
}

constexpr auto plain = alignof(std::max_align_t);

}  // namespace

void* operator new(std::size_t size) { return allocate_or_stop(size, plain); }
void* operator new[](std::size_t size) { return allocate_or_stop(size, plain); }
void* operator new(std::size_t size, std::align_val_t alignment) {
  return allocate_or_stop(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
  return allocate_or_stop(size, static_cast<std::size_t>(alignment));
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return allocate_or_null(size, plain);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return allocate_or_null(size, plain);
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return allocate_or_null(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return allocate_or_null(size, static_cast<std::size_t>(alignment));
}

void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete(void* memory, std::align_val_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::align_val_t) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t, std::align_val_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t, std::align_val_t) noexcept { std::free(memory); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete[](void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete(void* memory, std::align_val_t, const std::nothrow_t&) noexcept {
  std::free(memory);
}
void operator delete[](void* memory, std::align_val_t, const std::nothrow_t&) noexcept {
  std::free(memory);
}
