// Declares script variables in the variable table for a test: shape `dims` (none for a single
// value), every element set to `value`.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "script/vars/variables.h"

inline void DeclareInt(uint32_t id, std::vector<uint32_t> dims, int64_t value) {
  ASSERT_EQ(SetVariableShape(id, kVarTypeInt, static_cast<uint8_t>(dims.size()), dims.data()), 0);
  ASSERT_EQ(AllocIntArray(id, value), 0);
}
inline void DeclareFloat(uint32_t id, std::vector<uint32_t> dims, double value) {
  ASSERT_EQ(SetVariableShape(id, kVarTypeFloat, static_cast<uint8_t>(dims.size()), dims.data()), 0);
  ASSERT_EQ(AllocFloatArray(id, value), 0);
}
inline void DeclareString(uint32_t id, std::vector<uint32_t> dims, const std::string& value) {
  ASSERT_EQ(SetVariableShape(id, kVarTypeString, static_cast<uint8_t>(dims.size()), dims.data()), 0);
  ASSERT_EQ(AllocStringArray(id, value.data(), static_cast<uint32_t>(value.size())), 0);
}
