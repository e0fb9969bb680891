/*
 * Runs a move-only callable on a detached thread. spawn_detached boxes the callable on the heap
 * and passes the raw pointer through CreateThread, and thread_entry takes ownership and destroys
 * it after running it.
 */
#include "platform/thread_win.hpp"

#include <windows.h>

#include <cstdlib>
#include <memory>

namespace velmo {

namespace {

DWORD WINAPI thread_entry(void* parameter) {
  std::unique_ptr<std::move_only_function<void()>> body(
      static_cast<std::move_only_function<void()>*>(parameter));
  (*body)();
  return 0;
}

}  // namespace

void spawn_detached(std::move_only_function<void()> body) {
  auto boxed = std::make_unique<std::move_only_function<void()>>(std::move(body));
  HANDLE thread = CreateThread(nullptr, THREAD_STACK_BYTES, thread_entry, boxed.get(),
                               STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  if (thread == nullptr) std::abort();
  // Ownership moves only after CreateThread succeeded. Closing the handle detaches the thread and
  // does not stop it.
  boxed.release();  // the thread owns it now
  CloseHandle(thread);
}

}  // namespace velmo
