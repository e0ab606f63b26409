/*
 * Runs a program with its standard output piped back, timing it to its exit, and finds sibling
 * programs through /proc/self/exe.
 */
#include "child_process.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

extern char** environ;

namespace stereoprobe::bench {

std::optional<ChildRun> runChild(const std::string& path, const std::vector<std::string>& arguments) {
  int out[2];
  if (pipe(out) != 0) return std::nullopt;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  std::vector<char*> argv{const_cast<char*>(path.c_str())};
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  const auto start = std::chrono::steady_clock::now();
  pid_t child = 0;
  const int spawned = posix_spawn(&child, path.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // While the parent holds this write end, the read below never reaches end of file.
  close(out[1]);
  ChildRun run;
  char buffer[4096];
  // Drained before the wait, since a child blocked on a full pipe would never exit.
  for (ssize_t got; (got = read(out[0], buffer, sizeof buffer)) > 0;) run.out.append(buffer, size_t(got));
  close(out[0]);
  // Checked only here so that a failed start also closes both pipe ends.
  if (spawned != 0) return std::nullopt;
  int status = 0;
  waitpid(child, &status, 0);
  run.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return run;
}

std::string besideThisProgram(const std::string& name) {
  char self[4096];
  const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  if (length <= 0) return name;
  const std::string path(self, size_t(length));
  // For /opt/bin/bench the last slash is at 8, so the first 9 characters, /opt/bin/, precede the
  // name.
  return path.substr(0, path.rfind('/') + 1) + name;
}

}  // namespace stereoprobe::bench
