/*
 * Runs a program as a child process for tests and reads what it writes. The constructor spawns it
 * with standard output and standard error on close-on-exec pipes. ReadLine and Errors read those
 * pipes through poll, each call within its own kWait deadline. WaitForExit reaps the child by
 * polling waitpid without blocking and stores the raw status in status_. EndingSignal and the
 * destructor read status_, and the destructor kills and reaps a child whose status was never seen.
 */
#include "platform/testing/child_program.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

// Passed to posix_spawn so the child inherits this process's environment.
extern char** environ;

namespace platform_testing {
namespace {

using Clock = std::chrono::steady_clock;

// Appends what the descriptor gives next; false once it ends or the deadline
// passes.
bool ReadMore(int descriptor, Clock::time_point deadline, std::string& text) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  pollfd entry{.fd = descriptor, .events = POLLIN, .revents = 0};
  // A timeout or a poll error ends the read, and so does a deadline already passed.
  if (left.count() <= 0 || ::poll(&entry, 1, static_cast<int>(left.count())) <= 0) return false;
  char buffer[4096];
  const ssize_t received = ::read(descriptor, buffer, sizeof buffer);
  // Zero means the child closed its end; that, like an error, ends the reading.
  if (received <= 0) return false;
  text.append(buffer, static_cast<std::size_t>(received));
  return true;
}

}  // namespace

ChildProgram::ChildProgram(std::vector<std::string> arguments) {
  std::vector<char*> argv;
  // The pointers point into `arguments`, which the constructor owns and which outlive posix_spawn.
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  int out[2], err[2];
  // On failure the object stays unstarted, with pid_, out_ and err_ all -1.
  if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) return;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // dup2 in the child clears close-on-exec on descriptors 1 and 2, so only these copies of the
  // pipes survive exec.
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
  // posix_spawn, not posix_spawnp, so argv[0] must be a path; it is not looked up in PATH.
  if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  ::close(err[1]);
  out_ = out[0];
  // The parent closed its write ends above, so a read sees end-of-file once the child and its own
  // children have closed theirs.
  err_ = err[0];
}

ChildProgram::~ChildProgram() {
  if (pid_ > 0 && !status_) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  if (out_ >= 0) ::close(out_);
  if (err_ >= 0) ::close(err_);
}

void ChildProgram::Signal(int signal) const { ::kill(pid_, signal); }

std::optional<std::string> ChildProgram::ReadLine() {
  const Clock::time_point deadline = Clock::now() + kWait;
  for (;;) {
    // One read may bring several lines; the extra ones wait in output_. A last line with no
    // newline is never returned.
    if (const std::size_t end = output_.find('\n'); end != std::string::npos) {
      std::string line = output_.substr(0, end);
      output_.erase(0, end + 1);
      return line;
    }
    if (!ReadMore(out_, deadline, output_)) return std::nullopt;
  }
}

std::string ChildProgram::Errors() const {
  const Clock::time_point deadline = Clock::now() + kWait;
  std::string text;
  // Reads until end-of-file, or for up to kWait while the child keeps its standard error open.
  while (ReadMore(err_, deadline, text)) {
  }
  return text;
}

std::optional<int> ChildProgram::WaitForExit() {
  const Clock::time_point deadline = Clock::now() + kWait;
  // Once status_ is set, later calls neither wait nor call waitpid again.
  while (!status_ && Clock::now() < deadline) {
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_)
      status_ = status;
    else
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // A child ended by a signal gives no exit code; EndingSignal names the signal.
  if (!status_ || !WIFEXITED(*status_)) return std::nullopt;
  return WEXITSTATUS(*status_);
}

// Stays 0 until WaitForExit has reaped the child.
int ChildProgram::EndingSignal() const { return status_ && WIFSIGNALED(*status_) ? WTERMSIG(*status_) : 0; }

}  // namespace platform_testing
