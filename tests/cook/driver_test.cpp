// The driver reruns a job only when its inputs, its version or its outputs changed, keeps going
// past a failing job and reports it by name, and runs later stages after earlier ones.
#include "cook/driver.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// Gives each test two small input files in a fresh folder, and jobs that copy them and count their
// runs.
class Driver : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("cook_driver_" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "assets");
    paths_ = {root_ / "assets", root_ / "out", root_ / "work", {}};
    std::ofstream(root_ / "assets/a.txt") << "alpha";
    std::ofstream(root_ / "assets/b.txt") << "beta";
  }
  void TearDown() override { fs::remove_all(root_); }

  // The job keeps its own copies of both paths but only a pointer to the counter, which must
  // therefore outlive every run of the job. Inputs are full paths, while outputs are named
  // relative to the output folder.
  cook::Job copyJob(const std::string& from, const std::string& to, int* runs) {
    cook::Job job;
    job.name = to;
    job.inputs = {paths_.assets / from};
    job.outputs = {to};
    const fs::path src = paths_.assets / from, dst = paths_.out / to;
    job.run = [src, dst, runs] {
      ++*runs;
      // A rerun finds the earlier copy still there, and without this option the copy would throw.
      fs::copy_file(src, dst, fs::copy_options::overwrite_existing);
    };
    return job;
  }

  // Clears both logs first, so that a check on their text sees the latest run alone.
  cook::RunReport run(const std::vector<cook::Job>& jobs) {
    log_.str("");
    errors_.str("");
    return cook::runJobs(jobs, paths_, 2, log_, errors_);
  }

  fs::path root_;
  cook::Paths paths_;
  std::ostringstream log_, errors_;
};

}  // namespace

TEST_F(Driver, RerunsOnlyWhatChanged) {
  // One counter for each job shows which of them ran, where the report gives only totals.
  int runsA = 0, runsB = 0;
  std::vector<cook::Job> jobs{copyJob("a.txt", "a.out", &runsA), copyJob("b.txt", "b.out", &runsB)};
  auto r = run(jobs);
  EXPECT_EQ(r.ran, 2);
  EXPECT_EQ(runsA + runsB, 2);
  EXPECT_NE(log_.str().find("[1/2] "), std::string::npos);
  EXPECT_NE(log_.str().find("[2/2] "), std::string::npos);

  r = run(jobs);  // nothing changed
  EXPECT_EQ(r.ran, 0);
  EXPECT_EQ(r.skipped, 2);
  EXPECT_EQ(log_.str(), "");

  std::ofstream(paths_.assets / "a.txt") << "alpha, changed";
  r = run(jobs);
  EXPECT_EQ(runsA, 2);
  EXPECT_EQ(runsB, 1);

  fs::remove(paths_.out / "b.out");  // a lost output is made again
  r = run(jobs);
  EXPECT_EQ(runsB, 2);

  // Input and output are both as they were; the version text alone must cause this rerun.
  jobs[0].version = "new recipe";
  r = run(jobs);
  EXPECT_EQ(runsA, 3);
  EXPECT_EQ(r.ran, 1);
}

TEST_F(Driver, AFailingJobIsReportedAndTheOthersStillRun) {
  int runs = 0;
  cook::Job bad;
  bad.name = "broken.png";
  bad.inputs = {paths_.assets / "missing.svg"};
  bad.outputs = {"broken.png"};
  // The report is expected to carry this text unchanged, after the job's name and a colon.
  bad.run = [] { throw std::runtime_error("assets/missing.svg: file not found"); };
  std::vector<cook::Job> jobs{std::move(bad), copyJob("a.txt", "a.out", &runs),
                              copyJob("b.txt", "b.out", &runs)};
  auto r = run(jobs);
  EXPECT_EQ(runs, 2);
  ASSERT_EQ(r.failures.size(), 1u);
  EXPECT_EQ(r.failures[0], "broken.png: assets/missing.svg: file not found");
  EXPECT_NE(errors_.str().find("broken.png: assets/missing.svg: file not found"),
            std::string::npos);

  r = run(jobs);  // a failed job leaves no stamp: it is tried again
  // The two copies succeeded the first time and are now skipped. The failing job counts as run
  // even though it fails again.
  EXPECT_EQ(r.ran, 1);
  EXPECT_EQ(r.failures.size(), 1u);
}

TEST_F(Driver, LaterStagesStartAfterEarlierOnesEnd) {
  // Atomic because jobs of one stage may run at the same time.
  std::atomic<int> firstStageDone{0};
  std::vector<cook::Job> jobs;
  // Stays -1 if the review never runs, which sets that case apart from a review that ran before
  // any part was done.
  int seen = -1;
  cook::Job review;
  review.name = "review";
  review.outputs = {"review.txt"};
  review.stage = 1;
  const fs::path out = paths_.out;
  review.run = [&seen, &firstStageDone, out] {
    seen = firstStageDone.load();
    std::ofstream(out / "review.txt") << "ok";
  };
  jobs.push_back(std::move(review));  // listed first on purpose
  for (int i = 0; i < 6; ++i) {
    cook::Job job;
    job.name = "part" + std::to_string(i);
    job.outputs = {job.name};
    // The name is copied into the lambda because the job itself is moved into the list afterwards.
    job.run = [&firstStageDone, out, name = job.name] {
      std::ofstream(out / name) << name;
      ++firstStageDone;
    };
    jobs.push_back(std::move(job));
  }
  const auto r = run(jobs);
  EXPECT_TRUE(r.failures.empty());
  // All six parts had finished when the review began; a smaller number would mean that the stages
  // overlapped.
  EXPECT_EQ(seen, 6);
}

TEST_F(Driver, TwoJobsMakingOneFileAreRefused) {
  int runs = 0;
  std::vector<cook::Job> jobs{copyJob("a.txt", "same.png", &runs),
                              copyJob("b.txt", "same.png", &runs)};
  // Only the name changes; the output is still "same.png", so the clash lies in the file made and
  // not in the job names.
  jobs[1].name = "other/same.png";
  const auto r = run(jobs);
  EXPECT_EQ(runs, 1);
  ASSERT_EQ(r.failures.size(), 1u);
  // The job listed first keeps the file. The message gives the refused job, the shared output and
  // then the job that already makes it, whose name here equals the output.
  EXPECT_EQ(r.failures[0], "other/same.png: same.png is also made by same.png");
}
