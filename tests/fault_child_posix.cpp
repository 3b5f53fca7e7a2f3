// SPDX-License-Identifier: MIT
// Runs zelvo_resize_child with the fault library preloaded.
#include "fault_child_posix.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

// Builds the child's environment and arguments, spawns it with its standard output on a pipe,
// collects what it prints until the pipe ends, then waits for it and parses two numbers from the
// text. A failed pipe or spawn, a death by signal or a nonzero exit gives -1 and leaves *error
// untouched.
extern char **environ;

namespace zelvo_test {

int32_t ResizeWithFaults(const fs::path &source, const fs::path &destination,
                         const std::vector<std::string> &settings, int *error, int32_t percent,
                         int standardInput) {
  std::vector<std::string> environment = settings;
  environment.push_back("LD_PRELOAD=" ZELVO_FILE_FAULTS_LIBRARY);
  environment.push_back("ZELVO_FAULT_PATH=" + source.string());
  // Inherited variables go last: glibc's getenv returns the first match, so the caller's settings
  // win over inherited ones.
  for (char **variable = environ; *variable != nullptr; ++variable) {
    environment.push_back(*variable);
  }
  std::vector<char *> envp;
  // Pointers are taken only once the vector is complete, as a push_back could move the strings.
  for (std::string &variable : environment) {
    envp.push_back(&variable[0]);
  }
  envp.push_back(nullptr);
  std::string program = ZELVO_RESIZE_CHILD;
  std::string from = source.string();
  std::string to = destination.string();
  std::string scale = std::to_string(percent);
  char *argv[] = {&program[0], &from[0], &to[0], &scale[0], nullptr};
  int output[2];
  if (pipe(output) != 0) {
    return -1;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, output[1], 1);
  if (standardInput >= 0) {
    posix_spawn_file_actions_adddup2(&actions, standardInput, 0);
  }
  pid_t child = 0;
  const int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // While the parent holds this end open, the read loop below would never see end of file.
  close(output[1]);
  if (standardInput >= 0) {
    close(standardInput);
  }
  std::string printed;
  char chunk[64];
  ssize_t got = 0;
  // Emptied before waitpid, so a child cannot block for good on a full pipe.
  while ((got = read(output[0], chunk, sizeof chunk)) > 0) {
    printed.append(chunk, static_cast<size_t>(got));
  }
  close(output[0]);
  if (spawned != 0) {
    return -1;
  }
  int status = 0;
  waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    return -1;
  }
  // "STATUS ERRNO"
  char *rest = nullptr;
  // For "3 13", rest stops at " 13" and the second strtol skips the space to give 13.
  const long resized = std::strtol(printed.c_str(), &rest, 10);
  if (error != nullptr) {
    *error = static_cast<int>(std::strtol(rest, nullptr, 10));
  }
  return static_cast<int32_t>(resized);
}

}  // namespace zelvo_test
