// Named object trees and the path normaliser.
#include "script/object_tree.h"

#include <cstdlib>
#include <cstring>

#include "script/errors/error_report.h"

// Static storage starts the roots all zero: no name, no parent, no children. They are plain
// structs outside the heap, so they must not reach FreeTreeNode.
ObjectTreeNode CgTreeRoot;
ObjectTreeNode ThreadTreeRoot;
ObjectTreeNode SoundTreeRoot;
ObjectTreeNode MenuTreeRoot;
// These starting values are repeated in ResetObjectTrees; the two sets have to stay equal for a
// reset to match a fresh start.
char CgCurrentDir[kTreePathSize] = "W0";
char ThreadCurrentDir[kTreePathSize] = "";
char SoundCurrentDir[kTreePathSize] = "S0";
char MenuCurrentDir[kTreePathSize] = "M0";

namespace {

constexpr uint32_t kFolderBit = 0x80000000u;

constexpr std::array<uint8_t, 256> MakeLeadBytes() {
  std::array<uint8_t, 256> t{};
  for (int b = 0x81; b <= 0xFE; ++b) t[b] = 1;
  return t;
}

constexpr std::array<uint8_t, 256> MakeSpecialChars() {
  std::array<uint8_t, 256> t{};
  t['.'] = 1;
  t['/'] = 1;
  t[':'] = 1;
  return t;
}

// The buffer in which a path is joined before it is normalised.
char TreePathBuffer[kTreePathSize];

inline uint8_t U8(char c) { return static_cast<uint8_t>(c); }

// Appends `len` bytes to the NUL-terminated `out` of length *n; false when they do not fit.
bool Append(char* out, size_t* n, const char* s, size_t len) {
  // The `>=` keeps one byte for the NUL: at length 250, 5 more bytes fit (255 plus NUL) and 6 are
  // refused. A refusal leaves the text and *n as they were.
  if (*n + len >= static_cast<size_t>(kTreePathSize)) return false;
  std::memcpy(out + *n, s, len);
  *n += len;
  out[*n] = '\0';
  return true;
}

// Empties the output so that no half-joined path is left behind the -1.
int8_t PathTooLong(char* out, const char* text) {
  out[0] = '\0';
  RaiseScriptErrorF(100243, 1, text);
  return -1;
}

// Walks the folder components of `path` (each followed by '/'), starting at `node`. Returns the
// folder that the last component hangs from and sets *last to the last component, or returns
// null after reporting the first missing folder.
ObjectTreeNode* WalkFolders(ObjectTreeNode* node, const char* path, const char** last) {
  // For "a/b/c" the walk finds folder a, then b inside it, and leaves *last at "c". Without a '/'
  // the start node itself comes back, and after a closing '/' *last is the empty string.
  const char* comp = path;
  const char* p = path;
  while (*p) {
    if (*p == '/') {
      node = FindChildByName(node, comp, static_cast<uint32_t>(p - comp));
      if (!node) {
        // The component ends at a '/', not a NUL, so the message needs its own copy, cut to 255
        // bytes.
        char name[kTreePathSize];
        size_t len = static_cast<size_t>(p - comp);
        if (len >= sizeof name) len = sizeof name - 1;
        std::memcpy(name, comp, len);
        name[len] = '\0';
        RaiseScriptErrorF(100230, 1, name);
        return nullptr;
      }
      comp = ++p;
      continue;
    }
    // A two-byte character is stepped over whole, so its second byte is never taken for a
    // separator.
    p += 1 + LeadByteTable[U8(*p)];
    if (p[-1] == '\0') break;  // a lead byte at the very end: stop at its NUL
  }
  *last = comp;
  return node;
}

}  // namespace

const std::array<uint8_t, 256> LeadByteTable = MakeLeadBytes();
const std::array<uint8_t, 256> PathSpecialCharTable = MakeSpecialChars();

