/*
 * Defines the image and sound extension lists, both starting zero-filled.
 */
#include "image/media_extensions.h"

ExtensionListRecord ImageExtensionList = {};
ExtensionListRecord SoundExtensionList = {};
