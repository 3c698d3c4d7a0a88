// The CG side of save data: a CG's record image and pixels into an entry, and a CG made again from
// one.
#pragma once

// Installs the CG service of save data (start-up, and tests that save or load CGs).
void InstallCgSaveService();