uint32_t TreeNameHash(const char* name, uint32_t length) {
  uint32_t s1 = 0, s2 = 0;
  for (uint32_t i = 0; i < length; ++i) {
    // For "W0" (87, 48) s1 goes 87, 135 and s2 goes 87, 222, which gives 0x00DE0087.
    s1 = (s1 + U8(name[i])) % 65521u;
    s2 = (s2 + s1) % 65521u;
  }
  // Bit 31 stays free for kFolderBit, so adding that bit never carries. Different names can share
  // a hash, which is why the look-ups also compare the text.
  return ((s2 << 16) | s1) & 0x7FFFFFFFu;
}

int8_t ResolveTreePath(char* out, const char* path, const char* current_dir, uint8_t spaces_allowed) {
  // The output is emptied before the inputs are read, so `out` must not be the buffer holding
  // `path` or `current_dir`.
  out[0] = '\0';
  size_t cur_len = std::strlen(current_dir);
  bool special = false;
  for (const char* p = path; *p;) {
    if (PathSpecialCharTable[U8(*p)]) {
      special = true;
      break;
    }
    // Stepping two bytes from a lead byte at the very end would jump over the NUL.
    if (LeadByteTable[U8(*p)] && p[1] == '\0') break;
    p += 1 + LeadByteTable[U8(*p)];
  }
  size_t path_len = std::strlen(path);

  if (!special) {
    // A plain name: current folder, '/', name. Nothing else is checked.
    size_t n = 0;
    bool ok = true;
    if (cur_len) ok = Append(out, &n, current_dir, cur_len) && Append(out, &n, "/", 1);
    if (ok && path_len) ok = Append(out, &n, path, path_len);
    if (!ok) return PathTooLong(out, path);
    return 0;
  }

  size_t joined = 0;
  TreePathBuffer[0] = '\0';
  bool ok = true;
  // A leading ':' leaves out the current folder: ":a" and ":/a" both join to "a".
  if (path[0] == ':') {
    const char* rest = path + 1;
    if (*rest == '/') ++rest;
    ok = Append(TreePathBuffer, &joined, rest, std::strlen(rest));
  } else {
    if (cur_len) ok = Append(TreePathBuffer, &joined, current_dir, cur_len) && Append(TreePathBuffer, &joined, "/", 1);
    // A leading '/' does not mean the root: "/a" in folder "W0" still joins to "W0/a".
    const char* rest = path[0] == '/' ? path + 1 : path;
    if (ok) ok = Append(TreePathBuffer, &joined, rest, std::strlen(rest));
  }
  if (!ok) return PathTooLong(out, path);
  // Nothing was joined, as for ":" alone: the output stays empty and counts as no error.
  if (joined == 0) return 0;

  // Normalise left to right; the output never grows beyond the joined text.
  size_t n = 0;
  const char* p = TreePathBuffer;
  while (*p) {
    if (*p == '/') {
      const char* run = p;
      while (*p == '/') ++p;
      // A run of slashes is copied whole, not reduced to one.
      Append(out, &n, run, static_cast<size_t>(p - run));
      continue;
    }
    const char* comp = p;
    while (*p && *p != '/') {
      if (*p == ' ' && !spaces_allowed) {
        out[0] = '\0';
        RaiseScriptErrorF(100242, 1, TreePathBuffer);
        return -1;
      }
      // Both bytes of a pair are taken together, so the second is not tested as a space or '/'.
      if (LeadByteTable[U8(*p)] && p[1] != '\0') {
        p += 2;
      } else {
        ++p;
      }
    }
    size_t clen = static_cast<size_t>(p - comp);
    bool has_slash = *p == '/';
    // Only a component followed by '/' is treated as "." or ".."; at the end of the path either
    // one is kept as an ordinary name.
    if (has_slash && clen == 1 && comp[0] == '.') {
      ++p;  // "./" is dropped
      continue;
    }
    // "W0/a/../b": the output "W0/a/" shrinks to "W0", gets its '/' back and ends as "W0/b". The
    // current folder can be climbed out of too: "../x" in "W0" gives "x".
    if (has_slash && clen == 2 && comp[0] == '.' && comp[1] == '.') {
      ++p;
      if (n == 0) continue;  // "../" on an empty output does nothing
      // Remove the '/' run that ends the last component, the component, and the run before it.
      size_t e = n;
      while (e > 0 && out[e - 1] == '/') --e;
      while (e > 0 && out[e - 1] != '/') --e;
      bool first = true;
      for (size_t i = 0; i < e; ++i) {
        if (out[i] != '/') first = false;
      }
      while (e > 0 && out[e - 1] == '/') --e;
      // The removed component was the first one, so no '/' is put back and the next name starts
      // the output.
      if (e == 0 && first) {
        n = 0;
        out[0] = '\0';
        continue;
      }
      n = e;
      out[n] = '\0';
      Append(out, &n, "/", 1);
      continue;
    }
    Append(out, &n, comp, clen);
  }
  // A closing '/' marks a folder: "W0/a/" becomes "W0/a" with result 1. One slash is taken off,
  // not a whole run.
  if (n > 0 && out[n - 1] == '/') {
    out[--n] = '\0';
    return 1;
  }
  return 0;
}

