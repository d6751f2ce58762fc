#include "work_file.h"

#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <random>

namespace mkdist {

namespace {

// The handler may only unlink names it finds ready in memory: a fixed table
// of paths, each slot published by its flag once the path is in place. A
// build holds three temporary files at most, an extraction one.
constexpr int kSlots = 16;
char g_paths[kSlots][PATH_MAX];
std::atomic<int> g_used[kSlots];

void OnInterrupt(int signal) {
  const int saved = errno;
  for (int i = 0; i < kSlots; ++i) {
    if (g_used[i].load() == 1) unlink(g_paths[i]);
  }
  errno = saved;
  // Ends as the signal would have ended it, so the caller sees the signal.
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
  raise(signal);
}

}  // namespace

void InstallInterruptCleanup() {
  struct sigaction action {};
  action.sa_handler = SIG_IGN;
  sigemptyset(&action.sa_mask);
  sigaction(SIGXFSZ, &action, nullptr);
  action.sa_handler = OnInterrupt;
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&action.sa_mask, signal);
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction old {};
    // A signal ignored by whoever started us (nohup, a shell's background job) stays ignored.
    if (sigaction(signal, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    sigaction(signal, &action, nullptr);
  }
}

void TrackWorkFile(const std::string& path) {
  if (path.size() >= PATH_MAX) return;
  for (int i = 0; i < kSlots; ++i) {
    int expected = 0;
    // 2: claimed, path being copied; 1: ready for the handler.
    if (!g_used[i].compare_exchange_strong(expected, 2)) continue;
    std::memcpy(g_paths[i], path.c_str(), path.size() + 1);
    g_used[i].store(1);
    return;
  }
}

void UntrackWorkFile(const std::string& path) {
  for (int i = 0; i < kSlots; ++i) {
    if (g_used[i].load() == 1 && path == g_paths[i]) {
      g_used[i].store(0);
      return;
    }
  }
}

void DropWorkFile(const std::string& path) {
  unlink(path.c_str());
  UntrackWorkFile(path);
}

int CreateWorkFile(const std::string& target, std::string* workPath) {
  static std::mt19937_64 random{std::random_device{}() ^ static_cast<uint64_t>(getpid())};
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string suffix = ".";
    for (int i = 0; i < 8; ++i) suffix += kLetters[random() % (sizeof kLetters - 1)];
    const std::string path = target + suffix + ".mkdist-tmp";
    // Signals wait until the file is tracked: none is left behind untracked.
    sigset_t block, old;
    sigemptyset(&block);
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&block, signal);
    pthread_sigmask(SIG_BLOCK, &block, &old);
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    const int error = errno;
    if (fd >= 0) TrackWorkFile(path);
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    if (fd >= 0) {
      *workPath = path;
      return fd;
    }
    if (error != EEXIST) {
      errno = error;
      return -1;
    }
  }
  errno = EEXIST;
  return -1;
}

}  // namespace mkdist
