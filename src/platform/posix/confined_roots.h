// The roots as the confined opens see them: each with the descriptor held since it was set (or since
// it came to exist), shared so that replacing the roots never closes a descriptor still in use.
#pragma once
#include <memory>
#include <string>

#include "platform/confined_open.h"

struct HeldRoot {
  std::string path;  // absolute real path, as far as it existed when set
  int fd = -1;       // O_PATH | O_DIRECTORY, -1 while the folder does not exist
  HeldRoot() = default;
  HeldRoot(const HeldRoot&) = delete;
  HeldRoot& operator=(const HeldRoot&) = delete;
  ~HeldRoot();
};

// A path as found under a root: `rel` is the path beneath it ("" for the root itself).
struct RootMatch {
  std::shared_ptr<HeldRoot> root;  // keeps `fd` open
  int fd = -1;                     // the root's descriptor as found, -1 while it does not exist
  std::string rel;
};

// Turns `host_path` into an absolute path free of ".", ".." and links: the parts that exist through
// realpath, the rest as written. With `follow_last` false a final link is kept as a name. false when
// a link on the way points nowhere or the current folder is gone.
bool ResolveHostPath(const std::string& host_path, bool follow_last, std::string* out);

// The outermost root of `access` holding the resolved path `real` (the write roots count for reads).
// A root that does not exist yet is also matched without regard to ASCII case, as scripts spell paths,
// and is opened here once it exists. false (errno EACCES) when no root holds the path.
bool FindRoot(const std::string& real, RootAccess access, RootMatch* out);

// Opens a root that did not exist after the engine made it; its descriptor, or -1.
int OpenRootNow(const std::shared_ptr<HeldRoot>& root);

// Whether reads are confined yet (until the read roots are first set, every file reads).
bool ReadsConfined();

// True when a component of `rel` is a version-control folder's name (.git, .hg, .svn, .bzr in any case).
bool InVersionControl(const std::string& rel);
