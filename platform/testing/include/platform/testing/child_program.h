// A program a test starts as a process of its own, its standard output and
// error on pipes, read line by line within a bound; killed if the test
// leaves it running.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace platform_testing {

class ChildProgram {
 public:
  // Bounds every wait for the program, which only matters when it hangs.
  static constexpr std::chrono::seconds kWait{60};

  // Starts `arguments[0]` with the rest as its arguments and this process's
  // environment.
  explicit ChildProgram(std::vector<std::string> arguments);
  ~ChildProgram();
  ChildProgram(const ChildProgram&) = delete;
  ChildProgram& operator=(const ChildProgram&) = delete;

  bool Started() const { return pid_ > 0; }
  pid_t Pid() const { return pid_; }
  void Signal(int signal) const;

  // The next line of standard output; none when it ends or the bound passes.
  std::optional<std::string> ReadLine();
  // Everything written to standard error (read once the program has ended;
  // what comes within the bound while it runs).
  std::string Errors() const;

  // The exit code once the program ends; none when it runs past the bound
  // or a signal ended it.
  std::optional<int> WaitForExit();
  // The signal that ended the program (once WaitForExit saw it end); 0 for
  // none.
  int EndingSignal() const;

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  int err_ = -1;
  std::string output_;
  std::optional<int> status_;
};

}  // namespace platform_testing
