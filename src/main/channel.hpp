// A one-message channel between two threads: the sending end is moved into a
// worker, the receiving end polls without waiting. Either end may go away first.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace velmo {

namespace detail {
template <class T>
struct OneShotState {
  std::mutex mutex;
  std::optional<T> value;
  bool receiver_gone = false;
};
}  // namespace detail

template <class T>
class OneShotSender {
 public:
  explicit OneShotSender(std::shared_ptr<detail::OneShotState<T>> state) : state_(std::move(state)) {}
  OneShotSender(OneShotSender&&) noexcept = default;
  OneShotSender& operator=(OneShotSender&&) noexcept = default;
  OneShotSender(const OneShotSender&) = delete;
  OneShotSender& operator=(const OneShotSender&) = delete;

  // Sends the one message; false (and the message dropped) when the receiving
  // end is gone or a message was sent already.
  bool send(T value) {
    if (!state_) return false;
    auto state = std::move(state_);
    std::lock_guard lock(state->mutex);
    if (state->receiver_gone || state->value) return false;
    state->value.emplace(std::move(value));
    return true;
  }

 private:
  std::shared_ptr<detail::OneShotState<T>> state_;
};

template <class T>
class OneShotReceiver {
 public:
  explicit OneShotReceiver(std::shared_ptr<detail::OneShotState<T>> state) : state_(std::move(state)) {}
  OneShotReceiver(OneShotReceiver&& other) noexcept = default;
  OneShotReceiver& operator=(OneShotReceiver&& other) noexcept {
    if (this != &other) {
      release();
      state_ = std::move(other.state_);
    }
    return *this;
  }
  OneShotReceiver(const OneShotReceiver&) = delete;
  OneShotReceiver& operator=(const OneShotReceiver&) = delete;
  ~OneShotReceiver() { release(); }

  // The message when it has arrived (taken out), else nothing. Never waits.
  std::optional<T> try_receive() {
    if (!state_) return std::nullopt;
    std::lock_guard lock(state_->mutex);
    if (!state_->value) return std::nullopt;
    std::optional<T> out(std::move(state_->value));
    state_->value.reset();
    return out;
  }

 private:
  void release() {
    if (!state_) return;
    std::lock_guard lock(state_->mutex);
    state_->receiver_gone = true;
    state_->value.reset();
  }
  std::shared_ptr<detail::OneShotState<T>> state_;
};

template <class T>
struct OneShotChannel {
  OneShotSender<T> sender;
  OneShotReceiver<T> receiver;
};

template <class T>
OneShotChannel<T> make_one_shot() {
  auto state = std::make_shared<detail::OneShotState<T>>();
  return {OneShotSender<T>(state), OneShotReceiver<T>(state)};
}

}  // namespace velmo
