// Run reporting: the Job that one install or uninstall run shares with the window.
// The worker writes it through set_step and finish_job; the window copies step
// and progress and takes the outcome. One mutex guards all three fields and is
// held only for those stores and copies.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/result.hpp"

namespace velmo {

inline constexpr unsigned STEP_PAUSE_MS = 140;

struct JobOutcome {
  enum class State { Pending, Succeeded, Failed };
  State state = State::Pending;
  std::string message;  // set when Failed

  static JobOutcome pending() { return {}; }
  static JobOutcome succeeded() { return {State::Succeeded, {}}; }
  static JobOutcome failed(std::string message) { return {State::Failed, std::move(message)}; }
  bool operator==(const JobOutcome&) const = default;
};

struct Job {
  std::mutex mutex;
  std::string step;
  float progress = 0.0f;
  JobOutcome outcome;
};

using JobHandle = std::shared_ptr<Job>;

JobHandle make_job();

// Sets progress and step text together.
void set_step(const JobHandle& job, float progress, std::string_view text);

// The run's last write: success sets progress to 1; failure keeps it. Gives up the
// worker's handle.
void finish_job(JobHandle job, Status result);

// Window side: a copy of step and progress, and the take of the outcome, which
// leaves it Pending.
struct JobProgress {
  std::string step;
  float progress = 0.0f;
};
JobProgress copy_job_progress(const JobHandle& job);
JobOutcome take_job_outcome(const JobHandle& job);

// The engine's pause between main steps.
void step_pause();

}  // namespace velmo
