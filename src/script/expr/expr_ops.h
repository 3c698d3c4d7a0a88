// The evaluator's opcode handlers, installed into ExprOpTable by opcode byte. The frequent ones are
// inline (expr_ops_inline.h) so that the run loop executes them without a call.
#pragma once

#include "script/expr/expr_ops_inline.h"

int ExprOpSubscriptEnd();  // 0x29 ')'
int ExprOpPushF64();       // 0x46 'F'
int ExprOpString();        // 0x4D 'M'
int ExprOpArrayBegin();    // 0x56 'V'
int ExprOpToNumber();      // 0x69 'i'
int ExprOpToString();      // 0x73 's'

// Inline in expr_ops_inline.h: 0x21 '!' ExprOpNotEqual, 0x25 '%' ExprOpMod, 0x26 '&' ExprOpLogicalAnd,
// 0x2A '*' ExprOpMul, 0x2B '+' ExprOpAdd, 0x2D '-' ExprOpSub, 0x2F '/' ExprOpDiv, 0x3C '<' ExprOpLess,
// 0x3D '=' ExprOpEqual, 0x3E '>' ExprOpGreater, 0x41 'A' ExprOpBitAnd, 0x42 'B' ExprOpPushI8,
// 0x48 'H' ExprOpPushVar, 0x49 'I' ExprOpPushI32, 0x4C 'L' ExprOpPushI64, 0x4F 'O' ExprOpBitOr,
// 0x52 'R' ExprOpNegate, 0x53 'S' ExprOpLessEqual, 0x57 'W' ExprOpPushI16, 0x5A 'Z' ExprOpGreaterEqual,
// 0x5E '^' ExprOpBitXor, 0x76 'v' ExprOpVarRef, 0x7C '|' ExprOpLogicalOr.

// Every opcode byte without a handler: error 900030.
int ExprOpInvalid();
// 0x48, 0x56 and 0x76 while variables are denied: sets ExprDeniedFlag and fails without a message.
int ExprOpDenied();
