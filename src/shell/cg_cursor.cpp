#include "shell/cg_cursor.h"

#include <algorithm>
#include <string>

#include "graphics/cg_record.h"
#include "platform/notice.h"
#include "platform/text_sjis.h"
#include "platform/window_host.h"
#include "script/object_tree.h"

void ShowPictureFailureBox(const char* what, bool icon_stage) {
  // The picture's bitmaps could not be made / the cursor or icon could not be made from them.
  const std::string text = std::string(what) + (icon_stage ? Utf8ToCp932(" CreateIconIndirect エラー")
                                                           : Utf8ToCp932(" CreateDIBSection エラー"));
  GetNoticeBackend()->notice("", text.c_str());
}

bool CreateCursorFromCg(ObjectTreeNode* node, int32_t hot_x, int32_t hot_y) {
  const CgRecord* cg = CgRecordOf(node);
  if (!cg || !cg->pixels || cg->width < 1 || cg->height < 1) {
    ShowPictureFailureBox("CURSOR", false);
    // The previous picture cursor is gone: the arrow stands in.
    HostSetCursorShape(HostCursorShape::kArrow);
    return false;
  }
  // A hot spot outside the picture would point nowhere: it is kept at the nearest edge.
  hot_x = std::clamp(hot_x, 0, cg->width - 1);
  hot_y = std::clamp(hot_y, 0, cg->height - 1);
  if (!HostSetCursorImage(cg->pixels, cg->width, cg->height, hot_x, hot_y)) {
    ShowPictureFailureBox("CURSOR", true);
    HostSetCursorShape(HostCursorShape::kArrow);
    return false;
  }
  return true;
}

int FindCgForHostPicture(const char* path, ObjectTreeNode** node) {
  char resolved[kTreePathSize];
  *node = nullptr;
  if (ResolveTreePath(resolved, path, CgCurrentDir, 0) < 0) return -1;
  *node = FindTreeNode(&CgTreeRoot, resolved, 2);
  return 0;
}
