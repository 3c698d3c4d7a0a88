// The IPA fonts as the only installed fonts, for tests that draw with the real font service.
#pragma once
#include <stdlib.h>

#include <string>

// Points fontconfig at the test configuration; call before the first font call of the program.
inline void UseTestFontList() { setenv("FONTCONFIG_FILE", KX_SOURCE_DIR "/tests/support/fonts/ipa_fonts.conf", 1); }
