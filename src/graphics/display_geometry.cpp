/*
 * Holds the global display record and zeroes it field by field, as its atomic members forbid whole
 * assignment.
 */
#include "graphics/display_geometry.h"

DisplayGeometryRecord DisplayGeometry;

void ResetDisplayGeometry() {
  DisplayGeometryRecord& d = DisplayGeometry;
  d.desktop_width.store(0);
  d.desktop_height.store(0);
  d.colour_depth = d.refresh_rate = 0;
  d.output_width = d.output_height = d.draw_width = d.draw_height = 0;
  d.fullscreen_depth = 0;
}
