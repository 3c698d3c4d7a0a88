// The depth projection's arithmetic on plain values.
#include <gtest/gtest.h>

#include "script/commands/depth_projection.h"

namespace {

struct Inputs {
  int64_t a[kDepthIntInputs] = {};
  double b[kDepthFloatInputs] = {};
};

void Project(const Inputs& in, double out[kDepthOutputs]) { ComputeDepthProjection(in.a, in.b, out); }

TEST(DepthProjection, DirectPlacement) {
  Inputs in;
  in.a[7] = 1;
  in.b[13] = 100;
  in.b[16] = 50;
  in.b[18] = 20;
  in.b[14] = 10;
  in.b[17] = 200;
  in.b[19] = 3;
  double out[4];
  Project(in, out);
  EXPECT_DOUBLE_EQ(out[0], 90);
  EXPECT_DOUBLE_EQ(out[1], 10 - 3 * 200 / 100.0);
  EXPECT_DOUBLE_EQ(out[2], 50);
  EXPECT_DOUBLE_EQ(out[3], 200);
}

TEST(DepthProjection, CentredAtTheSameDepth) {
  Inputs in;
  in.a[5] = 641;  // halves truncate: 320
  in.a[6] = 480;
  in.b[16] = in.b[17] = 100;
  double out[4];
  Project(in, out);
  EXPECT_DOUBLE_EQ(out[0], 320);
  EXPECT_DOUBLE_EQ(out[1], 240);
  EXPECT_DOUBLE_EQ(out[2], 100);
  EXPECT_DOUBLE_EQ(out[3], 100);
  // Every 100 units of b5 double the scale, in each case.
  for (int64_t a2 : {0, 1}) {
    for (int64_t a4 : {0, 1}) {
      Inputs near = in;
      near.a[1] = 0;
      near.a[2] = a2;
      near.a[4] = a4;
      Inputs far = near;
      far.b[5] = 100;
      Inputs farther = near;
      farther.b[5] = -100;
      double o1[4], o2[4], o3[4];
      Project(near, o1);
      Project(far, o2);
      Project(farther, o3);
      EXPECT_DOUBLE_EQ(o2[2], 2 * o1[2]);
      EXPECT_DOUBLE_EQ(o3[3], o1[3] / 2);
    }
  }
}

TEST(DepthProjection, OffsetCases) {
  Inputs in;
  in.a[1] = 1;  // a1 != a2
  for (int i = 3; i < kDepthFloatInputs; ++i) in.b[i] = i;
  in.b[5] = in.b[8] = in.b[15] = in.b[24] = in.b[27] = 0;  // Z1 = Zs = 100
  double out[4];
  Project(in, out);
  const double p20 = 0.2, p21 = 0.21;
  const double x0 = (0 + 11 * p20) + ((6 - 9) - p20 * 3);
  const double y0 = (0 + 12 * p21) + ((7 - 10) - p21 * 4);
  const double x3 = (x0 + 9) + (13 * p20 - 18);
  const double y3 = (y0 + 10) + (14 * p21 - 19);
  EXPECT_DOUBLE_EQ(out[0], x3 + (100 - 16) * 18 / 100.0);
  EXPECT_DOUBLE_EQ(out[1], y3 + (100 - 17) * 19 / 100.0);
  in.a[4] = 1;
  Project(in, out);
  const double x4 = (x0 + 9) + ((13 + 22) * p20 - 18 - 25);
  EXPECT_DOUBLE_EQ(out[0], x4 + (100 - 16) * 18 / 100.0);
  EXPECT_DOUBLE_EQ(out[2], 16);
}

}  // namespace
