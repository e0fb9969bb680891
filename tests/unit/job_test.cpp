/*
 * Exercises the shared job record that a run writes and the window reads. set_step stores a step
 * text and an unclamped progress together, finish_job records the outcome and sets progress to 1
 * only on success, take_job_outcome hands an outcome over once, and copy_job_progress gives text
 * and value as one pair even while another thread writes.
 */
#include "install/job.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

namespace velmo {
namespace {

TEST(Job, StartsEmptyPendingAtZero) {
  auto job = make_job();
  const auto copy = copy_job_progress(job);
  EXPECT_EQ(copy.step, "");
  EXPECT_EQ(copy.progress, 0.0f);
  EXPECT_EQ(take_job_outcome(job), JobOutcome::pending());
}

TEST(Job, SetStepStoresTextAndUnclampedProgressTogether) {
  auto job = make_job();
  set_step(job, 0.04f, "Creating folder");
  EXPECT_EQ(copy_job_progress(job).step, "Creating folder");
  set_step(job, 1.5f, "");
  const auto copy = copy_job_progress(job);
  EXPECT_EQ(copy.step, "");
  EXPECT_EQ(copy.progress, 1.5f);
}

TEST(Job, SuccessSetsProgressToOneAndKeepsStep) {
  auto job = make_job();
  set_step(job, 0.3f, "Removing registry entry");
  finish_job(job, Status{});
  const auto copy = copy_job_progress(job);
  EXPECT_EQ(copy.progress, 1.0f);
  EXPECT_EQ(copy.step, "Removing registry entry");
  EXPECT_EQ(take_job_outcome(job), JobOutcome::succeeded());
}

TEST(Job, FailureKeepsProgressAndIsTakenOnce) {
  auto job = make_job();
  set_step(job, 0.04f, "Creating folder");
  finish_job(job, fail("Couldn't create X: denied"));
  EXPECT_EQ(copy_job_progress(job).progress, 0.04f);
  EXPECT_EQ(take_job_outcome(job), JobOutcome::failed("Couldn't create X: denied"));
  EXPECT_EQ(take_job_outcome(job), JobOutcome::pending());
  EXPECT_EQ(copy_job_progress(job).step, "Creating folder");
}

TEST(Job, FinishReleasesTheWorkersHandle) {
  auto window = make_job();
  auto worker = window;
  EXPECT_EQ(window.use_count(), 2);
  // finish_job takes the handle by value, so moving the worker's copy in drops the count from 2 to
  // 1.
  finish_job(std::move(worker), Status{});
  EXPECT_EQ(window.use_count(), 1);
}

// A writer that pairs every progress value with its own text; the reader must
// never see a value beside another step's text.
TEST(Job, ConcurrentReaderNeverSeesMixedSteps) {
  auto job = make_job();
  std::atomic<bool> done{false};
  std::thread writer([job, &done] {
    for (int i = 0; i < 20000; ++i) {
      set_step(job, static_cast<float>(i), "step " + std::to_string(i));
    }
    done = true;
  });
  int checks = 0;
  // Runs until the writer is done and at least once, so a writer that finishes first still gets
  // checked.
  while (!done || checks == 0) {
    const auto copy = copy_job_progress(job);
    // The empty starting step, paired with 0, is skipped; each i below 2^24 is exact in a float,
    // so the cast back gives the same i.
    if (!copy.step.empty()) {
      ASSERT_EQ(copy.step, "step " + std::to_string(static_cast<int>(copy.progress)));
    }
    ++checks;
  }
  writer.join();
}

}  // namespace
}  // namespace velmo
