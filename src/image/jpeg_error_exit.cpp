#include "image/jpeg_error_exit.h"

namespace {

// Warnings about damaged data are not shown: the decode goes on and fails or succeeds by itself.
void JpegSilentOutput(j_common_ptr) {}

}  // namespace

void JpegErrorExit(j_common_ptr cinfo) {
  JpegErrorManager* manager = reinterpret_cast<JpegErrorManager*>(cinfo->err);
  longjmp(manager->jump, 1);
}

jpeg_error_mgr* JpegInitErrorManager(JpegErrorManager* manager) {
  jpeg_error_mgr* pub = jpeg_std_error(&manager->pub);
  pub->error_exit = JpegErrorExit;
  pub->output_message = JpegSilentOutput;
  return pub;
}