ObjectTreeNode* FindChildByName(ObjectTreeNode* parent, const char* name, uint32_t length) {
  if (!parent) return nullptr;
  // With the folder bit in the wanted hash, a leaf of the same name is passed over. `name` needs
  // no NUL, since `length` bounds every read.
  uint32_t hash = TreeNameHash(name, length) + kFolderBit;
  for (ObjectTreeNode* c = parent->first_child; c; c = c->next_sibling) {
    if (c->name_hash == hash && c->name_length == length && std::memcmp(c->name, name, length) == 0) return c;
  }
  return nullptr;
}

// A missing folder on the way is reported by WalkFolders, while a missing last component just
// gives null.
ObjectTreeNode* FindTreeNode(ObjectTreeNode* start, const char* path, uint8_t kind) {
  if (!start) return nullptr;
  const char* last = path;
  ObjectTreeNode* node = WalkFolders(start, path, &last);
  if (!node) return nullptr;
  uint32_t hash = TreeNameHash(last, static_cast<uint32_t>(std::strlen(last)));
  for (ObjectTreeNode* c = node->first_child; c; c = c->next_sibling) {
    bool match;
    if (kind == 0) {
      match = c->name_hash == hash;
    } else if (kind == 1) {
      match = c->name_hash == hash + kFolderBit;
    } else {
      // When a leaf and a folder share the name, the first in sibling order is returned.
      match = (c->name_hash & ~kFolderBit) == hash;
    }
    if (match && std::strcmp(c->name, last) == 0) return c;
  }
  return nullptr;
}

// The last component need not exist: "a/b/c" gives folder b whether or not it has a child c.
ObjectTreeNode* ResolveParentNode(const char* path, ObjectTreeNode* start) {
  const char* last = path;
  return WalkFolders(start, path, &last);
}

// The folders in the path must exist already. Names are not checked for duplicates: look-ups
// return the first match in sibling order.
ObjectTreeNode* CreateTreeNode(ObjectTreeNode* start, const char* path, uint8_t is_folder, int64_t order_key) {
  if (!path) {
    RaiseScriptError(900020, 1);
    return nullptr;
  }
  const char* leaf = path;
  ObjectTreeNode* parent = WalkFolders(start, path, &leaf);
  if (!parent) return nullptr;
  uint32_t len = static_cast<uint32_t>(std::strlen(leaf));
  // Zeroed memory leaves the links, child count and payload empty; the caller attaches the
  // payload.
  auto* node = static_cast<ObjectTreeNode*>(std::calloc(1, sizeof(ObjectTreeNode)));
  if (!node) {
    RaiseScriptError(100010, 1);
    return nullptr;
  }
  node->name = static_cast<char*>(std::malloc(len + 1));
  if (!node->name) {
    std::free(node);
    RaiseScriptError(100010, 1);
    return nullptr;
  }
  std::memcpy(node->name, leaf, len + 1);
  node->name_length = len;
  node->name_hash = TreeNameHash(leaf, len) + (is_folder ? kFolderBit : 0);
  node->is_folder = is_folder ? 1 : 0;
  // Linking comes last, so the failure exits above never have to take a half-built node out of the
  // tree.
  InsertChildByOrderKey(parent, node, order_key);
  return node;
}

