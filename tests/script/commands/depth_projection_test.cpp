// The depth projection's arithmetic on plain values.
#include <gtest/gtest.h>

#include <cmath>

#include "script/commands/depth_projection.h"

namespace {

// Checks ComputeDepthProjection in two ways: against hand-worked numbers for single cases, then
// against a second copy of the formulas over a grid of depths and cases. Inputs starts all zero,
// so a test sets just the entries its case needs. A nonzero a[7] selects direct placement;
// otherwise a[1] against a[2], and then a[4], choose among three projected cases. Outputs 0 and 1
// are positions, while 2 and 3 are b[16] and b[17], scaled by depth unless placement is direct.
struct Inputs {
  int64_t a[kDepthIntInputs] = {};
  double b[kDepthFloatInputs] = {};
};

// The bound on out is not enforced, because the parameter is a plain pointer; the caller must
// supply room for kDepthOutputs doubles.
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
  // b[16] acts as a percentage of the offset b[18]: 100 - 20 * 50 / 100 = 90.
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
    // a[1] stays 0, so a2 = 0 gives the equal case whatever a4 is, while a2 = 1 lets a4 choose
    // between b[15] and b[24] for the scale.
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
  // This switches to the case that also reads b[22] and b[25]: x goes from -7.8 to -28.4 before
  // the last term adds 15.12.
  in.a[4] = 1;
  Project(in, out);
  const double x4 = (x0 + 9) + ((13 + 22) * p20 - 18 - 25);
  EXPECT_DOUBLE_EQ(out[0], x4 + (100 - 16) * 18 / 100.0);
  EXPECT_DOUBLE_EQ(out[2], 16);
}

// The formulas written out once more, to check every coefficient with the depths b5, b8, b15, b24
// and b27 non-zero (they decide Z1 and Zs), in each of the four cases.
void Reference(const Inputs& in, double out[4]) {
  const int64_t* a = in.a;
  const double* b = in.b;
  if (a[7] != 0) {
    out[0] = b[13] - b[18] * b[16] / 100;
    out[1] = b[14] - b[19] * b[17] / 100;
    out[2] = b[16];
    out[3] = b[17];
    return;
  }
  const double p20 = b[20] / 100, p21 = b[21] / 100;
  const double h5 = static_cast<double>(a[5] / 2), h6 = static_cast<double>(a[6] / 2);
  // Depths are exponents: b[5] = 100 with s and b[27] at 0 gives 100 * 2^1 = 200, a scale in
  // percent.
  const auto z = [&](double s) { return 100 * std::pow(2.0, (b[5] - s + b[27]) / 100); };
  const double z1 = z(b[8]);
  const double x0 = (h5 + b[11] * p20) + ((b[6] - b[9]) - p20 * b[3]) * z1 / 100;
  const double y0 = (h6 + b[12] * p21) + ((b[7] - b[10]) - p21 * b[4]) * z1 / 100;
  double x = x0, y = y0, zs = z(b[15]);
  if (a[1] != a[2] && a[4] == 0) {
    // Adding b[9] * z1 / 100 cancels the b[9] already subtracted in x0, so b[9] affects the result
    // only when a[1] equals a[2].
    x = (x0 + b[9] * z1 / 100) + (b[13] * p20 - b[18]) * zs / 100;
    y = (y0 + z1 * b[10] / 100) + (b[14] * p21 - b[19]) * zs / 100;
  } else if (a[1] != a[2]) {
    zs = z(b[24]);
    x = (x0 + b[9] * z1 / 100) + ((b[13] + b[22]) * p20 - b[18] - b[25]) * zs / 100;
    y = (y0 + z1 * b[10] / 100) + ((b[14] + b[23]) * p21 - b[19] - b[26]) * zs / 100;
  }
  out[0] = x + (100 - b[16]) * b[18] * zs / 10000;
  out[1] = y + (100 - b[17]) * b[19] * zs / 10000;
  out[2] = (b[16] / 100) * zs;
  out[3] = zs * (b[17] / 100);
}

TEST(DepthProjection, EveryDepthCoefficientInEveryCase) {
  struct Depths {
    double b5, b8, b15, b24, b27;
  };
  // The first five rows set one depth each, so a wrong coefficient shows up alone; the last two
  // combine them, with negative values in the final row.
  const Depths depths[] = {{37, 0, 0, 0, 0}, {0, 53, 0, 0, 0},     {0, 0, 71, 0, 0},        {0, 0, 0, 29, 0},
                           {0, 0, 0, 0, 43}, {37, 53, 71, 29, 43}, {-120, 15, -40, 66, 210}};
  // a1, a2, a4, a7: case 1 (direct), 2 (a1 = a2), 3 (a4 = 0), 4.
  const int64_t cases[][4] = {{0, 0, 0, 1}, {3, 3, 0, 0}, {1, 2, 0, 0}, {1, 2, 5, 0}};
  for (const Depths& d : depths) {
    for (const auto& c : cases) {
      Inputs in;
      in.a[1] = c[0];
      in.a[2] = c[1];
      in.a[4] = c[2];
      in.a[7] = c[3];
      in.a[5] = 801;
      // Halving truncates toward zero: -599 / 2 is -299, where rounding down would give -300.
      in.a[6] = -599;
      // This fill must come before the five depths are set, or it would overwrite them.
      for (int i = 3; i < kDepthFloatInputs; ++i) in.b[i] = 1.5 * i + 0.25 * (i % 7);
      in.b[5] = d.b5;
      in.b[8] = d.b8;
      in.b[15] = d.b15;
      in.b[24] = d.b24;
      in.b[27] = d.b27;
      double got[4], want[4];
      Project(in, got);
      Reference(in, want);
      for (int k = 0; k < 4; ++k) {
        EXPECT_DOUBLE_EQ(got[k], want[k])
            << "output " << k << ", case a7=" << c[3] << " a4=" << c[2] << " a1=" << c[0] << ", b5 " << d.b5 << " b8 "
            << d.b8 << " b15 " << d.b15 << " b24 " << d.b24 << " b27 " << d.b27;
      }
    }
  }
}

}  // namespace
