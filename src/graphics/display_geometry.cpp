#include "graphics/display_geometry.h"

DisplayGeometryRecord DisplayGeometry = {};
