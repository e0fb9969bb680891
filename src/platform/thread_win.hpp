// Detached threads with a 2 MiB stack. A thread that cannot start is a broken
// invariant: the process ends.
#pragma once

#include <functional>

namespace velmo {

inline constexpr unsigned THREAD_STACK_BYTES = 2u * 1024u * 1024u;

void spawn_detached(std::move_only_function<void()> body);

}  // namespace velmo
