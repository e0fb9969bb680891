/*
 * The worker stores step text, progress or the final outcome under the job's mutex; the window
 * copies progress or swaps the outcome out.
 */
#include "install/job.hpp"

#include <chrono>
#include <thread>

namespace velmo {

JobHandle make_job() { return std::make_shared<Job>(); }

void set_step(const JobHandle& job, float progress, std::string_view text) {
  std::string copy(text);  // copied outside the lock
  std::lock_guard lock(job->mutex);
  job->progress = progress;
  // The swap hands the prepared buffer to the job, so only pointer moves happen under the lock;
  // the old text is freed after unlock.
  job->step.swap(copy);
}

void finish_job(JobHandle job, Status result) {
  JobOutcome outcome =
      result ? JobOutcome::succeeded() : JobOutcome::failed(std::move(result.error()));
  {
    std::lock_guard lock(job->mutex);
    // On failure, progress stays where the last step left it.
    if (outcome.state == JobOutcome::State::Succeeded) job->progress = 1.0f;
    std::swap(job->outcome, outcome);
  }
  // This drops the worker's reference; the Job lives on while the window holds its handle.
  job.reset();
}

JobProgress copy_job_progress(const JobHandle& job) {
  std::lock_guard lock(job->mutex);
  return {job->step, job->progress};
}

JobOutcome take_job_outcome(const JobHandle& job) {
  JobOutcome taken;
  {
    std::lock_guard lock(job->mutex);
    std::swap(taken, job->outcome);
  }
  return taken;
}

void step_pause() { std::this_thread::sleep_for(std::chrono::milliseconds(STEP_PAUSE_MS)); }

}  // namespace velmo
