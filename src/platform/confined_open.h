// Opening files beneath the game's roots, so the check is the use.
//
// The roots (host_path.h: SetWriteRoots, SetReadRoots) are opened once, when they are set, and their
// descriptors are held. A path is then opened relative to the descriptor of the root it lies under,
// with openat2 and RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS: neither "..", nor a link, nor a folder
// swapped for a link between two steps leads out of the root. Where openat2 is refused (ENOSYS, or
// EPERM under a container's filter), the path is walked one component at a time with
// openat(O_NOFOLLOW) and every link is refused. Everything the engine does to a file that a script or
// a game file names acts on the descriptors these calls return (fstat, *at calls, fdopen, fdopendir).
//
// Host paths are those HostPath gives (absolute, or relative to the current folder). Every call
// fails with -1 and errno set: EACCES when the path lies outside the roots or, for writes, inside a
// version-control folder (.git, .hg, .svn, .bzr) of a root; EXDEV / ELOOP when a link leads out.
// Descriptors are close-on-exec.
#pragma once
#include <sys/types.h>

#include <string>

enum class RootAccess { kRead, kWrite };

// Opens the existing regular file `host_path` for reading beneath the read roots (the write roots
// count as read roots). Opened without blocking and checked on the descriptor: a FIFO, a device, a
// socket or a folder is refused (ENOENT), as a missing file. The descriptor is blocking again when
// returned.
int OpenRegularForRead(const std::string& host_path);
// HostPath, then OpenRegularForRead.
int OpenEngineFileForRead(const char* engine_path);

// Opens the folder `host_path` beneath the roots of `access` (O_RDONLY | O_DIRECTORY), for listing
// (fdopendir) or as the folder of *at calls.
int OpenFolderConfined(const std::string& host_path, RootAccess access);

// Opens the folder that holds `host_path` beneath the roots of `access`, and gives the path's last
// component in `last` (never empty, ".", ".." or holding '/'), so that the caller acts on that entry
// with mkdirat, unlinkat, renameat or openat(O_CREAT | O_EXCL | O_NOFOLLOW). A path that is itself a
// root has no folder beneath a root: -1 (EACCES). For kWrite, a version-control folder anywhere on
// the path (the last component included) is refused.
int OpenParentConfined(const std::string& host_path, RootAccess access, std::string* last);

// Opens `host_path` beneath the write roots with `flags` (O_WRONLY or O_RDWR, with O_CREAT, O_TRUNC
// as needed; O_NOFOLLOW and O_CLOEXEC are added) and `mode` for a new file. A final link is refused,
// and so is anything but a regular file (EACCES), opened without blocking and checked on the
// descriptor as for reads.
int OpenForWrite(const std::string& host_path, int flags, mode_t mode);

// Makes the folder `host_path` beneath the write roots (mkdirat in its opened parent). A write root
// that does not exist yet is made when it is named itself (its parent must exist), and held from
// then on. 0, or -1 with errno (EEXIST when it is there already).
int MakeFolderConfined(const std::string& host_path, mode_t mode);

// stat of the existing `host_path` beneath the roots of `access` (links inside a root followed).
bool StatConfined(const std::string& host_path, RootAccess access, struct stat* st);

// The absolute real path of the file or folder open as `fd` (from /proc/self/fd), for what must be
// handed on by name (a document to the desktop's opener, a script to the editor). Empty on failure.
std::string RealPathOfDescriptor(int fd);

// Makes the next calls walk components instead of using openat2, as where the kernel refuses it
// (tests).
void ForceComponentWalkForTests(bool on);
