// A double-precision model of what the GPU path shows: the quad's texture positions at whole output
// pixels, point taps clamped to the texture, and the filtering arithmetic of shader levels 3
// (bicubic) and 2 (sharpened bilinear). Tests and the benchmark compare the GL output with it.
#pragma once
#include <cstdint>
#include <vector>

#include "graphics/gpu_quad.h"

// One output pixel's B,G,R channels (0 to 1, unclamped) for texture position (u, v).
void ModelEffectTexel(uint8_t level, const uint32_t* texels, int32_t tex_width, int32_t tex_height, double u, double v,
                      double bgr[3]);
// The out_width x out_height frame (B,G,R,A with A 0xFF, rows top-down): black where the quad does
// not reach.
std::vector<uint32_t> ModelEffectFrame(uint8_t level, const uint32_t* texels, int32_t tex_width, int32_t tex_height,
                                       const QuadPlacement& place, int32_t out_width, int32_t out_height);
// The largest difference of one B, G or R channel between two frames of the same size.
int MaxChannelDifference(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b);
