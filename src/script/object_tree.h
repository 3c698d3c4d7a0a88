// Named object trees: CGs, script threads, sounds and menu items, addressed by '/'-separated paths.
#pragma once
#include <array>
#include <cstdint>

struct ObjectTreeNode {
  ObjectTreeNode* first_child;
  ObjectTreeNode* last_child;
  ObjectTreeNode* prev_sibling;
  ObjectTreeNode* next_sibling;
  ObjectTreeNode* parent;
  char* name;            // own NUL-terminated copy of the leaf name (Shift-JIS); null for a root
  uint32_t name_length;  // without the NUL
  uint32_t name_hash;    // Adler-32 from 0 of the name, bit 31 cleared; + 0x80000000 for a folder
  uint32_t child_count;
  int64_t order_key;
  uint8_t is_folder;
  void* payload;  // the tree's record for this object, owned by the node
};

constexpr int kTreePathSize = 256;  // work buffer and current-folder strings, NUL included

extern ObjectTreeNode CgTreeRoot;
extern ObjectTreeNode ThreadTreeRoot;
extern ObjectTreeNode SoundTreeRoot;
extern ObjectTreeNode MenuTreeRoot;
extern char CgCurrentDir[kTreePathSize];
extern char ThreadCurrentDir[kTreePathSize];
extern char SoundCurrentDir[kTreePathSize];
extern char MenuCurrentDir[kTreePathSize];

// 1 for the first byte of a two-byte Shift-JIS character (0x81..0xFE).
extern const std::array<uint8_t, 256> LeadByteTable;
// 1 for '.', '/' and ':'.
extern const std::array<uint8_t, 256> PathSpecialCharTable;

// Leaf-name hash: Adler-32 with both sums starting at 0, bit 31 cleared.
uint32_t TreeNameHash(const char* name, uint32_t length);

// Normalises `path` against `current_dir` into `out` (kTreePathSize bytes): -1 error (reported),
// 0 the path names a leaf, 1 a folder. A joined or normalised path that does not fit raises 100243.
int8_t ResolveTreePath(char* out, const char* path, const char* current_dir, uint8_t spaces_allowed);
// kind 0 leaf, 1 folder, anything else either.
ObjectTreeNode* FindTreeNode(ObjectTreeNode* start, const char* path, uint8_t kind);
ObjectTreeNode* FindChildByName(ObjectTreeNode* parent, const char* name, uint32_t length);
ObjectTreeNode* ResolveParentNode(const char* path, ObjectTreeNode* start);
ObjectTreeNode* CreateTreeNode(ObjectTreeNode* start, const char* path, uint8_t is_folder, int64_t order_key);
void InsertChildByOrderKey(ObjectTreeNode* parent, ObjectTreeNode* node, int64_t order_key);
// Changes whenever a node is linked into or unlinked from any tree: a walk that holds a node may
// step to its siblings while it is unchanged.
extern uint32_t TreeLinkGeneration;
void UnlinkTreeNode(ObjectTreeNode* node);
int SetNodeOrder(ObjectTreeNode* node, int64_t order_key);
ObjectTreeNode* TreeNthChild(ObjectTreeNode* node, int32_t n);

// Frees a node's name copy and the node itself (the payload belongs to the caller's Part and must
// have been released already). The node must be unlinked.
void FreeTreeNode(ObjectTreeNode* node);

// Clears the four roots and sets the initial current folders ("W0", "", "S0", "M0"). The nodes of the
// trees are not freed: the owners of their payloads do that.
void ResetObjectTrees();
