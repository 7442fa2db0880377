/*
 * Looks up outside programs and runs them with fork and exec. run_program opens three
 * close-on-exec pipes, builds the argument and environment arrays, forks, and learns from the
 * third pipe whether exec worked before it polls the other two. Standard output goes to the
 * callback chunk by chunk, while standard error is gathered in the result. A child that failed to
 * start still passes through the polling loop and the wait, so it is reaped before the error is
 * returned.
 */
#include "process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "output_files.h"

namespace qvx::mksetup {
namespace {

bool is_executable_file(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// Owns one descriptor. Closing resets it to -1, which makes a second close do nothing and tells
// the polling loop that the stream is finished.
struct Fd {
  int fd = -1;
  ~Fd() { close(); }
  void close() {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
};

}  // namespace

std::string find_program(std::string_view name) {
  if (name.find('/') != std::string_view::npos) {
    return is_executable_file(std::string(name)) ? std::string(name) : std::string();
  }
  const char* path = std::getenv("PATH");
  std::string_view dirs = path ? path : "";
  while (true) {
    const std::size_t colon = dirs.find(':');
    std::string dir(dirs.substr(0, colon));
    // An empty element means the current folder: "/bin::/usr/bin" tries /bin, then ".", then
    // /usr/bin. An unset PATH runs the loop once with such an element.
    if (dir.empty()) dir = ".";
    const std::string candidate = dir + "/" + std::string(name);
    if (is_executable_file(candidate)) return candidate;
    if (colon == std::string_view::npos) break;
    dirs.remove_prefix(colon + 1);
  }
  return {};
}

Result<RunResult> run_program(const std::vector<std::string>& argv, const std::string& cwd,
                              const std::vector<std::string>& env,
                              const std::function<void(std::string_view)>& on_output) {
  int out_pipe[2];
  int err_pipe[2];
  int exec_pipe[2];  // closed on a successful exec; carries errno when exec fails
  if (::pipe2(out_pipe, O_CLOEXEC) != 0) return fail(std::string("pipe: ") + std::strerror(errno));
  Fd out_r{out_pipe[0]}, out_w{out_pipe[1]};
  if (::pipe2(err_pipe, O_CLOEXEC) != 0) return fail(std::string("pipe: ") + std::strerror(errno));
  Fd err_r{err_pipe[0]}, err_w{err_pipe[1]};
  if (::pipe2(exec_pipe, O_CLOEXEC) != 0) return fail(std::string("pipe: ") + std::strerror(errno));
  Fd exec_r{exec_pipe[0]}, exec_w{exec_pipe[1]};

  // Everything the child needs is prepared before fork: it may only make async-signal-safe calls.
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::vector<std::string> environment;
  for (char** e = environ; *e; ++e) environment.emplace_back(*e);
  for (const std::string& extra : env) {
    // The key keeps its '=', so that setting A= replaces A= but leaves AB= alone.
    const std::string key = extra.substr(0, extra.find('=') + 1);
    std::erase_if(environment, [&](const std::string& e) { return e.starts_with(key); });
    environment.push_back(extra);
  }
  std::vector<char*> envp;
  for (const std::string& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);

  const pid_t pid = ::fork();
  if (pid < 0) return fail(std::string("fork: ") + std::strerror(errno));
  if (pid == 0) {
    const int null_in = ::open("/dev/null", O_RDONLY);
    // dup2 leaves close-on-exec off on the copies, so descriptors 0 to 2 survive exec while the
    // pipes' own descriptors close.
    if (null_in >= 0) ::dup2(null_in, 0);
    ::dup2(out_pipe[1], 1);
    ::dup2(err_pipe[1], 2);
    int err = 0;
    if (!cwd.empty() && ::chdir(cwd.c_str()) != 0) {
      err = errno;
    } else {
      ::execve(args[0], args.data(), envp.data());
      err = errno;
    }
    [[maybe_unused]] auto w = ::write(exec_pipe[1], &err, sizeof err);
    ::_exit(127);
  }
  // The parent's copies of the write ends must go, or the reads below would never see end of file.
  out_w.close();
  err_w.close();
  exec_w.close();

  int exec_errno = 0;
  // Blocks until a successful exec closes the pipe, which reads as 0 bytes, or the child sends its
  // errno.
  const bool exec_failed = ::read(exec_r.fd, &exec_errno, sizeof exec_errno) == sizeof exec_errno;

  RunResult result;
  bool asked_to_stop = false;
  char buf[65536];
  while (out_r.fd >= 0 || err_r.fd >= 0) {
    if (interrupted() && !asked_to_stop) {
      ::kill(pid, SIGTERM);
      asked_to_stop = true;
    }
    pollfd fds[2] = {{out_r.fd, POLLIN, 0}, {err_r.fd, POLLIN, 0}};
    const int n = ::poll(fds, 2, 200);
    if (n < 0 && errno != EINTR) break;
    for (int i = 0; i < 2; ++i) {
      // A closed slot holds -1, which poll ignores. A hang-up without data must still be read,
      // since the read of 0 bytes is what closes the stream.
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      const ssize_t got = ::read(fds[i].fd, buf, sizeof buf);
      if (got <= 0) {
        if (got < 0 && errno == EINTR) continue;
        (i == 0 ? out_r : err_r).close();
      } else if (i == 0) {
        if (on_output) on_output(std::string_view(buf, static_cast<std::size_t>(got)));
      } else {
        result.errors.append(buf, static_cast<std::size_t>(got));
      }
    }
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (exec_failed) return fail("cannot run " + argv[0] + ": " + std::strerror(exec_errno));
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

}  // namespace qvx::mksetup
