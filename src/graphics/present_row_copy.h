// The windows' copies of viewed pixels into what they hand the window system, shared among the
// calling thread and the pixel workers.
#pragma once

// Installs the copier for the windows (while the roots are shown in place: the copies then run on
// the GUI thread, which also composes). false: the calling thread alone copies again.
void InstallPresentRowCopier(bool install);
