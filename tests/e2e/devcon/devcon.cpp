// A stand-in for the device console utility, for the end-to-end tests. It
// appends its arguments, one line per run, to a log and answers from a
// script: for the command it was given, every script line "<command> <text>"
// is printed as "<text>", a line "<command>-exit <n>" gives its exit code
// (0 without one) and "<command>-sleep <ms>" makes it take that long (so a
// test can look at what the installer shows meanwhile). The script and the log are named by STANDIN_DEVCON_SCRIPT
// and STANDIN_DEVCON_LOG, else devcon.script and devcon.log beside the
// program. An empty command line exits with 3, like a bad command line.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

void Beside(const char* name, char* path, size_t size) {
  DWORD length = GetModuleFileNameA(nullptr, path, static_cast<DWORD>(size));
  if (length == 0 || length >= size) {
    path[0] = '\0';
    return;
  }
  char* slash = std::strrchr(path, '\\');
  if (slash) slash[1] = '\0';
  else path[0] = '\0';
  if (std::strlen(path) + std::strlen(name) < size) std::strcat(path, name);
}

void Named(const char* variable, const char* fallback, char* path, size_t size) {
  DWORD length = GetEnvironmentVariableA(variable, path, static_cast<DWORD>(size));
  if (length == 0 || length >= size) Beside(fallback, path, size);
}

void Print(const char* text) {
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  if (out == nullptr || out == INVALID_HANDLE_VALUE) return;
  DWORD done = 0;
  WriteFile(out, text, static_cast<DWORD>(std::strlen(text)), &done, nullptr);
  WriteFile(out, "\r\n", 2, &done, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  char log[MAX_PATH];
  Named("STANDIN_DEVCON_LOG", "devcon.log", log, sizeof log);
  if (FILE* file = std::fopen(log, "ab")) {
    char folder[MAX_PATH];
    if (!GetCurrentDirectoryA(sizeof folder, folder)) folder[0] = '\0';
    std::fprintf(file, "[%s]", folder);
    for (int i = 1; i < argc; ++i) std::fprintf(file, " <%s>", argv[i]);
    std::fprintf(file, "\n");
    std::fclose(file);
  }
  if (argc < 2) return 3;
  const char* command = argv[1];
  size_t commandLength = std::strlen(command);
  int exitCode = 0;
  int sleepMs = 0;
  char script[MAX_PATH];
  Named("STANDIN_DEVCON_SCRIPT", "devcon.script", script, sizeof script);
  if (FILE* file = std::fopen(script, "rb")) {
    char line[1024];
    while (std::fgets(line, sizeof line, file)) {
      line[std::strcspn(line, "\r\n")] = '\0';
      if (std::strncmp(line, command, commandLength) != 0) continue;
      const char* rest = line + commandLength;
      if (std::strncmp(rest, "-exit ", 6) == 0) {
        exitCode = std::atoi(rest + 6);
      } else if (std::strncmp(rest, "-sleep ", 7) == 0) {
        sleepMs = std::atoi(rest + 7);
      } else if (*rest == ' ') {
        Print(rest + 1);
      }
    }
    std::fclose(file);
  }
  if (sleepMs > 0) Sleep(static_cast<DWORD>(sleepMs));
  return exitCode;
}