uint32_t TreeLinkGeneration;

// The node must not be linked anywhere, because its old neighbours are not updated.
void InsertChildByOrderKey(ObjectTreeNode* parent, ObjectTreeNode* node, int64_t order_key) {
  ++TreeLinkGeneration;
  node->parent = parent;
  if (!parent->first_child) {
    node->prev_sibling = nullptr;
    node->next_sibling = nullptr;
    parent->first_child = node;
    parent->last_child = node;
  } else {
    // Equal keys keep insertion order: among 10, 20, 20 a new 20 goes last and a 15 goes before
    // the first 20.
    ObjectTreeNode* c = parent->first_child;
    while (c && c->order_key <= order_key) c = c->next_sibling;
    if (c) {
      node->next_sibling = c;
      node->prev_sibling = c->prev_sibling;
      if (c->prev_sibling) {
        c->prev_sibling->next_sibling = node;
      } else {
        parent->first_child = node;
      }
      c->prev_sibling = node;
    } else {
      node->prev_sibling = parent->last_child;
      node->next_sibling = nullptr;
      parent->last_child->next_sibling = node;
      parent->last_child = node;
    }
  }
  node->order_key = order_key;
  parent->child_count++;
}

void UnlinkTreeNode(ObjectTreeNode* node) {
  // A root has no parent, so it is ignored here.
  if (!node || !node->parent) return;
  ++TreeLinkGeneration;
  ObjectTreeNode* parent = node->parent;
  if (parent->child_count == 1) {
    parent->first_child = nullptr;
    parent->last_child = nullptr;
  } else {
    if (parent->first_child == node) parent->first_child = node->next_sibling;
    if (parent->last_child == node) parent->last_child = node->prev_sibling;
    if (node->prev_sibling) node->prev_sibling->next_sibling = node->next_sibling;
    if (node->next_sibling) node->next_sibling->prev_sibling = node->prev_sibling;
  }
  // The node's own parent pointer is kept, and SetNodeOrder relies on it right after this call.
  // The node must therefore be linked on entry, or the count would drop for a child already gone.
  parent->child_count--;
}

// Setting the same key again still moves the node behind siblings with an equal key. Returns 1
// when moved, 0 for null or a node without a parent.
int SetNodeOrder(ObjectTreeNode* node, int64_t order_key) {
  if (!node || !node->parent) return 0;
  UnlinkTreeNode(node);
  InsertChildByOrderKey(node->parent, node, order_key);
  return 1;
}

// Counts from 1: n = 3 takes two steps. Any n below 2 gives the first child, and one past the end
// gives null.
ObjectTreeNode* TreeNthChild(ObjectTreeNode* node, int32_t n) {
  ObjectTreeNode* c = node ? node->first_child : nullptr;
  for (int32_t i = 1; i < n && c; ++i) c = c->next_sibling;
  return c;
}

// Children are not visited, so they have to be dealt with before their parent is freed.
void FreeTreeNode(ObjectTreeNode* node) {
  if (!node) return;
  std::free(node->name);
  std::free(node);
}

void ResetObjectTrees() {
  // The change tells a walk still holding a node not to step on through its siblings.
  ++TreeLinkGeneration;
  CgTreeRoot = {};
  ThreadTreeRoot = {};
  SoundTreeRoot = {};
  MenuTreeRoot = {};
  std::strcpy(CgCurrentDir, "W0");
  ThreadCurrentDir[0] = '\0';
  std::strcpy(SoundCurrentDir, "S0");
  std::strcpy(MenuCurrentDir, "M0");
}
