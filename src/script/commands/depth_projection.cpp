#include "script/commands/depth_projection.h"

#include <cmath>

#include "script/vars/variables.h"
#include "script/vm/command_args.h"
#include "script/vm/command_slots.h"

namespace {

// A percentage that doubles for every 100 units by which b5 + b27 exceeds s.
double DepthScale(const double b[kDepthFloatInputs], double s) {
  return 100.0 * std::pow(2.0, (b[5] - s + b[27]) / 100.0);
}

}  // namespace

void ComputeDepthProjection(const int64_t a[kDepthIntInputs], const double b[kDepthFloatInputs],
                            double out[kDepthOutputs]) {
  if (a[7] != 0) {
    out[0] = b[13] - b[18] * b[16] / 100.0;
    out[1] = b[14] - b[19] * b[17] / 100.0;
    out[2] = b[16];
    out[3] = b[17];
    return;
  }
  const double p20 = b[20] / 100.0;
  const double p21 = b[21] / 100.0;
  const double h5 = static_cast<double>(a[5] / 2);
  const double h6 = static_cast<double>(a[6] / 2);
  const double z1 = DepthScale(b, b[8]);
  const double x0 = (h5 + b[11] * p20) + ((b[6] - b[9]) - p20 * b[3]) * z1 / 100.0;
  const double y0 = (h6 + b[12] * p21) + ((b[7] - b[10]) - p21 * b[4]) * z1 / 100.0;
  double zs;
  double x;
  double y;
  if (a[1] == a[2]) {
    zs = DepthScale(b, b[15]);
    x = x0;
    y = y0;
  } else if (a[4] == 0) {
    zs = DepthScale(b, b[15]);
    x = (x0 + b[9] * z1 / 100.0) + (b[13] * p20 - b[18]) * zs / 100.0;
    y = (y0 + z1 * b[10] / 100.0) + (b[14] * p21 - b[19]) * zs / 100.0;
  } else {
    zs = DepthScale(b, b[24]);
    x = (x0 + b[9] * z1 / 100.0) + ((b[13] + b[22]) * p20 - b[18] - b[25]) * zs / 100.0;
    y = (y0 + z1 * b[10] / 100.0) + ((b[14] + b[23]) * p21 - b[19] - b[26]) * zs / 100.0;
  }
  out[0] = x + (100.0 - b[16]) * b[18] * zs / 10000.0;
  out[1] = y + (100.0 - b[17]) * b[19] * zs / 10000.0;
  out[2] = (b[16] / 100.0) * zs;
  out[3] = zs * (b[17] / 100.0);
}

int32_t CmdDepthProjection() {
  if (DecodeCommandArgs(kSlotDepthProjection) != 0) return -1;
  if (!ArgGiven(0) || !ArgGiven(1)) return 0;
  const uint32_t int_var = ArgVarRef(0).var_id;
  const uint32_t float_var = ArgVarRef(1).var_id;
  // The element readers give 0 beyond the element count and for storage of another type; system
  // variables read through their readers.
  int64_t a[kDepthIntInputs];
  for (int i = 0; i < kDepthIntInputs; ++i) a[i] = GetIntegerElement(int_var, i);
  double b[kDepthFloatInputs];
  for (int i = 0; i < kDepthFloatInputs; ++i) b[i] = GetFloatElement(float_var, i);
  double out[kDepthOutputs];
  ComputeDepthProjection(a, b, out);
  // Each output lands only inside the array; an integer array keeps the truncated value.
  for (int i = 0; i < kDepthOutputs; ++i) SetArrayElementFloat(float_var, kDepthFirstOutput + i, out[i]);
  return 0;
}
