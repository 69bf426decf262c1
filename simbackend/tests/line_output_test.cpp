// Lines for an output that may never be read: while the output waits, a
// writer waits for room and nothing is left out; afterwards no writer waits,
// and what the queue cannot hold is left out and counted where it stood.
#include "network/line_output.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace simbackend_test {
namespace {

constexpr int kLines = 20000;

// The lines of everything the descriptor gives until its end.
std::vector<std::string> ReadLines(int descriptor) {
  std::string text;
  char buffer[4096];
  for (ssize_t got; (got = ::read(descriptor, buffer, sizeof buffer)) > 0;)
    text.append(buffer, static_cast<std::size_t>(got));
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

// Writes "line 0", "line 1", ... and "end" (kept); the lines read back,
// the pipe read only once `output` has taken every line.
class LineOutputTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(::pipe2(pipe_, O_CLOEXEC), 0); }
  void TearDown() override { ::close(pipe_[0]); }

  // Every line in order, each gap replaced by the line that counts it; the
  // number of gaps.
  static int ExpectInOrderWithGapsCounted(const std::vector<std::string>& lines) {
    int next = 0;
    int gaps = 0;
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
      int count = 0;
      if (std::sscanf(lines[i].c_str(), "simbackend: %d lines of the log left out", &count) == 1) {
        EXPECT_TRUE(lines[i].ends_with(" left out: the output did not take them in time")) << lines[i];
        next += count;
        ++gaps;
      } else {
        EXPECT_EQ(lines[i], "line " + std::to_string(next++)) << i;
      }
    }
    EXPECT_EQ(next, kLines);
    EXPECT_EQ(lines.back(), "end");
    return gaps;
  }

  int pipe_[2] = {-1, -1};
};

TEST_F(LineOutputTest, WhileItWaitsForRoomNothingIsLeftOut) {
  std::vector<std::string> lines;
  std::thread reader([&] { lines = ReadLines(pipe_[0]); });
  {
    simbackend::LineOutput output(pipe_[1], 4096);
    for (int line = 0; line < kLines; ++line) output.Write("line " + std::to_string(line));
    output.WriteKept("end");
  }
  ::close(pipe_[1]);
  reader.join();
  EXPECT_EQ(ExpectInOrderWithGapsCounted(lines), 0);
}

TEST_F(LineOutputTest, AnOutputNobodyReadsHoldsNoWriterUpAndCountsWhatItLeavesOut) {
  simbackend::LineOutput output(pipe_[1], 4096);
  output.StopWaiting();
  // Far more than the pipe and the queue hold: none of it waits.
  for (int line = 0; line < kLines; ++line) output.Write("line " + std::to_string(line));
  output.WriteKept("end");
  std::vector<std::string> lines;
  std::thread reader([&] { lines = ReadLines(pipe_[0]); });
  output.Drain();
  ::close(pipe_[1]);
  reader.join();
  EXPECT_GT(ExpectInOrderWithGapsCounted(lines), 0);
}

}  // namespace
}  // namespace simbackend_test
