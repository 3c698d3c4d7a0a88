// The evaluator's opcode handlers, installed into ExprOpTable by opcode byte.
#pragma once

int ExprOpNotEqual();      // 0x21 '!'
int ExprOpMod();           // 0x25 '%'
int ExprOpLogicalAnd();    // 0x26 '&'
int ExprOpSubscriptEnd();  // 0x29 ')'
int ExprOpMul();           // 0x2A '*'
int ExprOpAdd();           // 0x2B '+'
int ExprOpSub();           // 0x2D '-'
int ExprOpDiv();           // 0x2F '/'
int ExprOpLess();          // 0x3C '<'
int ExprOpEqual();         // 0x3D '='
int ExprOpGreater();       // 0x3E '>'
int ExprOpBitAnd();        // 0x41 'A'
int ExprOpPushI8();        // 0x42 'B'
int ExprOpPushF64();       // 0x46 'F'
int ExprOpPushVar();       // 0x48 'H'
int ExprOpPushI32();       // 0x49 'I'
int ExprOpPushI64();       // 0x4C 'L'
int ExprOpString();        // 0x4D 'M'
int ExprOpBitOr();         // 0x4F 'O'
int ExprOpNegate();        // 0x52 'R'
int ExprOpLessEqual();     // 0x53 'S'
int ExprOpArrayBegin();    // 0x56 'V'
int ExprOpPushI16();       // 0x57 'W'
int ExprOpGreaterEqual();  // 0x5A 'Z'
int ExprOpBitXor();        // 0x5E '^'
int ExprOpToNumber();      // 0x69 'i'
int ExprOpToString();      // 0x73 's'
int ExprOpVarRef();        // 0x76 'v'
int ExprOpLogicalOr();     // 0x7C '|'

// Every opcode byte without a handler: error 900030.
int ExprOpInvalid();
// 0x48, 0x56 and 0x76 while variables are denied: sets ExprDeniedFlag and fails without a message.
int ExprOpDenied();
