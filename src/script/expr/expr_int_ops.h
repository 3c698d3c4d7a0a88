// The integer operators of the language, written once: the evaluator's handlers, its compiled forms
// and the assignment operators all use these. Signed 64-bit, wrapping; division and remainder
// truncate toward zero, and the most negative value divided by -1 gives itself (remainder 0).
#pragma once
#include <cstdint>

namespace expr_int {

inline int64_t Wrap(uint64_t v) { return static_cast<int64_t>(v); }
inline uint64_t U(int64_t v) { return static_cast<uint64_t>(v); }

inline int64_t Add(int64_t a, int64_t b) { return Wrap(U(a) + U(b)); }
inline int64_t Sub(int64_t a, int64_t b) { return Wrap(U(a) - U(b)); }
inline int64_t Mul(int64_t a, int64_t b) { return Wrap(U(a) * U(b)); }
inline int64_t Neg(int64_t a) { return Wrap(0 - U(a)); }
// b must not be 0: the callers decide what a zero divisor gives.
inline int64_t Div(int64_t a, int64_t b) { return b == -1 ? Neg(a) : a / b; }
inline int64_t Mod(int64_t a, int64_t b) { return b == -1 ? 0 : a % b; }

}  // namespace expr_int
