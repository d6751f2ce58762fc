/*
 * Makes a uniquely named folder under the system temp directory with mkdtemp and deletes the whole
 * tree in the destructor. Write and Read move raw bytes to and from files named relative to that
 * folder.
 */
#include "support/temp_dir.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace fs = std::filesystem;

TempDir::TempDir() {
  std::string pattern = (fs::temp_directory_path() / "insttest-XXXXXX").string();
  // mkdtemp rewrites the XXXXXX in the buffer in place, which is why path_ is taken from pattern
  // afterwards.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

// Owner permissions are added before removal so read-only entries do not block it. Errors are
// ignored so the destructor never throws.
TempDir::~TempDir() {
  std::error_code ignored;
  // Read-only files and folders must not keep the tree alive.
  for (auto it = fs::recursive_directory_iterator(path_, ignored); it != fs::recursive_directory_iterator();
       it.increment(ignored)) {
    fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
  }
  fs::remove_all(path_, ignored);
}

void TempDir::Write(const std::string& name, const std::vector<unsigned char>& bytes) const {
  fs::path file = path_ / name;
  // Creates the parent folders first, so names may contain subfolders. An existing file is
  // truncated.
  fs::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void TempDir::Write(const std::string& name, const std::string& text) const {
  Write(name, std::vector<unsigned char>(text.begin(), text.end()));
}

// If the file cannot be opened, the stream yields no characters and the result is empty.
std::vector<unsigned char> TempDir::Read(const std::string& name) const {
  std::ifstream in(path_ / name, std::ios::binary);
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
