#include "engine/purge.h"

#include <cstdlib>
#include <cstring>

#include "engine/fatal_texts.h"
#include "engine/path_text.h"
#include "engine/rollback.h"
#include "core/log.h"
#include "core/reports.h"
#include "platform/platform.h"

namespace inst {

namespace {

constexpr uint32_t kNone = 0xFFFFFFFFu;

// A block of count elements of T, grown by doubling; out of memory ends the
// installation.
template <typename T>
void Reserve(T** block, uint32_t* capacity, uint32_t needed) {
  if (needed <= *capacity) return;
  uint32_t grown = *capacity == 0 ? 64 : *capacity;
  while (grown < needed) grown *= 2;
  T* larger = static_cast<T*>(Sys().Allocate(sizeof(T) * grown));
  if (larger == nullptr) FatalError(kMemoryError3);
  if (*block != nullptr) std::memcpy(larger, *block, sizeof(T) * *capacity);
  std::free(*block);
  *block = larger;
  *capacity = grown;
}

uint32_t HashUpper(const char* text) {
  uint32_t hash = 2166136261u;  // FNV-1a
  for (; *text != '\0'; ++text) hash = (hash ^ static_cast<uint8_t>(UpperAscii(*text))) * 16777619u;
  return hash;
}

enum : uint8_t { kFile, kFolder, kSkippedFolder, kGone };

// One name of a tree, or one written path in the set of written files.
struct NameNode {
  uint32_t parent;   // the folder node holding it; kNone: the tree's top
  uint32_t nameAt;   // offset of its name in the pool
  uint32_t hash;     // HashUpper of the name
  uint32_t nextSameBucket;
  uint8_t kind;
};

// Names with a hash table over them. Offsets, not pointers, so that growing
// moves nothing that is referred to.
struct NameTable {
  NameNode* nodes = nullptr;
  uint32_t count = 0;
  uint32_t capacity = 0;
  char* pool = nullptr;
  uint32_t poolUsed = 0;
  uint32_t poolCapacity = 0;
  uint32_t* buckets = nullptr;
  uint32_t bucketCount = 0;  // a power of two, at least count
};

void Release(NameTable* table) {
  std::free(table->nodes);
  std::free(table->pool);
  std::free(table->buckets);
  *table = NameTable{};
}

const char* NameOf(const NameTable& table, uint32_t node) { return table.pool + table.nodes[node].nameAt; }

void Rehash(NameTable* table, uint32_t bucketCount) {
  auto* buckets = static_cast<uint32_t*>(Sys().Allocate(sizeof(uint32_t) * bucketCount));
  if (buckets == nullptr) FatalError(kMemoryError3);
  for (uint32_t i = 0; i < bucketCount; ++i) buckets[i] = kNone;
  for (uint32_t n = 0; n < table->count; ++n) {
    NameNode& node = table->nodes[n];
    node.nextSameBucket = buckets[node.hash & (bucketCount - 1)];
    buckets[node.hash & (bucketCount - 1)] = n;
  }
  std::free(table->buckets);
  table->buckets = buckets;
  table->bucketCount = bucketCount;
}

uint32_t Add(NameTable* table, uint32_t parent, const char* name, uint8_t kind) {
  const uint32_t length = static_cast<uint32_t>(std::strlen(name)) + 1;
  Reserve(&table->pool, &table->poolCapacity, table->poolUsed + length);
  std::memcpy(table->pool + table->poolUsed, name, length);
  Reserve(&table->nodes, &table->capacity, table->count + 1);
  const uint32_t n = table->count++;
  table->nodes[n] = NameNode{parent, table->poolUsed, HashUpper(name), kNone, kind};
  table->poolUsed += length;
  if (table->count > table->bucketCount) {
    Rehash(table, table->bucketCount == 0 ? 64 : table->bucketCount * 2);
  } else {
    const uint32_t bucket = table->nodes[n].hash & (table->bucketCount - 1);
    table->nodes[n].nextSameBucket = table->buckets[bucket];
    table->buckets[bucket] = n;
  }
  return n;
}

// The first node of the name's bucket (follow nextSameBucket); kNone when empty.
uint32_t FirstInBucket(const NameTable& table, uint32_t hash) {
  return table.bucketCount == 0 ? kNone : table.buckets[hash & (table.bucketCount - 1)];
}

// ------------------------------------------------------------ written files

// Paths as one key per file: upper case, '\' as the only separator, no runs
// of separators and none at the end. False when it does not fit.
bool WrittenKey(const char* path, char (&key)[kPathBufferSize]) {
  size_t at = 0;
  for (; *path != '\0'; ++path) {
    const char c = IsSeparator(*path) ? '\\' : UpperAscii(*path);
    if (c == '\\' && at > 0 && key[at - 1] == '\\') continue;
    if (at >= kMaxPathLength) return false;
    key[at++] = c;
  }
  while (at > 1 && key[at - 1] == '\\') --at;
  key[at] = '\0';
  return true;
}

NameTable g_written;

bool WasWritten(const char* path) {
  char key[kPathBufferSize];
  if (!WrittenKey(path, key)) return false;
  const uint32_t hash = HashUpper(key);
  for (uint32_t n = FirstInBucket(g_written, hash); n != kNone; n = g_written.nodes[n].nextSameBucket) {
    if (g_written.nodes[n].hash == hash && std::strcmp(NameOf(g_written, n), key) == 0) return true;
  }
  return false;
}

// ------------------------------------------------------------ tree indexes

struct TreeIndex {
  bool built = false;
  char top[kPathBufferSize];
  NameTable names;
};

TreeIndex g_trees[16];

// The path of node in its tree; false when it does not fit (never for a
// node the walk could reach).
bool NodePath(const TreeIndex& tree, uint32_t node, char (&path)[kPathBufferSize]) {
  uint32_t chain[kPathBufferSize / 2];  // every level adds a name and a separator
  size_t depth = 0;
  for (uint32_t n = node; n != kNone; n = tree.names.nodes[n].parent) {
    if (depth == sizeof chain / sizeof chain[0]) return false;
    chain[depth++] = n;
  }
  std::strcpy(path, tree.top);
  while (depth > 0) {
    if (!JoinPath(path, NameOf(tree.names, chain[--depth]), path)) return false;
  }
  return true;
}

bool IsSystemHidden(uint32_t attributes) {
  return (attributes & (kAttrSystem | kAttrHidden)) == (kAttrSystem | kAttrHidden);
}

// Adds the entries of one folder (path; node kNone for the top) to the index.
void ListInto(TreeIndex* tree, uint32_t folderNode, const char* path) {
  char pattern[kPathBufferSize];
  if (!JoinPath(path, "*.*", pattern)) return;  // a folder that deep cannot be listed
  FoundFile found;
  PlatformFind* listing = Sys().ListFirst(pattern, &found);
  if (listing == nullptr) return;
  do {
    const char* name = found.longName;
    if (name[0] == '\0') break;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
    if ((found.attributes & kAttrReparsePoint) != 0) continue;
    if (IsRollbackName(name)) continue;  // this or an earlier run's own, never the product's
    char child[kPathBufferSize];
    if (!JoinPath(path, name, child)) continue;  // out of reach
    uint8_t kind = kFile;
    if ((found.attributes & kAttrDirectory) != 0) kind = IsSystemHidden(found.attributes) ? kSkippedFolder : kFolder;
    Add(&tree->names, folderNode, name, kind);
  } while (Sys().ListNext(listing, &found));
  Sys().ListClose(listing);
}

// The whole tree, each folder listed once: the nodes themselves are the
// queue of folders still to list.
void BuildIndex(TreeIndex* tree, const char* folder) {
  tree->built = true;
  tree->names = NameTable{};
  tree->top[0] = '\0';
  if (folder == nullptr || folder[0] == '\0' || std::strlen(folder) > kMaxPathLength) return;
  std::strcpy(tree->top, folder);
  const int32_t attributes = Sys().QueryAttributes(folder);
  if (attributes == -1) return;
  if (IsSystemHidden(static_cast<uint32_t>(attributes)) || (attributes & kAttrDirectory) == 0) return;
  ListInto(tree, kNone, folder);
  for (uint32_t n = 0; n < tree->names.count; ++n) {
    if (tree->names.nodes[n].kind != kFolder) continue;
    char path[kPathBufferSize];
    if (NodePath(*tree, n, path)) ListInto(tree, n, path);
  }
}

// A folder above node that bears name keeps the node out of reach.
bool UnderFolderNamed(const TreeIndex& tree, uint32_t node, const char* name) {
  for (uint32_t n = tree.names.nodes[node].parent; n != kNone; n = tree.names.nodes[n].parent) {
    if (EqualIgnoringCase(NameOf(tree.names, n), name)) return true;
  }
  return false;
}

// Deletes the indexed files named name; aside: by moving each to a saved
// copy (SaveAside), so that a rollback brings it back.
void DeleteIndexed(TreeIndex* tree, const char* name, bool aside) {
  const uint32_t hash = HashUpper(name);
  NameTable& names = tree->names;
  for (uint32_t n = FirstInBucket(names, hash); n != kNone; n = names.nodes[n].nextSameBucket) {
    if (names.nodes[n].hash != hash || names.nodes[n].kind != kFile) continue;
    if (!EqualIgnoringCase(NameOf(names, n), name) || UnderFolderNamed(*tree, n, name)) continue;
    char path[kPathBufferSize];
    if (!NodePath(*tree, n, path) || WasWritten(path)) continue;
    // A read-only file stays, and so does whatever cannot be deleted.
    if (Sys().IsUnlinkedFile != nullptr && !Sys().IsUnlinkedFile(path)) continue;
    const bool removed = aside ? SaveAside(path) : Sys().RemoveFile(path);
    if (!removed) continue;
    names.nodes[n].kind = kGone;
    LogEventLine(LogEvent::kFilePurged, path);
  }
}

// Whether a built index holds a file named name: only such a file can be
// purged; none at all is built yet: any could be, once one is.
bool MayBePurged(const char* name) {
  bool anyBuilt = false;
  const uint32_t hash = HashUpper(name);
  for (const TreeIndex& tree : g_trees) {
    if (!tree.built) continue;
    anyBuilt = true;
    const NameTable& names = tree.names;
    for (uint32_t n = FirstInBucket(names, hash); n != kNone; n = names.nodes[n].nextSameBucket) {
      if (names.nodes[n].kind == kFile && EqualIgnoringCase(NameOf(names, n), name)) return true;
    }
  }
  return !anyBuilt;
}

}  // namespace

void IndexPurgedFolder(int folderIndex, const char* folder) {
  TreeIndex& tree = g_trees[folderIndex];
  if (!tree.built) BuildIndex(&tree, folder);
}

void PurgeNamedFiles(int folderIndex, const char* folder, const char* name) {
  IndexPurgedFolder(folderIndex, folder);
  DeleteIndexed(&g_trees[folderIndex], name, true);
}

void NotePurgeWritten(const char* path) {
  // A new installation writes thousands of files no index names: noting
  // them all would only cost memory.
  const char* name = path;
  for (const char* p = path; *p != '\0'; ++p) {
    if (IsSeparator(*p)) name = p + 1;
  }
  if (!MayBePurged(name)) return;
  char key[kPathBufferSize];
  if (!WrittenKey(path, key) || WasWritten(key)) return;
  Add(&g_written, kNone, key, kFile);
}

void DeleteNamedFiles(const char* folder, const char* name) {
  if (name == nullptr) return;
  TreeIndex tree;
  BuildIndex(&tree, folder);
  DeleteIndexed(&tree, name, false);
  Release(&tree.names);
}

void ForgetPurge() {
  for (TreeIndex& tree : g_trees) {
    Release(&tree.names);
    tree.built = false;
  }
  Release(&g_written);
}

}  // namespace inst
