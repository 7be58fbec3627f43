/*
 * Turns the text of a formula into a flat list of calls and runs it on doubles. CompileList drives
 * the work: Tokenize finds words in the vocabulary, CheckTokens rewrites and refuses them,
 * BuildTree and VerifyTree shape them, FoldConstants computes what is fixed, and LinkCalls lays
 * out records from which BuildProgram derives the steps that RunCallList executes. Records and
 * steps hold raw addresses of variables, constants and earlier results, so a linked list must not
 * be resized. An expression has to be added before it is evaluated, and whoever swaps a word has
 * to patch and rebuild the lists that use it.
 */
#include "util/expression_parser.h"

#include <QLocale>

#include <array>
#include <cmath>
#include <cstdio>
#include <limits>
#include <random>

#if defined(__SSE2__) && defined(__x86_64__)
#include <emmintrin.h>
#endif

namespace tuvo {

namespace {

// The result when there is nothing to run (no list, an empty one or a negative index), and of a
// NaN divided by zero; none of these raises.
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();
const double kPi = 3.1415926535897932385;

// Shared by BuildTree, for an empty argument or a function without its bracket, and VerifyTree,
// for an operand that was not supplied.
const char* const kSyntaxTooFew =
    "Error in math expression: Syntax error: function or operand has too few arguments";

// ---------------------------------------------------------------------------
// Evaluation routines. They never allocate; math errors raise.

inline double Op(const TCallRecord& r, int i) { return *r.operands[i]; }

// The evaluator's loop holds every operation: they must stay in it, not become calls.
#define TUVO_STEP_INLINE [[gnu::always_inline]] inline

// A NaN out of numbers is an invalid operation; an infinity out of finite numbers an overflow.
[[noreturn, gnu::noinline]] void RaiseFor(double v) {
  if (std::isnan(v)) throw EInvalidOp();
  throw EOverflow();
}
// Judges a result by its operand: 1e200 squared is infinite from a finite number and raises
// EOverflow, the sine of infinity is NaN from a number and raises EInvalidOp, while a NaN or
// infinity that came in is passed on. The finite case returns first because nearly every step
// takes it.
TUVO_STEP_INLINE double Checked(double v, double a) {
  if (std::isfinite(v)) [[likely]] return v;
  if (std::isnan(v) ? !std::isnan(a) : std::isfinite(a)) RaiseFor(v);
  return v;
}
// With two operands, either one can excuse the result: infinity + 1 stays infinite without an
// error, 1e308 * 10 raises EOverflow, and infinity - infinity raises EInvalidOp because neither
// operand was NaN.
TUVO_STEP_INLINE double Checked(double v, double a, double b) {
  if (std::isfinite(v)) [[likely]] return v;
  if (std::isnan(v) ? !std::isnan(a) && !std::isnan(b) : std::isfinite(a) && std::isfinite(b)) RaiseFor(v);
  return v;
}

// Rounds half to even into 64 bits; NaN or a value out of range is an invalid operation.
inline int64_t RoundToInt64(double x) {
  // The bounds are 2^63 - 1024, the last double below 2^63, and its negative. The test is written
  // as a negated "inside" so that NaN, for which both comparisons are false, also takes the slow
  // way.
  if (!(x > -9223372036854774784.0 && x < 9223372036854774784.0)) {
    // NaN, or near or beyond the 64-bit edge: the slow, exact way.
    if (std::isnan(x)) throw EInvalidOp();
    const double r = std::nearbyint(x);
    // The upper bound is exclusive and the lower inclusive because -2^63 fits in 64 bits and 2^63
    // does not; converting a double out of range would be undefined.
    if (!(r >= -9223372036854775808.0 && r < 9223372036854775808.0)) throw EInvalidOp();
    return static_cast<int64_t>(r);
  }
#if defined(__SSE2__) && defined(__x86_64__)
  return _mm_cvtsd_si64(_mm_set_sd(x));  // the current rounding mode: half to even
#else
  return static_cast<int64_t>(std::nearbyint(x));
#endif
}

// One generator per thread, seeded at its first use there, so that parsers running on several
// threads share no random state.
std::mt19937_64& Rng() {
  thread_local std::mt19937_64 rng{std::random_device{}()};
  return rng;
}

// Keeps the top 53 of 64 bits, as many as a double holds exactly, and scales by 2^-53. The largest
// value is (2^53 - 1) / 2^53, so 1 is never returned.
double Uniform01() { return static_cast<double>(Rng()() >> 11) * 0x1.0p-53; }

double PowerOf(double a, double b) {
  // Tested before the call, since pow would give an infinity here and Checked would report an
  // overflow instead of a division by zero. A negative base with a fractional exponent needs no
  // such test: its NaN becomes EInvalidOp.
  if (a == 0 && b < 0) throw EZeroDivide();
  return Checked(std::pow(a, b), a, b);
}

// By repeated squaring, as whole powers always were: exact for small powers and fast.
double IntPowerOf(double a, double b) {
  // The exponent is rounded half to even, so 2.5 counts as 2; one that is NaN or does not fit 64
  // bits raises EInvalidOp.
  const int64_t n = RoundToInt64(b);
  if (a == 0 && n < 0) throw EZeroDivide();
  // The magnitude is taken in unsigned arithmetic because negating the smallest int64_t would
  // overflow.
  uint64_t e = n < 0 ? 0 - static_cast<uint64_t>(n) : static_cast<uint64_t>(n);
  // Each set bit of e multiplies in the matching square. For 3^5, e is 101 in binary: r becomes 3,
  // base goes to 9 and then 81, and the last bit makes r 243.
  double r = 1, base = a;
  while (e) {
    if (e & 1) r *= base;
    e >>= 1;
    // The square after the last bit would be read by nobody, so it is not computed.
    if (e) base *= base;
  }
  // A negative exponent inverts at the end: 2^-3 is 1 / 8. If r overflowed on the way, as for
  // 10^-400, its inverse is 0, which is finite and raises nothing.
  return Checked(n < 0 ? 1 / r : r, a);
}

// The domain errors of all logarithms here: zero is a division by zero, a negative number an
// invalid operation. NaN fails both comparisons and comes out as NaN.
TUVO_STEP_INLINE double Ln(double a) {
  if (a == 0) throw EZeroDivide();
  if (a < 0) throw EInvalidOp();
  return std::log(a);
}

void FRandom(TCallRecord& r) { r.result = Uniform01(); }
// Iterative so that a huge operand cannot exhaust the stack; beyond 170! no double holds it.
void FFactorial(TCallRecord& r) {
  const double x = Op(r, 0);
  if (std::isnan(x)) throw EInvalidOp();
  // The operand is rounded to a whole number first, so 4.6! is 5! = 120.
  const double n = std::nearbyint(x);
  // n is whole here, so this catches 1, 0 and every negative number, all of which give 1.
  if (n <= 1.1) {
    r.result = 1;
  } else if (n > 170) {
    // Beyond a double's range: an overflow, unless the operand was infinite already.
    r.result = Checked(kInf, x);
  } else {
    double f = 1;
    for (int i = 2; i <= static_cast<int>(n); ++i) f *= i;
    r.result = f;
  }
}
// Writes through the operand's address, so the variable itself stays changed after the run. The
// result is the new value, whether the sign stood before or after the name.
void FIncrement(TCallRecord& r) { r.result = ++*r.operands[0]; }
void FDecrement(TCallRecord& r) { r.result = --*r.operands[0]; }
// 50% gives 0.5. Scaling by a factor below one cannot overflow, so the result goes unchecked.
void FPercent(TCallRecord& r) { r.result = Op(r, 0) * 0.01; }
TUVO_STEP_INLINE double NegateOf(double a) { return -a; }
void FNegate(TCallRecord& r) { r.result = NegateOf(Op(r, 0)); }
void FIdentity(TCallRecord& r) { r.result = Op(r, 0); }
void FPower(TCallRecord& r) { r.result = PowerOf(Op(r, 0), Op(r, 1)); }
// The short way gives what IntPowerOf would give for 2, where the loop also ends with a single a *
// a.
TUVO_STEP_INLINE double IntPowerOfWhole(double a, double b) {
  return b == 2 ? Checked(a * a, a) : IntPowerOf(a, b);  // squares are by far the most common
}
void FIntPower(TCallRecord& r) { r.result = IntPowerOfWhole(Op(r, 0), Op(r, 1)); }
TUVO_STEP_INLINE double MultiplyOf(double a, double b) { return Checked(a * b, a, b); }
void FMultiply(TCallRecord& r) { r.result = MultiplyOf(Op(r, 0), Op(r, 1)); }
// 0 / 0 is an invalid operation, anything else over 0 a division by zero. Kept out of line so that
// the throwing code does not swell the evaluator's loop.
[[noreturn, gnu::noinline]] void RaiseDivideByZero(double a) {
  if (a == 0) throw EInvalidOp();
  throw EZeroDivide();
}
TUVO_STEP_INLINE double DivideOf(double a, double b) {
  // Zero divisors are settled before the division; afterwards the infinity of 1 / 0 would be
  // reported as an overflow. A NaN over zero passes through quietly.
  if (b == 0) [[unlikely]] {
    if (std::isnan(a)) return kNaN;
    RaiseDivideByZero(a);
  }
  return Checked(a / b, a, b);
}
void FDivide(TCallRecord& r) { r.result = DivideOf(Op(r, 0), Op(r, 1)); }
// Both operands are rounded to 64-bit integers before dividing, and the quotient is cut toward
// zero: 7.6 div 2.5 is 8 / 2 = 4, and -7 div 2 is -3.
void FDiv(TCallRecord& r) {
  const int64_t a = RoundToInt64(Op(r, 0)), b = RoundToInt64(Op(r, 1));
  // Whole-number division reports a zero divisor with its own exception, EDivByZero, not the
  // EZeroDivide of the / operator.
  if (b == 0) throw EDivByZero();
  if (a == std::numeric_limits<int64_t>::min() && b == -1) {
    r.result = 9223372036854775808.0;  // the one quotient 64 bits cannot hold
    return;
  }
  r.result = static_cast<double>(a / b);
}
void FMod(TCallRecord& r) {
  const int64_t a = RoundToInt64(Op(r, 0)), b = RoundToInt64(Op(r, 1));
  if (b == 0) throw EDivByZero();
  // The remainder has the sign of the first operand: -7 mod 3 is -1. A divisor of -1 leaves 0 for
  // every number and is answered directly, because the smallest int64_t % -1 is undefined in C++.
  r.result = b == -1 ? 0.0 : static_cast<double>(a % b);
}
TUVO_STEP_INLINE double AddOf(double a, double b) { return Checked(a + b, a, b); }
void FAdd(TCallRecord& r) { r.result = AddOf(Op(r, 0), Op(r, 1)); }
TUVO_STEP_INLINE double SubtractOf(double a, double b) { return Checked(a - b, a, b); }
void FSubtract(TCallRecord& r) { r.result = SubtractOf(Op(r, 0), Op(r, 1)); }
TUVO_STEP_INLINE double GreaterOf(double a, double b) { return a > b ? 1 : 0; }
// The 1e-30 counts only close to zero: 0 >= 1e-31 holds, but adding it to 1 changes nothing, so
// ordinary values are compared exactly.
TUVO_STEP_INLINE double GreaterEqualOf(double a, double b) { return a + 1e-30 >= b ? 1 : 0; }
TUVO_STEP_INLINE double LessEqualOf(double a, double b) { return b + 1e-30 >= a ? 1 : 0; }
TUVO_STEP_INLINE double LessOf(double a, double b) { return a < b ? 1 : 0; }
// Numbers count as different when more than 1e-30 apart. Rounding noise of ordinary values is far
// above that: 0.1 + 0.2 and 0.3 differ by about 5e-17 and are not equal here.
TUVO_STEP_INLINE double NotEqualOf(double a, double b) { return std::fabs(a - b) > 1e-30 ? 1 : 0; }
TUVO_STEP_INLINE double EqualOf(double a, double b) { return std::fabs(a - b) < 1e-30 ? 1 : 0; }
void FGreater(TCallRecord& r) { r.result = GreaterOf(Op(r, 0), Op(r, 1)); }
void FGreaterEqual(TCallRecord& r) { r.result = GreaterEqualOf(Op(r, 0), Op(r, 1)); }
void FLessEqual(TCallRecord& r) { r.result = LessEqualOf(Op(r, 0), Op(r, 1)); }
void FLess(TCallRecord& r) { r.result = LessOf(Op(r, 0), Op(r, 1)); }
void FNotEqual(TCallRecord& r) { r.result = NotEqualOf(Op(r, 0), Op(r, 1)); }
void FEqual(TCallRecord& r) { r.result = EqualOf(Op(r, 0), Op(r, 1)); }
// Rounds, keeps the low byte and flips its lowest bit: 0 gives 1, 1 gives 0, and 2 gives 3, which
// FIf still takes as true.
void FNot(TCallRecord& r) { r.result = static_cast<double>((RoundToInt64(Op(r, 0)) & 0xFF) ^ 1); }
// Works on all bits of the rounded operands, so 6 or 1 is 7, while the 0 and 1 of comparisons act
// as plain logic. Both sides have been computed by then; nothing is cut short.
void FOr(TCallRecord& r) { r.result = static_cast<double>(RoundToInt64(Op(r, 0)) | RoundToInt64(Op(r, 1))); }
void FAnd(TCallRecord& r) { r.result = static_cast<double>(RoundToInt64(Op(r, 0)) & RoundToInt64(Op(r, 1))); }
void FXor(TCallRecord& r) { r.result = static_cast<double>(RoundToInt64(Op(r, 0)) ^ RoundToInt64(Op(r, 1))); }
void FAssign(TCallRecord& r) {
  *r.operands[0] = Op(r, 1);
  // Read back after the write, so the value of an assignment is the value just stored and can be
  // used further in the same expression.
  r.result = Op(r, 0);
}
TUVO_STEP_INLINE double ExpOf(double a) { return Checked(std::exp(a), a); }
void FExp(TCallRecord& r) { r.result = ExpOf(Op(r, 0)); }
// The condition is rounded and its low byte tested, so 0.4 is false and so is 256. Both choices
// were computed by earlier records: if(x=0, 0, 1/x) still raises for x = 0.
void FIf(TCallRecord& r) { r.result = (RoundToInt64(Op(r, 0)) & 0xFF) != 0 ? Op(r, 1) : Op(r, 2); }
void FRandG(TCallRecord& r) {
  // The distribution may keep state from one draw to the next, so it is per thread like the
  // generator it draws from.
  thread_local std::normal_distribution<double> normal;
  r.result = Op(r, 0) + normal(Rng()) * Op(r, 1);
}
TUVO_STEP_INLINE double SqrOf(double a) { return Checked(a * a, a); }
void FSqr(TCallRecord& r) { r.result = SqrOf(Op(r, 0)); }
[[noreturn, gnu::noinline]] void RaiseInvalidOp() { throw EInvalidOp(); }
// Only numbers below zero raise; NaN and negative zero fail the comparison and go to sqrt, which
// returns them unchanged.
TUVO_STEP_INLINE double SqrtOf(double a) {
  if (a < 0) [[unlikely]] RaiseInvalidOp();
  return std::sqrt(a);
}
void FSqrt(TCallRecord& r) { r.result = SqrtOf(Op(r, 0)); }
TUVO_STEP_INLINE double AbsOf(double a) { return std::fabs(a); }
void FAbs(TCallRecord& r) { r.result = AbsOf(Op(r, 0)); }
// Halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4. The value stays a double, so
// numbers beyond 64 bits are no error.
void FRound(TCallRecord& r) { r.result = std::nearbyint(Op(r, 0)); }
void FTrunc(TCallRecord& r) { r.result = std::trunc(Op(r, 0)); }
TUVO_STEP_INLINE double LnOf(double a) { return Ln(a); }
void FLn(TCallRecord& r) { r.result = LnOf(Op(r, 0)); }
void FLog10(TCallRecord& r) {
  Ln(Op(r, 0));  // the same domain errors
  r.result = std::log10(Op(r, 0));
}
void FLogN(TCallRecord& r) {
  // The base is the first operand: logN(2, 8) is ln 8 / ln 2 = 3. The number's logarithm is taken
  // first, so its error wins when both operands are bad.
  const double num = Ln(Op(r, 1)), den = Ln(Op(r, 0));
  // Base 1 has the logarithm 0. For the number 1 that is 0 / 0, an invalid operation; for other
  // numbers it is a division by zero.
  if (den == 0) {
    if (num == 0) throw EInvalidOp();
    throw EZeroDivide();
  }
  r.result = num / den;
}
// With a NaN on either side the comparison is false, so this returns b and MinOf returns a:
// whether the NaN survives depends on where it stands.
TUVO_STEP_INLINE double MaxOf(double a, double b) { return a >= b ? a : b; }
TUVO_STEP_INLINE double MinOf(double a, double b) { return a > b ? b : a; }
void FMax(TCallRecord& r) { r.result = MaxOf(Op(r, 0), Op(r, 1)); }
void FMin(TCallRecord& r) { r.result = MinOf(Op(r, 0), Op(r, 1)); }
TUVO_STEP_INLINE double SinOf(double a) { return Checked(std::sin(a), a); }
TUVO_STEP_INLINE double CosOf(double a) { return Checked(std::cos(a), a); }
TUVO_STEP_INLINE double TanOf(double a) { return Checked(std::tan(a), a); }
void FSin(TCallRecord& r) { r.result = SinOf(Op(r, 0)); }
void FCos(TCallRecord& r) { r.result = CosOf(Op(r, 0)); }
void FTan(TCallRecord& r) { r.result = TanOf(Op(r, 0)); }
// Outside -1 to 1 the library returns NaN, which Checked turns into EInvalidOp since the operand
// was a number.
void FArcSin(TCallRecord& r) { r.result = Checked(std::asin(Op(r, 0)), Op(r, 0)); }
void FArcCos(TCallRecord& r) { r.result = Checked(std::acos(Op(r, 0)), Op(r, 0)); }
// The operands are y, then x: arctan2(1, -1) is 3/4 of pi, a quadrant that a plain arctangent of
// the quotient could not tell.
void FArcTan2(TCallRecord& r) { r.result = std::atan2(Op(r, 0), Op(r, 1)); }
void FArcTan(TCallRecord& r) { r.result = std::atan2(Op(r, 0), 1.0); }
void FSinh(TCallRecord& r) { r.result = Checked(std::sinh(Op(r, 0)), Op(r, 0)); }
void FCosh(TCallRecord& r) { r.result = Checked(std::cosh(Op(r, 0)), Op(r, 0)); }
void FTanh(TCallRecord& r) { r.result = std::tanh(Op(r, 0)); }
void FArcSinh(TCallRecord& r) { r.result = std::asinh(Op(r, 0)); }
void FArcCosh(TCallRecord& r) { r.result = Checked(std::acosh(Op(r, 0)), Op(r, 0)); }
void FArcTanh(TCallRecord& r) {
  const double x = Op(r, 0);
  // The two poles are caught first so that they count as a division by zero; atanh would return an
  // infinity there, which Checked would call an overflow.
  if (x == 1 || x == -1) throw EZeroDivide();
  r.result = Checked(std::atanh(x), x);
}
void FDegToRad(TCallRecord& r) { r.result = Checked(Op(r, 0) * (kPi / 180), Op(r, 0)); }
void FRadToDeg(TCallRecord& r) { r.result = Checked(Op(r, 0) * (180 / kPi), Op(r, 0)); }

// ---------------------------------------------------------------------------
// The evaluator's program. The common operations run inside one loop instead of through
// a call per record, and an operand that is the step just before comes from a register
// instead of through memory. Each computes what its routine computes, with the same
// helper, so that a program and its records give the same results and errors.

// Operations of one operand have two codes (operand through a, or the step before);
// of two operands three (a and b, the step before and b, a and the step before).
#define TUVO_UNARY_OPS(X) X(Negate, NegateOf) X(Sqr, SqrOf) X(Sqrt, SqrtOf) X(Abs, AbsOf) \
  X(Exp, ExpOf) X(Ln, LnOf) X(Sin, SinOf) X(Cos, CosOf) X(Tan, TanOf)
// A new entry needs a routine called F plus the name, which kCodedRoutines refers to, and a helper
// that both share. The enum, the jump labels and the step bodies all expand these lists, so their
// order agrees by construction.
#define TUVO_BINARY_OPS(X) X(Add, AddOf) X(Subtract, SubtractOf) X(Multiply, MultiplyOf) \
  X(Divide, DivideOf) X(IntPower, IntPowerOfWhole) X(Greater, GreaterOf) X(GreaterEqual, GreaterEqualOf) \
  X(LessEqual, LessEqualOf) X(Less, LessOf) X(NotEqual, NotEqualOf) X(Equal, EqualOf) X(Max, MaxOf) X(Min, MinOf)

// A step of leaf operands and the step that takes its result run as one: the inner
// operation reads a (and b), the outer one's other operand is c. The inner result is
// read by nothing else, so it is not kept.
#define TUVO_INNER_OPS(X, o, of) X(o, of, Add, AddOf, 2) X(o, of, Subtract, SubtractOf, 2) \
  X(o, of, Multiply, MultiplyOf, 2) X(o, of, Divide, DivideOf, 2) X(o, of, IntPower, IntPowerOfWhole, 2) \
  X(o, of, Negate, NegateOf, 1) X(o, of, Sqr, SqrOf, 1) X(o, of, Sqrt, SqrtOf, 1) X(o, of, Abs, AbsOf, 1) \
  X(o, of, Exp, ExpOf, 1) X(o, of, Ln, LnOf, 1) X(o, of, Sin, SinOf, 1) X(o, of, Cos, CosOf, 1) X(o, of, Tan, TanOf, 1)
// Four outer operations over fourteen inner ones in two operand positions make 112 codes, each
// with a body of its own in RunCallList.
#define TUVO_FUSED_BINARY_OPS(X) TUVO_INNER_OPS(X, Add, AddOf) TUVO_INNER_OPS(X, Subtract, SubtractOf) \
  TUVO_INNER_OPS(X, Multiply, MultiplyOf) TUVO_INNER_OPS(X, Divide, DivideOf)
// An operation of one operand over one of two leaf operands.
#define TUVO_INNER2_OPS(X, o, of) X(o, of, Add, AddOf) X(o, of, Subtract, SubtractOf) \
  X(o, of, Multiply, MultiplyOf) X(o, of, Divide, DivideOf) X(o, of, IntPower, IntPowerOfWhole)
// Eight outer operations over five inner ones make 40 codes. Squares are not among the outer ones,
// so the square of a sum runs as two steps.
#define TUVO_FUSED_UNARY_OPS(X) TUVO_INNER2_OPS(X, Negate, NegateOf) TUVO_INNER2_OPS(X, Sqrt, SqrtOf) \
  TUVO_INNER2_OPS(X, Abs, AbsOf) TUVO_INNER2_OPS(X, Exp, ExpOf) TUVO_INNER2_OPS(X, Ln, LnOf) \
  TUVO_INNER2_OPS(X, Sin, SinOf) TUVO_INNER2_OPS(X, Cos, CosOf) TUVO_INNER2_OPS(X, Tan, TanOf)

// A code is the index of its label in the jump table of RunCallList, so both must keep the same
// order. BuildProgram reaches the variants by adding 1 or 2 to a plain code, so they must directly
// follow it.
enum TStepCode : uint8_t {
  // Zero also stands for "no coded routine" and "no fusion" in BuildProgram and in the tables
  // below, so this code has to stay first.
  scCall = 0,  // the record's routine
  scEnd,       // after the last step
#define TUVO_UNARY_CODES(name, fn) sc##name, sc##name##Previous,
#define TUVO_BINARY_CODES(name, fn) sc##name, sc##name##PreviousFirst, sc##name##PreviousSecond,
// Named outer, inner, place of the inner result: scAddWithMultiplyFirst is a * b + c, and
// scSubtractWithMultiplySecond is c - a * b.
#define TUVO_FUSED_BINARY_CODES(o, of, i, ifn, n) sc##o##With##i##First, sc##o##With##i##Second,
#define TUVO_FUSED_UNARY_CODES(o, of, i, ifn) sc##o##Of##i,
  // The plain codes have to be expanded before the fused ones, because kPlainCodes takes the first
  // fused code as their number.
  TUVO_UNARY_OPS(TUVO_UNARY_CODES) TUVO_BINARY_OPS(TUVO_BINARY_CODES)
  TUVO_FUSED_BINARY_OPS(TUVO_FUSED_BINARY_CODES) TUVO_FUSED_UNARY_OPS(TUVO_FUSED_UNARY_CODES)
#undef TUVO_UNARY_CODES
#undef TUVO_BINARY_CODES
#undef TUVO_FUSED_BINARY_CODES
#undef TUVO_FUSED_UNARY_CODES
  scCodeCount
};
// The lists give 2 + 9 * 2 + 13 * 3 = 59 plain codes and 112 + 40 fused ones, 211 in all, so 45
// are left before a byte is too small.
static_assert(scCodeCount <= 256, "step codes are bytes");

// Ties the routine a record calls to its plain code and its number of operands, so that
// BuildProgram can recognise a record by its function pointer alone.
struct TCodedRoutine {
  TExprFunc routine;
  uint8_t code;
  uint8_t operands;
};
// A routine that is not listed, such as FPower, FDiv or FIf, still runs in a program, as a call
// through its record.
const TCodedRoutine kCodedRoutines[] = {
#define TUVO_UNARY_ENTRY(name, fn) {F##name, sc##name, 1},
#define TUVO_BINARY_ENTRY(name, fn) {F##name, sc##name, 2},
    TUVO_UNARY_OPS(TUVO_UNARY_ENTRY) TUVO_BINARY_OPS(TUVO_BINARY_ENTRY)
#undef TUVO_UNARY_ENTRY
#undef TUVO_BINARY_ENTRY
};

// Fused codes by the plain codes of the outer and the inner operation (0: none). Made
// at compile time, so that the tables are read-only data every process shares.
#define TUVO_FIRST_FUSED_CODE(o, of, i, ifn, n) sc##o##With##i##First,
// Only the first element is used: it is the lowest fused code, whatever operation happens to lead
// the list.
constexpr uint8_t kFusedCodes[] = {TUVO_FUSED_BINARY_OPS(TUVO_FIRST_FUSED_CODE)};
#undef TUVO_FIRST_FUSED_CODE
constexpr size_t kPlainCodes = kFusedCodes[0];  // the plain codes come first
// Each table is indexed by the outer code, then the inner one, and holds 59 * 59 bytes. Pairs that
// the constructor does not set stay 0 and are run as two steps.
struct TFusions {
  uint8_t first[kPlainCodes][kPlainCodes] = {};   // the inner result is the outer's first operand
  uint8_t second[kPlainCodes][kPlainCodes] = {};  // its second one
  uint8_t only[kPlainCodes][kPlainCodes] = {};    // the outer operation has one operand
  constexpr TFusions() {
#define TUVO_FUSED_BINARY_ENTRY(o, of, i, ifn, n) \
  first[sc##o][sc##i] = sc##o##With##i##First;    \
  second[sc##o][sc##i] = sc##o##With##i##Second;
#define TUVO_FUSED_UNARY_ENTRY(o, of, i, ifn) only[sc##o][sc##i] = sc##o##Of##i;
    // Fills one cell per pair, for example first[scAdd][scMultiply] = scAddWithMultiplyFirst. The
    // inner code is always the plain one, since only steps of leaf operands are fused.
    TUVO_FUSED_BINARY_OPS(TUVO_FUSED_BINARY_ENTRY) TUVO_FUSED_UNARY_OPS(TUVO_FUSED_UNARY_ENTRY)
#undef TUVO_FUSED_BINARY_ENTRY
#undef TUVO_FUSED_UNARY_ENTRY
  }
};
constexpr TFusions kFusions{};

// Position from 1 of Text1 inside Text2; 0 when absent (an empty Text1 is absent too).
double StrPos(std::string_view text1, std::string_view text2) {
  // Needed because find places an empty text at offset 0, which would come out as position 1.
  if (text1.empty()) return 0;
  const size_t p = text2.find(text1);
  return p == std::string_view::npos ? 0 : static_cast<double>(p + 1);
}

// Capital letters are not accepted here or in IsLetter: CompileList lowers the text before it is
// cut into tokens.
bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return c >= 'a' && c <= 'z'; }
bool IsNameChar(char c) { return IsDigit(c) || IsLetter(c) || c == '_'; }

// Needs a word, as does IsStringLiteral; the two tests after them accept null, which CheckTokens
// uses for a missing neighbour.
bool IsConstantWord(const TExprWord* w) { return w->Is(wcConstant | wcString); }
bool IsStringLiteral(const TExprWord* w) { return w->Is(wcString); }
bool IsNumberLiteral(const TExprWord* w) { return w && w->Is(wcLiteral); }
bool IsType(const TExprWord* w, uint8_t type) { return w && w->WordType() == type; }

// Post-order walk without recursion: expressions nest as deep as their text is long.
template <class Children, class Visit>
void PostOrder(int32_t root, Children children, Visit visit) {
  // A node and the number of its children already visited. children(node, k) must return a
  // negative index once k is past the last child.
  struct Item {
    int32_t node;
    int32_t next;
  };
  std::vector<Item> stack{{root, 0}};
  while (!stack.empty()) {
    Item& top = stack.back();
    const int32_t child = children(top.node, top.next);
    if (child >= 0) {
      // Counted before the push, because push_back may move the stack and leave top dangling.
      ++top.next;
      stack.push_back({child, 0});
    } else {
      // The index is copied out before the pop destroys the item; visit then runs after all
      // children of the node have been visited.
      const int32_t node = top.node;
      stack.pop_back();
      visit(node);
    }
  }
}

}  // namespace

// ---------------------------------------------------------------------------

TParserSeparators SystemParserSeparators() {
  TParserSeparators s;
  const QString point = QLocale::system().decimalPoint();
  // The tokenizer compares single bytes, so a system separator is taken only when it is one ASCII
  // character; otherwise the default stays.
  if (point.size() == 1 && point.at(0).unicode() < 0x80) s.decimal = static_cast<char>(point.at(0).unicode());
  // The two must differ, or 1,5 could be a number as well as two arguments: a decimal comma moves
  // the arguments to semicolons.
  s.argument = s.decimal == ',' ? ';' : ',';
  return s;
}

std::string FormatGeneral10(double value, char decimalSeparator) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
  // Covers negative zero as well, which therefore prints without a sign.
  if (value == 0) return "0";
  char buf[40];
  // One digit before the point and nine after make ten significant ones. Rounding happens here, so
  // a carry is already in the exponent: 9.99999999996 prints as 1.000000000e+01.
  std::snprintf(buf, sizeof buf, "%.9e", value);  // d.ddddddddde[+-]xx
  std::string s(buf);
  const size_t ePos = s.find('e');
  const int exponent = std::atoi(s.c_str() + ePos + 1);
  const bool negative = s[0] == '-';
  std::string digits;
  for (size_t i = negative ? 1 : 0; i < ePos; ++i) {
    // Keeping digits alone drops the decimal point, whichever character the C locale prints for
    // it.
    if (IsDigit(s[i])) digits += s[i];
  }
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  std::string out = negative ? "-" : "";
  // Exponents from -5 to 9 are written out in full: 0.00001 and 1234567890 stay plain, 0.000001
  // becomes 1E-6.
  if (exponent >= -5 && exponent < 10) {
    if (exponent < 0) {
      out += '0';
      out += decimalSeparator;
      // For 0.00123 the exponent is -3 and the digits are 123: two zeros follow the point, then
      // the digits.
      out.append(static_cast<size_t>(-exponent - 1), '0');
      out += digits;
    } else {
      const size_t intDigits = static_cast<size_t>(exponent) + 1;
      // For 1200 the digits are 12 and four places are needed, so two zeros are added. 123.45 has
      // five digits for three places and is split after the third.
      if (digits.size() <= intDigits) {
        out += digits;
        out.append(intDigits - digits.size(), '0');
      } else {
        out += digits.substr(0, intDigits);
        out += decimalSeparator;
        out += digits.substr(intDigits);
      }
    }
  } else {
    out += digits[0];
    if (digits.size() > 1) {
      out += decimalSeparator;
      out += digits.substr(1);
    }
    out += 'E';
    // Printed without a plus sign or leading zeros: 1.5E12, 1E-7.
    out += std::to_string(exponent);
  }
  return out;
}

// ---------------------------------------------------------------------------
// The parse tree of one compilation. Nodes live in one array and refer to each
// other by index, so nothing is freed recursively.

struct TCustomExpressionParser::Tree {
  // A node with a value is a leaf read through its address; any other node becomes one call
  // record. An operand index of -1 means that the slot has not been filled yet.
  struct Node {
    TExprWord* word = nullptr;
    TExprFunc routine = nullptr;
    double* value = nullptr;  // a constant leaf's value (its operand 0)
    int32_t count = 0;
    int32_t operands[kMaxOperands] = {-1, -1, -1, -1, -1, -1};
    bool ConstantLeaf() const { return value != nullptr; }
  };
  std::vector<Node> nodes;
  int32_t root = -1;

  // May move the array, so a reference to a node must not be held across this call; callers keep
  // the index.
  int32_t NewNode() {
    nodes.emplace_back();
    return static_cast<int32_t>(nodes.size() - 1);
  }
  // Hands out operand places before the operands are parsed. That fixes their order although
  // BuildTree fills them later from its stack. A seventh operand raises.
  int32_t ReserveSlot(int32_t node) {
    Node& n = nodes[static_cast<size_t>(node)];
    if (n.count >= kMaxOperands) throw EParserException("Too many arguments");
    return n.count++;
  }
};

TCustomExpressionParser::TCustomExpressionParser(TParserSeparators separators)
    : decimalSeparator_(separators.decimal), argumentSeparator_(separators.argument) {}

TCustomExpressionParser::~TCustomExpressionParser() = default;

// Holds a single expression: its index is always 0, a new text replaces the old one, and an empty
// text gives -1.
int32_t TCustomExpressionParser::AddExpression(const std::string& text) {
  if (text.empty()) return -1;
  Compile(text);
  return 0;
}

void TCustomExpressionParser::ClearExpressions() {
  ownList_.reset();
  currentList_ = nullptr;
}

bool TCustomExpressionParser::Compile(const std::string& text) {
  // Cleared first, so that a text that fails to compile leaves no current list and IsBooleanResult
  // answers false.
  currentList_ = nullptr;
  ownList_ = CompileList(text);
  currentList_ = ownList_.get();
  return true;
}

double TCustomExpressionParser::RunCallRecords(TCallList* list) {
  if (!list || list->records.empty()) return kNaN;
  // The records lie in run order, so the walk needs no pointer chase.
  TCallRecord* r = list->records.data();
  TCallRecord* const end = r + list->records.size();
  // The plain way to run a list, one call per record. Operands come before their users, so one
  // pass suffices and the last record holds the value of the whole.
  for (; r != end; ++r) r->routine(*r);
  return end[-1].result;
}

// Derives the steps from the records and has to run again whenever an operand or routine in them
// changes, since the steps hold copies of the addresses.
void TCustomExpressionParser::BuildProgram(TCallList& list) {
  std::vector<TCallRecord>& records = list.records;
  const size_t n = records.size();
  // How often each record's result is read.
  std::vector<uint32_t> reads(n, 0);
  if (n > 0) {
    const double* first = &records.front().result;
    for (const TCallRecord& r : records) {
      for (const double* p : r.operands) {
        if (!p) continue;
        // Done on integers because C++ does not define order or distance for pointers into
        // different objects, and an operand may point to a variable anywhere. An offset of three
        // record sizes means the result of record 3.
        const auto at = reinterpret_cast<uintptr_t>(p) - reinterpret_cast<uintptr_t>(first);
        if (reinterpret_cast<uintptr_t>(p) >= reinterpret_cast<uintptr_t>(first) && at % sizeof(TCallRecord) == 0 &&
            at / sizeof(TCallRecord) < n) {
          ++reads[at / sizeof(TCallRecord)];
        }
      }
    }
  }
  const TFusions& fusions = kFusions;
  list.program.clear();
  list.program.reserve(n + 1);
  // The address of the last record's result. An operand equal to it is already at hand in the
  // evaluator's value.
  const double* previous = nullptr;
  // The plain code and operand mode of the last step when it may be fused into the next.
  uint8_t lastPlain = 0, lastOperands = 0;
  for (size_t i = 0; i < n; ++i) {
    TCallRecord& r = records[i];
    TProgramStep step;
    step.record = &r;
    uint8_t plain = 0, operands = 0;
    // 0: all operands through their addresses; 1: the first is the step before; 2: the second is.
    // In (x + 1) * y the product has mode 1.
    int mode = 0;
    for (const TCodedRoutine& c : kCodedRoutines) {
      if (c.routine != r.routine) continue;
      plain = c.code;
      operands = c.operands;
      step.a = r.operands[0];
      if (operands == 1) {
        mode = r.operands[0] == previous ? 1 : 0;
      } else {
        step.b = r.operands[1];
        mode = r.operands[0] == previous ? 1 : r.operands[1] == previous ? 2 : 0;
      }
      step.code = static_cast<uint8_t>(plain + mode);
      break;
    }
    // Set for called routines too, because the evaluator also loads their results into its value.
    previous = &r.result;
    // Fusing needs a coded operation that takes the step before, which itself read only leaves. A
    // result with a second reader rules it out, since a fused step never stores the inner result.
    if (plain && mode != 0 && lastPlain && reads[i - 1] == 1) {
      const TProgramStep inner = list.program.back();
      uint8_t fused = 0;
      const double* other = nullptr;
      if (operands == 2) {
        fused = mode == 1 ? fusions.first[plain][lastPlain] : fusions.second[plain][lastPlain];
        other = mode == 1 ? step.b : step.a;
      } else if (lastOperands == 2) {
        fused = fusions.only[plain][lastPlain];
      }
      if (fused) {
        // Overwrites the inner step and stores to the outer record. For x * y + z the product's
        // step turns into scAddWithMultiplyFirst with a = x, b = y and c = z.
        list.program.back() = TProgramStep{fused, inner.a, inner.b, other, &r};
        // A fused step cannot be the inner part of another fusion, but the next step may still
        // take its result as the step before.
        lastPlain = 0;
        continue;
      }
    }
    list.program.push_back(step);
    // Only a step of leaf operands runs inside a fused one.
    lastPlain = plain && mode == 0 ? plain : 0;
    lastOperands = operands;
  }
  // The evaluator counts nothing; this step is what stops it, so a program without it would run
  // past its end.
  list.program.push_back(TProgramStep{scEnd, nullptr, nullptr, nullptr, nullptr});
}

// Needs a program built from the current records. Every step also stores its result in its record,
// because a later step that does not directly follow reads it from there.
double TCustomExpressionParser::RunCallList(TCallList* list) {
  if (!list || list->records.empty()) return kNaN;
  // Each step jumps straight to the next one's code (labels as values): no loop test
  // and no range check of a switch between two steps.
  static const void* const kCodes[] = {
      &&call, &&end,
#define TUVO_UNARY_LABELS(name, fn) &&op##name, &&op##name##Previous,
#define TUVO_BINARY_LABELS(name, fn) &&op##name, &&op##name##PreviousFirst, &&op##name##PreviousSecond,
#define TUVO_FUSED_BINARY_LABELS(o, of, i, ifn, n) &&op##o##With##i##First, &&op##o##With##i##Second,
#define TUVO_FUSED_UNARY_LABELS(o, of, i, ifn) &&op##o##Of##i,
      TUVO_UNARY_OPS(TUVO_UNARY_LABELS) TUVO_BINARY_OPS(TUVO_BINARY_LABELS)
      TUVO_FUSED_BINARY_OPS(TUVO_FUSED_BINARY_LABELS) TUVO_FUSED_UNARY_OPS(TUVO_FUSED_UNARY_LABELS)
#undef TUVO_UNARY_LABELS
#undef TUVO_BINARY_LABELS
#undef TUVO_FUSED_BINARY_LABELS
#undef TUVO_FUSED_UNARY_LABELS
  };
  // Checks the number of labels only; their order is right because the enum expands the same lists
  // in the same sequence.
  static_assert(std::size(kCodes) == scCodeCount);
  const TProgramStep* step = list->program.data();
  double value = 0;  // the result of the step before
// Stores first and then moves on, since step still has to name the record the value belongs to.
#define TUVO_NEXT_STEP           \
  step->record->result = value;  \
  ++step;                        \
  goto* kCodes[step->code]
// The number of operands of the inner operation is pasted onto this name, so that one step body
// serves inner operations of one and of two operands.
#define TUVO_INNER_1(fn) fn(*step->a)
#define TUVO_INNER_2(fn) fn(*step->a, *step->b)
  goto* kCodes[step->code];
call:
  // Routines without a code read their operands and leave their result in the record, so the value
  // is fetched from there for the step that follows.
  step->record->routine(*step->record);
  value = step->record->result;
  ++step;
  goto* kCodes[step->code];
#define TUVO_UNARY_STEPS(name, fn)        \
  op##name : value = fn(*step->a);        \
  TUVO_NEXT_STEP;                         \
  op##name##Previous : value = fn(value); \
  TUVO_NEXT_STEP;
#define TUVO_BINARY_STEPS(name, fn)                       \
  op##name : value = fn(*step->a, *step->b);              \
  TUVO_NEXT_STEP;                                         \
  op##name##PreviousFirst : value = fn(value, *step->b);  \
  TUVO_NEXT_STEP;                                         \
  op##name##PreviousSecond : value = fn(*step->a, value); \
  TUVO_NEXT_STEP;
// inner is a local that reaches neither a record nor a later step. The two bodies differ only in
// operand order, which matters for subtraction and division.
#define TUVO_FUSED_BINARY_STEPS(o, of, i, ifn, n)     \
  op##o##With##i##First : {                           \
    const double inner = TUVO_INNER_##n(ifn);         \
    value = of(inner, *step->c);                      \
  }                                                   \
  TUVO_NEXT_STEP;                                     \
  op##o##With##i##Second : {                          \
    const double inner = TUVO_INNER_##n(ifn);         \
    value = of(*step->c, inner);                      \
  }                                                   \
  TUVO_NEXT_STEP;
#define TUVO_FUSED_UNARY_STEPS(o, of, i, ifn) \
  op##o##Of##i : value = of(TUVO_INNER_2(ifn)); \
  TUVO_NEXT_STEP;
  TUVO_UNARY_OPS(TUVO_UNARY_STEPS) TUVO_BINARY_OPS(TUVO_BINARY_STEPS)
  TUVO_FUSED_BINARY_OPS(TUVO_FUSED_BINARY_STEPS) TUVO_FUSED_UNARY_OPS(TUVO_FUSED_UNARY_STEPS)
#undef TUVO_UNARY_STEPS
#undef TUVO_BINARY_STEPS
#undef TUVO_FUSED_BINARY_STEPS
#undef TUVO_FUSED_UNARY_STEPS
#undef TUVO_INNER_1
#undef TUVO_INNER_2
#undef TUVO_NEXT_STEP
end:
  return value;
}

bool TCustomExpressionParser::IsBooleanResult() const { return currentList_ && currentList_->booleanResult; }

namespace {

// The last record is the root of the expression, so its word alone decides: (a < b) + 1 ends in an
// addition and is not boolean.
bool EndsBoolean(const TCallList& list) {
  if (list.records.empty()) return false;
  const TExprWord* w = list.records.back().word;
  return w && w->WordType() == wtBoolean;
}

// Collects the address of each variable that the parser made up for an unknown name, once per list
// however often the name occurs.
void NoteGenerated(TCallList& list, const TExprWord* word, double* value) {
  if (!word->Is(wcGenerated)) return;
  if (std::find(list.generated.begin(), list.generated.end(), value) == list.generated.end()) {
    list.generated.push_back(value);
  }
}

}  // namespace

void TCustomExpressionParser::PatchList(TCallList& list, TExprWord* oldWord, TExprWord* newWord) {
  double* oldValue = oldWord->ValueAddress();
  double* newValue = newWord->ValueAddress();
  bool valueReplaced = false;
  for (TCallRecord& r : list.records) {
    // Redirects calls of the word; the loop below redirects reads of its value. A lone variable
    // needs both, because its record calls the word's routine and points to its value.
    if (r.word == oldWord) {
      r.word = newWord;
      r.routine = newWord->Routine();
    }
    if (oldValue) {
      for (double*& p : r.operands) {
        if (p == oldValue) {
          p = newValue;
          valueReplaced = true;
        }
      }
    }
  }
  // The list of made-up variables changes only if this expression really read the old one; a
  // replacement is entered only when it is made up itself.
  if (valueReplaced) {
    std::erase(list.generated, oldValue);
    if (newValue) NoteGenerated(list, newWord, newValue);
  }
  list.booleanResult = EndsBoolean(list);
  // The steps still hold the old addresses until this runs.
  BuildProgram(list);
}

void TCustomExpressionParser::ReplaceWord(TExprWord* oldWord, TExprWord* newWord) {
  // Linked records have a fixed set of operands, so a word that takes another number of them
  // cannot step in. The lists keep a bare pointer to newWord, which therefore has to outlive them.
  if (oldWord->OperandCount() != newWord->OperandCount()) {
    throw std::runtime_error(
        "Error in math expression: Cannot replace variable/function NFuntionArg doesn't match");
  }
  if (ownList_) PatchList(*ownList_, oldWord, newWord);
}

void TCustomExpressionParser::RegisterStringFunction(std::unique_ptr<TSimpleStringFunction> word) {
  int32_t index = 0;
  if (vocabulary_.FindKey(word->Name(), index)) {
    TExprWord* old = vocabulary_.At(index);
    // The order matters: lists are moved to the new word before the old one is deleted, as they
    // would otherwise point to freed memory.
    ReplaceWord(old, word.get());
    vocabulary_.DeleteAt(index);
  }
  std::unique_ptr<TExprWord> refused = vocabulary_.InsertItem(std::move(word));
  (void)refused;  // its name was just taken out
}

// The result belongs to the caller, but the words and constants it points to belong to the parser,
// so a list must not outlive its parser.
std::unique_ptr<TCallList> TCustomExpressionParser::CompileList(const std::string& text) {
  const std::string lower = LowerCaseAscii(text);
  std::vector<TExprWord*> tokens = CheckTokens(Tokenize(lower));
  Tree tree;
  BuildTree(tokens, tree);
  // Has to come before folding, which runs routines: an operand that was never supplied would be
  // read through a null address.
  VerifyTree(tree);
  if (Folding) FoldConstants(tree);
  return LinkCalls(tree);
}

// ---------------------------------------------------------------------------

std::vector<TExprWord*> TCustomExpressionParser::Tokenize(const std::string& lowerText) {
  size_t begin = 0, end = lowerText.size();
  while (begin < end && static_cast<unsigned char>(lowerText[begin]) <= ' ') ++begin;
  while (end > begin && static_cast<unsigned char>(lowerText[end - 1]) <= ' ') --end;
  const std::string_view t(lowerText.data() + begin, end - begin);
  const size_t n = t.size();

  // New names join the vocabulary in one merge at the end (also when a later token fails).
  std::vector<std::unique_ptr<TExprWord>> newNames;
  // Finds names that this text introduced but that are not in the vocabulary yet, so that both x
  // in x + x are one variable.
  std::unordered_map<std::string_view, TExprWord*> pending;
  // Declared after the vector it empties, so its destructor runs first, on a normal return as well
  // as on an exception.
  struct Merge {
    TExpressList& vocabulary;
    std::vector<std::unique_ptr<TExprWord>>& names;
    ~Merge() { vocabulary.MergeItems(std::move(names)); }
  } merge{vocabulary_, newNames};

  auto lookup = [&](std::string_view name) -> TExprWord* {
    if (TExprWord* w = vocabulary_.Find(name)) return w;
    auto it = pending.find(name);
    if (it != pending.end()) return it->second;
    // Whatever the vocabulary does not know becomes a variable, unknown symbols included. Whether
    // it may stand where it stands is for CheckTokens to decide.
    auto var = std::make_unique<TGeneratedVariable>(name);
    TExprWord* w = var.get();
    newNames.push_back(std::move(var));
    pending.emplace(w->Name(), w);
    return w;
  };

  // Brackets, signs and most operators are one character: look each up once per text.
  std::array<TExprWord*, 256> oneChar{};

  std::vector<TExprWord*> tokens;
  size_t i = 0;
  while (i < n) {
    while (i < n && t[i] == ' ') ++i;
    if (i >= n) break;
    const size_t start = i;
    const char c = t[i];
    bool literal = false;
    if (c == hexChar_) {
      ++i;
      while (i < n && IsHexDigit(t[i])) ++i;
      // With no digit after it the character starts an ordinary name instead, which the loop below
      // reads to its end.
      if (i > start + 1) {
        const std::string_view hex = t.substr(start + 1, i - start - 1);
        // Leading zeros do not count toward the 16 digits that fill 64 bits; the last digit is
        // kept, so 0000 is read as 0.
        size_t first = 0;
        while (first + 1 < hex.size() && hex[first] == '0') ++first;
        if (hex.size() - first > 16) {
          throw EExprConvertError("'" + std::string(t.substr(start, i - start)) + "' is not a valid integer value");
        }
        uint64_t v = 0;
        for (size_t k = first; k < hex.size(); ++k) {
          // Each digit shifts the value by 16: ff gives 15, then 15 * 16 + 15 = 255.
          v = v * 16 + static_cast<uint64_t>(IsDigit(hex[k]) ? hex[k] - '0' : hex[k] - 'a' + 10);
        }
        const std::string decimal = std::to_string(v);
        tokens.push_back(Own(std::make_unique<TDoubleConstant>(decimal, decimal, decimalSeparator_)));
        continue;
      }
      while (i < n && IsNameChar(t[i])) ++i;
    } else if (IsDigit(c) || c == decimalSeparator_) {
      literal = true;
      while (i < n && IsDigit(t[i])) ++i;
      if (i < n && t[i] == decimalSeparator_) {
        ++i;
        while (i < n && IsDigit(t[i])) ++i;
      }
      // A sign after the e belongs to the number, so 2e-3 is one token and not a subtraction.
      if (i < n && t[i] == 'e') {
        ++i;
        if (i < n && (t[i] == '+' || t[i] == '-')) ++i;
        while (i < n && IsDigit(t[i])) ++i;
      }
    } else if (c == '_' || IsLetter(c)) {
      while (i < n && IsNameChar(t[i])) ++i;
    } else if (c == '\'') {
      literal = true;
      ++i;
      while (i < n && t[i] != '\'') ++i;
      // The closing quote is part of the token; a text without one runs to the end.
      if (i < n) ++i;
    } else if (c == '+' || c == '-') {
      ++i;
      // Two equal signs are one token only while the vocabulary has such an operator; otherwise
      // they are read one by one and CheckTokens merges them.
      if (i < n && t[i] == c && vocabulary_.Find(t.substr(start, 2))) ++i;
    } else if (c == '!' || c == ':') {
      ++i;
      if (i < n && t[i] == '=') ++i;
    } else if (c == '<' || c == '>' || c == '=') {
      ++i;
      if (i < n && (t[i] == '<' || t[i] == '=' || t[i] == '>')) ++i;
    } else if (c == '&' || c == '|') {
      ++i;
      if (i < n && t[i] == c) ++i;
    } else {
      ++i;
    }
    const std::string_view token = t.substr(start, i - start);
    if (literal) {
      if (token.front() == '\'') {
        tokens.push_back(Own(std::make_unique<TStringConstant>(token)));
      } else {
        tokens.push_back(Own(std::make_unique<TDoubleConstant>(token, token, decimalSeparator_)));
      }
    } else if (token.size() == 1) {
      // A reference into the table, so the word found is kept there for the next occurrence in
      // this text.
      TExprWord*& w = oneChar[static_cast<unsigned char>(token.front())];
      if (!w) w = lookup(token);
      tokens.push_back(w);
    } else {
      tokens.push_back(lookup(token));
    }
  }
  return tokens;
}

std::vector<TExprWord*> TCustomExpressionParser::CheckTokens(const std::vector<TExprWord*>& in) {
  const size_t n = in.size();
  {
    // The brackets must balance and never close before they open.
    int64_t depth = 0;
    bool misordered = false;
    for (TExprWord* w : in) {
      if (IsType(w, wtLeftBracket)) ++depth;
      // Order is checked as well as number: )( adds up to zero and is refused all the same.
      // BuildTree relies on this when it pairs brackets without looking.
      if (IsType(w, wtRightBracket) && --depth < 0) misordered = true;
    }
    if (depth != 0 || misordered) throw EParserException("Unequal brackets");
  }
  // Any of these three may be missing from a vocabulary; the rewriting that needs it is then left
  // out.
  TExprWord* minusAt = vocabulary_.Find("-@");
  TExprWord* plusAt = vocabulary_.Find("+@");
  TExprWord* powInt = vocabulary_.Find("^@");
  auto isSign = [](const TExprWord* w) {
    return w->OperatorSyntax() && (w->Name() == "-" || w->Name() == "+");
  };
  auto isNot = [](const TExprWord* w) { return w->OperatorSyntax() && w->Name() == "not"; };

  std::vector<TExprWord*> out;
  out.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    TExprWord* t = in[i];
    // Taken from the output, so it is the token as rewritten, whereas the next one is still as it
    // was typed.
    const TExprWord* prev = out.empty() ? nullptr : out.back();
    if (isSign(t)) {
      // A sign belongs to the operand after it at the start, after a separator, an opening bracket
      // or an operator of two operands. After one of a single operand it stays binary: 3!-2 is 6 -
      // 2.
      const bool unary = !prev || IsType(prev, wtSeparator) || IsType(prev, wtLeftBracket) ||
                         (prev->OperatorSyntax() && prev->OperandCount() == 2);
      if (unary && minusAt && plusAt) {
        // A run of signs folds into one: in -+-3 the two minuses cancel and +@ is left.
        bool negative = t->Name() == "-";
        while (i + 1 < n && isSign(in[i + 1])) {
          if (in[i + 1]->Name() == "-") negative = !negative;
          ++i;
        }
        t = negative ? minusAt : plusAt;
      }
    } else if (isNot(t) && (!prev || IsType(prev, wtLeftBracket) || prev->OperatorSyntax())) {
      size_t count = 1;
      while (i + 1 < n && isNot(in[i + 1])) ++count, ++i;
      // Pairs of not cancel, so an even run disappears and an odd run leaves a single one.
      if (count % 2 == 0) continue;
    }
    const TExprWord* next = i + 1 < n ? in[i + 1] : nullptr;
    const bool constant = IsConstantWord(t);
    // Multiplication is never implied: 2 x is refused here, and 2(3) and (2)3 by the checks below.
    if (constant && next && IsConstantWord(next)) {
      throw EParserException("Error in math expression: " + t->Name() + " two space limited variables/constants");
    }
    // A made-up variable before a bracket is a misspelt or unknown function. Tested ahead of the
    // general operand check so that the message can say so.
    if (t->Is(wcGenerated) && IsType(next, wtLeftBracket)) {
      throw EParserException("Error in math expression: " + t->Name() + " is an unknown function");
    }
    if (IsType(t, wtLeftBracket) && (!next || IsType(next, wtRightBracket))) {
      throw EParserException("Error in math expression: Empty brackets ()");
    }
    if (IsType(t, wtRightBracket) && IsType(next, wtLeftBracket)) {
      throw EParserException("Error in math expression: Missing operand between )(");
    }
    if (IsType(t, wtRightBracket) && next && IsConstantWord(next)) {
      throw EParserException("Error in math expression: Missing operand between ) and constant/variable");
    }
    if (constant && IsType(next, wtLeftBracket)) {
      throw EParserException("Error in math expression: Missing operand between constant/variable and (");
    }
    // A literal exponent written without a decimal separator switches to powers by repeated
    // squaring: x^2 does, x^2.5 and x^n do not, nor does x^-2, where a sign follows.
    if (powInt && t->OperatorSyntax() && t->Name() == "^" && IsNumberLiteral(next) &&
        next->Name().find(decimalSeparator_) == std::string::npos) {
      t = powInt;
    }
    out.push_back(t);
  }

  // String literals bind to their string function or operator, walking from the end.
  // `done` holds the already walked tail, its top being the token right after the current one.
  if (out.size() < 2) return out;
  std::vector<TExprWord*> done;
  done.reserve(out.size());
  done.push_back(out.back());
  for (size_t pos = out.size() - 1; pos-- > 0;) {
    TExprWord* s = out[pos];
    if (IsStringLiteral(s)) {
      const size_t d = done.size();
      // Looks back for a function, a bracket and this literal in a row.
      auto* f = pos >= 2 && out[pos - 2]->Is(wcStringFunction) ? static_cast<TSimpleStringFunction*>(out[pos - 2])
                                                                : nullptr;
      if (f && IsType(out[pos - 1], wtLeftBracket)) {
        // The tail lies in reverse, so its end is read backwards: separator, second literal,
        // closing bracket. pos('a','b') thus shrinks to one word that holds both texts.
        if (d >= 3 && IsType(done[d - 1], wtSeparator) && IsStringLiteral(done[d - 2]) &&
            IsType(done[d - 3], wtRightBracket)) {
          TExprWord* word = Own(f->Bind(s, done[d - 2]));
          done.resize(d - 3);
          done.push_back(word);
          // Skips the opening bracket and the function, which are now part of the bound word; the
          // closing bracket went with the resize, so brackets stay balanced.
          pos -= 2;
          continue;
        }
        if (d >= 1 && IsType(done[d - 1], wtRightBracket)) {
          TExprWord* word = Own(f->Bind(s, nullptr));
          done.resize(d - 1);
          done.push_back(word);
          pos -= 2;
          continue;
        }
      }
      // Two literals around one token, as in 'a' = 'b', become a single word; numbers and texts
      // never meet in one record.
      if (d >= 2 && IsStringLiteral(done[d - 2])) {
        TExprWord* word = Own(std::make_unique<TLogicalStringOper>(done[d - 1]->Name(), s, done[d - 2]));
        done.resize(d - 2);
        done.push_back(word);
        continue;
      }
    }
    done.push_back(s);
  }
  return std::vector<TExprWord*>(done.rbegin(), done.rend());
}

// Splits ranges of tokens at their operators, with a stack of tasks in place of recursion. A
// smaller precedence binds tighter. In 1+2*3 the sum takes 1 on its left; the product (30) does
// not end its right side (40), so 2*3 becomes its second operand.
void TCustomExpressionParser::BuildTree(const std::vector<TExprWord*>& tokens, Tree& tree) {
  const int32_t n = static_cast<int32_t>(tokens.size());
  // Reached by a text of blanks, which is not empty but has no tokens.
  if (n == 0) {
    std::string current;
    CurrentText(current);
    throw EParserException("Error in math expression: Syntax error in expression " + current);
  }
  // Per token: the matching bracket, and the operator facts the scans need.
  std::vector<int32_t> match(static_cast<size_t>(n), -1);
  std::vector<int32_t> prec(static_cast<size_t>(n), 0);
  std::vector<uint8_t> isOp(static_cast<size_t>(n), 0), opSyntax(static_cast<size_t>(n), 0);
  {
    std::vector<int32_t> open;
    for (int32_t i = 0; i < n; ++i) {
      const TExprWord* w = tokens[static_cast<size_t>(i)];
      if (IsType(w, wtLeftBracket)) open.push_back(i);
      if (IsType(w, wtRightBracket)) {
        match[static_cast<size_t>(i)] = open.back();
        match[static_cast<size_t>(open.back())] = i;
        open.pop_back();
      }
      // Functions count as operators here too; opSyntax tells them apart. Only words of the
      // function class have a precedence, the others keep 0.
      if (w->OperandCount() > 0) {
        isOp[static_cast<size_t>(i)] = 1;
        opSyntax[static_cast<size_t>(i)] = w->OperatorSyntax() ? 1 : 0;
        if (w->Is(wcFunction)) prec[static_cast<size_t>(i)] = static_cast<const TFunction*>(w)->Precedence();
      }
    }
  }
  auto tok = [&](int32_t i) { return tokens[static_cast<size_t>(i)]; };
  // Jumps over a whole bracketed group, so that the scans see only operators and separators of
  // their own level.
  auto step = [&](int32_t i) { return IsType(tok(i), wtLeftBracket) ? match[static_cast<size_t>(i)] + 1 : i + 1; };

  struct Task {
    int32_t lo, hi;
    int32_t parent, slot;  // parent -1: the root
  };
  tree.nodes.reserve(static_cast<size_t>(n));
  std::vector<Task> stack{{0, n - 1, -1, 0}};
  std::vector<Task> children;
  while (!stack.empty()) {
    Task task = stack.back();
    stack.pop_back();
    int32_t lo = task.lo, hi = task.hi;
    // Comes from a separator with nothing before or after it, as in max(,1).
    if (lo > hi) throw EParserException(kSyntaxTooFew);  // an empty argument
    while (lo < hi && IsType(tok(lo), wtLeftBracket) && match[static_cast<size_t>(lo)] == hi) ++lo, --hi;

    int32_t result;
    if (lo == hi) {
      TExprWord* w = tok(lo);
      // A bracket or separator left alone in a range has no routine and cannot be an operand.
      if (!w->Routine()) throw EParserException("Error in math expression: Can not find operand/function");
      result = tree.NewNode();
      Tree::Node& leaf = tree.nodes[static_cast<size_t>(result)];
      leaf.word = w;
      leaf.routine = w->Routine();
      // A leaf that is not given a value is called at run time like any operation.
      if (IsConstantWord(w)) leaf.value = w->ValueAddress();
    } else {
      children.clear();
      int32_t prevNode = -1, pos = lo;
      bool first = true;
      while (true) {
        const int32_t node = tree.NewNode();
        // The chain so far becomes the first operand of the next operator, which makes equal
        // operators group from the left: 1-2-3 is (1-2)-3.
        if (prevNode >= 0) tree.nodes[static_cast<size_t>(node)].operands[tree.ReserveSlot(node)] = prevNode;
        int32_t i = pos;
        while (i <= hi && !isOp[static_cast<size_t>(i)]) i = step(i);
        // Several tokens but no operator between them, such as two values parted by a separator
        // outside a function.
        if (i > hi) {
          std::string current;
          CurrentText(current);
          throw EParserException("Error in math expression: Syntax error in expression " + current);
        }
        TExprWord* w = tok(i);
        tree.nodes[static_cast<size_t>(node)].word = w;
        tree.nodes[static_cast<size_t>(node)].routine = w->Routine();
        int32_t after;
        if (!opSyntax[static_cast<size_t>(i)]) {
          if (i + 1 > hi || !IsType(tok(i + 1), wtLeftBracket)) throw EParserException(kSyntaxTooFew);
          const int32_t close = match[static_cast<size_t>(i + 1)];
          int32_t start = i + 2;
          for (int32_t j = start; j < close; j = step(j)) {
            // Only separators of this call are met, as nested brackets are stepped over: max(1,
            // min(2,3)) has two arguments here.
            if (IsType(tok(j), wtSeparator)) {
              children.push_back({start, j - 1, node, tree.ReserveSlot(node)});
              start = j + 1;
            }
          }
          children.push_back({start, close - 1, node, tree.ReserveSlot(node)});
          after = close + 1;
        } else {
          // Only the first operator takes the tokens on its left; later ones already have the
          // chain. A prefix operator has nothing there and gets no left operand.
          if (first && i > lo) children.push_back({lo, i - 1, node, tree.ReserveSlot(node)});
          after = i + 1;
        }
        int32_t k = after;
        // The right operand ends at the next operator that binds as loosely or more loosely;
        // tighter ones stay inside it and are split when their own task runs.
        while (k <= hi && !(isOp[static_cast<size_t>(k)] && prec[static_cast<size_t>(k)] >= prec[static_cast<size_t>(i)])) {
          k = step(k);
        }
        // Nothing is added after a postfix operator such as the one in 3!, which already has its
        // operand.
        if (after <= k - 1) children.push_back({after, k - 1, node, tree.ReserveSlot(node)});
        prevNode = node;
        first = false;
        if (k > hi) break;
        pos = k;
      }
      result = prevNode;
      // Pushed in reverse so that operands are parsed from left to right.
      for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(*it);
    }
    if (task.parent < 0) {
      tree.root = result;
    } else {
      tree.nodes[static_cast<size_t>(task.parent)].operands[task.slot] = result;
    }
  }
}

void TCustomExpressionParser::VerifyTree(Tree& tree) {
  for (const Tree::Node& node : tree.nodes) {
    // 2* arrives here as a product with one operand of two and is refused. Later stages read
    // operands without checking for them.
    if (!node.ConstantLeaf() && node.count < node.word->OperandCount()) throw EParserException(kSyntaxTooFew);
  }
}

void TCustomExpressionParser::FoldConstants(Tree& tree) {
  auto children = [&](int32_t node, int32_t next) {
    const Tree::Node& nd = tree.nodes[static_cast<size_t>(node)];
    return next < nd.count ? nd.operands[next] : -1;
  };
  std::vector<uint8_t> fixed(tree.nodes.size(), 0);
  PostOrder(tree.root, children, [&](int32_t node) {
    const Tree::Node& nd = tree.nodes[static_cast<size_t>(node)];
    // A node is fixed when its word is not volatile and every operand is fixed. The walk visits
    // operands first, so their marks are final by now.
    bool f = !nd.word->Volatile();
    for (int32_t k = 0; k < nd.count && f; ++k) f = fixed[static_cast<size_t>(nd.operands[k])] != 0;
    fixed[static_cast<size_t>(node)] = f ? 1 : 0;
  });

  std::vector<double> results(tree.nodes.size(), 0.0);
  // results is sized once, so the addresses handed out stay good while the records of a subtree
  // use them.
  auto operandAddress = [&](int32_t child) {
    Tree::Node& c = tree.nodes[static_cast<size_t>(child)];
    return c.ConstantLeaf() ? c.value : &results[static_cast<size_t>(child)];
  };
  // Each greatest constant subtree is run once and becomes one constant.
  std::vector<int32_t> todo{tree.root};
  while (!todo.empty()) {
    const int32_t node = todo.back();
    todo.pop_back();
    Tree::Node& nd = tree.nodes[static_cast<size_t>(node)];
    if (nd.ConstantLeaf()) continue;
    // The search goes from the root down, so the first fixed node on a path is the largest subtree
    // that can be replaced.
    if (!fixed[static_cast<size_t>(node)]) {
      for (int32_t k = 0; k < nd.count; ++k) todo.push_back(nd.operands[k]);
      continue;
    }
    PostOrder(node, children, [&](int32_t sub) {
      Tree::Node& s = tree.nodes[static_cast<size_t>(sub)];
      if (s.ConstantLeaf()) return;
      TCallRecord record;
      record.routine = s.routine;
      record.word = s.word;
      for (int32_t k = 0; k < s.count; ++k) record.operands[k] = operandAddress(s.operands[k]);
      // Runs the real routine, so a math error in a fixed part is raised while compiling: 1/0
      // fails when it is added, not when it is evaluated.
      s.routine(record);
      results[static_cast<size_t>(sub)] = record.result;
    });
    const double value = results[static_cast<size_t>(node)];
    // The type is carried over, so that 1 < 2 still counts as a boolean result after it has become
    // a constant.
    TExprWord* constant = nd.word->WordType() == wtBoolean
                              ? Own(std::make_unique<TBooleanConstant>("", value))
                              : Own(std::make_unique<TDoubleConstant>("", value));
    Tree::Node& folded = tree.nodes[static_cast<size_t>(node)];
    folded.word = constant;
    folded.routine = constant->Routine();
    folded.value = constant->ValueAddress();
    // Cuts off the operands. Their nodes stay in the array, but LinkCalls starts at the root and
    // no longer reaches them: x*(2+3) is linked as x*5.
    folded.count = 0;
  }
}

std::unique_ptr<TCallList> TCustomExpressionParser::LinkCalls(Tree& tree) {
  auto list = std::make_unique<TCallList>();
  Tree::Node& root = tree.nodes[static_cast<size_t>(tree.root)];
  // An expression that is a single constant or variable has no operation, so it gets one record
  // that calls the word's own routine on its value.
  if (root.ConstantLeaf()) {
    TCallRecord record;
    record.routine = root.routine;
    record.word = root.word;
    record.operands[0] = root.value;
    list->records.push_back(record);
    NoteGenerated(*list, root.word, root.value);
    list->booleanResult = EndsBoolean(*list);
    BuildProgram(*list);
    return list;
  }
  auto children = [&](int32_t node, int32_t next) {
    const Tree::Node& nd = tree.nodes[static_cast<size_t>(node)];
    return next < nd.count ? nd.operands[next] : -1;
  };
  std::vector<int32_t> order;
  // The walk gives operands before the operations that use them, which is also the order to run
  // them in. For x*2+y the product is record 0 and the sum record 1.
  PostOrder(tree.root, children, [&](int32_t node) {
    if (!tree.nodes[static_cast<size_t>(node)].ConstantLeaf()) order.push_back(node);
  });
  std::vector<int32_t> recordOf(tree.nodes.size(), -1);
  list->records.resize(order.size());  // sized once: operand pointers into it stay valid
  for (size_t r = 0; r < order.size(); ++r) {
    const Tree::Node& nd = tree.nodes[static_cast<size_t>(order[r])];
    // Noted before any parent is linked, so a parent always finds the record of its operand.
    recordOf[static_cast<size_t>(order[r])] = static_cast<int32_t>(r);
    TCallRecord& record = list->records[r];
    record.routine = nd.routine;
    record.word = nd.word;
    for (int32_t k = 0; k < nd.count; ++k) {
      const Tree::Node& c = tree.nodes[static_cast<size_t>(nd.operands[k])];
      record.operands[k] =
          c.ConstantLeaf() ? c.value : &list->records[static_cast<size_t>(recordOf[static_cast<size_t>(nd.operands[k])])].result;
      if (c.ConstantLeaf()) NoteGenerated(*list, c.word, c.value);
    }
    if (r > 0) list->records[r - 1].next = &record;
  }
  list->booleanResult = EndsBoolean(*list);
  // Last, because the steps keep addresses inside the records. Handing the list on moves only the
  // pointer to it.
  BuildProgram(*list);
  return list;
}

// ---------------------------------------------------------------------------

TExpressionParser::TExpressionParser() : TExpressionParser(SystemParserSeparators()) {}

// The separators must be set before the vocabulary is filled, as the argument separator becomes a
// word of it.
TExpressionParser::TExpressionParser(TParserSeparators separators) : TCustomExpressionParser(separators) {
  FillExpressList();
}

TExpressionParser::~TExpressionParser() = default;

void TExpressionParser::FillExpressList() {
  TExpressList& v = Vocabulary();
  auto add = [&](std::unique_ptr<TExprWord> w) {
    std::unique_ptr<TExprWord> refused = v.InsertItem(std::move(w));
    (void)refused;  // a name registered twice keeps its first word
  };
  auto op = [&](const char* name, int32_t prec, int32_t count, TExprFunc f) {
    add(std::make_unique<TFunction>(name, prec, true, count, f));
  };
  // Like op, but its words have the boolean type, which makes EvaluateAsString answer True or
  // False when one of them comes last.
  auto bop = [&](const char* name, int32_t prec, int32_t count, TExprFunc f) {
    add(std::make_unique<TBooleanFunction>(name, prec, true, count, f));
  };
  auto fn = [&](const char* name, int32_t count, TExprFunc f, const char* help) {
    add(std::make_unique<TFunction>(name, count, f, help));
  };
  add(std::make_unique<TLeftBracket>("("));
  add(std::make_unique<TRightBracket>(")"));
  add(std::make_unique<TComma>(std::string(1, ArgumentSeparator())));
  add(std::make_unique<TConstant>("pi", kPi, "pi = 3.1415926535897932385"));
  add(std::make_unique<TVaryingFunction>("random", 0, FRandom, "a random number from 0 up to 1"));
  op("!", 10, 1, FFactorial);
  op("++", 5, 1, FIncrement);
  op("--", 5, 1, FDecrement);
  op("%", 10, 1, FPercent);
  // Never typed as such: CheckTokens puts it in for a sign before an operand. It binds tighter
  // than a power, so -2^2 is (-2)^2 = 4.
  op("-@", 10, 1, FNegate);
  op("+@", 10, 1, FIdentity);
  // Equal precedences group from the left, so 2^3^2 is 8^2 = 64.
  op("^", 20, 2, FPower);
  op("^@", 20, 2, FIntPower);
  op("*", 30, 2, FMultiply);
  op("/", 30, 2, FDivide);
  op("div", 30, 2, FDiv);
  op("mod", 30, 2, FMod);
  op("+", 40, 2, FAdd);
  op("-", 40, 2, FSubtract);
  bop(">", 50, 2, FGreater);
  bop(">=", 50, 2, FGreaterEqual);
  bop("<=", 50, 2, FLessEqual);
  bop("<", 50, 2, FLess);
  bop("<>", 50, 2, FNotEqual);
  bop("=", 50, 2, FEqual);
  // The same test as =, but it binds much tighter.
  bop("in", 10, 2, FEqual);
  // Looser than the comparisons, so not a = b negates the whole comparison, yet tighter than or,
  // and, xor.
  bop("not", 60, 1, FNot);
  // The three share one precedence and are taken from left to right: 1 or 0 and 0 is (1 or 0) and
  // 0 = 0.
  bop("or", 70, 2, FOr);
  bop("and", 70, 2, FAnd);
  bop("xor", 70, 2, FXor);
  // The loosest of all, so everything to its right is computed before it is stored.
  op(":=", 200, 2, FAssign);
  fn("exp", 1, FExp, "e raised to the power of a number");
  fn("if", 3, FIf, "the second value when the first is true, else the third");
  add(std::make_unique<TVaryingFunction>("randg", 2, FRandG,
                                         "a normally distributed random number with a mean and a deviation"));
  fn("sqr", 1, FSqr, "the square of a number");
  fn("sqrt", 1, FSqrt, "the square root of a number");
  fn("abs", 1, FAbs, "the absolute value of a number");
  fn("round", 1, FRound, "a number rounded to the nearest whole number");
  fn("trunc", 1, FTrunc, "a number truncated toward zero");
  fn("ln", 1, FLn, "the natural logarithm of a number");
  fn("log10", 1, FLog10, "the logarithm to base 10 of a number");
  fn("logN", 2, FLogN, "the logarithm of the second number to the base of the first");
  fn("power", 2, FPower, "the first number raised to the power of the second");
  fn("pow", 2, FPower, "the first number raised to the power of the second");
  fn("intpower", 2, FIntPower, "the first number raised to the whole power of the second");
  fn("max", 2, FMax, "the greater of two numbers");
  fn("min", 2, FMin, "the smaller of two numbers");
  fn("sin", 1, FSin, "the sine of an angle in radians");
  fn("cos", 1, FCos, "the cosine of an angle in radians");
  fn("tan", 1, FTan, "the tangent of an angle in radians");
  fn("arcsin", 1, FArcSin, "the angle in radians of a sine");
  fn("arccos", 1, FArcCos, "the angle in radians of a cosine");
  fn("arctan2", 2, FArcTan2, "the angle in radians of a point given as y and x");
  fn("arctan", 1, FArcTan, "the angle in radians of a tangent");
  fn("sinh", 1, FSinh, "the hyperbolic sine of a number");
  fn("cosh", 1, FCosh, "the hyperbolic cosine of a number");
  fn("tanh", 1, FTanh, "the hyperbolic tangent of a number");
  fn("arcsinh", 1, FArcSinh, "the inverse hyperbolic sine of a number");
  fn("arccosh", 1, FArcCosh, "the inverse hyperbolic cosine of a number");
  fn("arctanh", 1, FArcTanh, "the inverse hyperbolic tangent of a number");
  fn("degtorad", 1, FDegToRad, "an angle in degrees converted to radians");
  fn("radtodeg", 1, FRadToDeg, "an angle in radians converted to degrees");
  RegisterStringFunction(std::make_unique<TSimpleStringFunction>(
      "pos", nullptr, nullptr, StrPos, "the position of the first text inside the second, 0 when absent"));
}

void TExpressionParser::ReplaceWord(TExprWord* oldWord, TExprWord* newWord) {
  // Checks the operand counts first; on a mismatch it throws before any cached list has been
  // touched.
  TCustomExpressionParser::ReplaceWord(oldWord, newWord);
  for (CacheEntry& e : cache_) PatchList(*e.list, oldWord, newWord);
}

void TExpressionParser::CurrentText(std::string& text) {
  text = currentIndex_ >= 0 && currentIndex_ < ExpressionCount() ? cache_[static_cast<size_t>(currentIndex_)].text
                                                                 : std::string();
}

int32_t TExpressionParser::AddExpression(const std::string& text) {
  if (text.empty()) return -1;
  // Expressions that differ only in case share one entry and one index, as they would compile to
  // the same thing.
  std::string key = LowerCaseAscii(text);
  auto it = cacheIndex_.find(key);
  if (it == cacheIndex_.end()) {
    std::unique_ptr<TCallList> list;
    try {
      // Compiled before the cache is touched, so a text that fails takes no index and is tried
      // afresh next time.
      list = CompileList(text);
    } catch (...) {
      currentList_ = nullptr;
      throw;
    }
    // The cache owns the list through a pointer, so the addresses inside it survive when the cache
    // grows.
    cache_.push_back({text, std::move(list)});
    it = cacheIndex_.emplace(std::move(key), ExpressionCount() - 1).first;
  }
  currentIndex_ = it->second;
  currentList_ = cache_[static_cast<size_t>(currentIndex_)].list.get();
  return currentIndex_;
}

// Every index handed out so far becomes invalid. The vocabulary stays, and with it the variables
// and their values.
void TExpressionParser::ClearExpressions() {
  TCustomExpressionParser::ClearExpressions();
  cache_.clear();
  cacheIndex_.clear();
  currentIndex_ = -1;
}

double TExpressionParser::EvaluateExpression(int32_t index) {
  // The index that an empty text gets from AddExpression; it evaluates to NaN, while an index past
  // the end is an error.
  if (index < 0) return kNaN;
  if (index >= ExpressionCount()) throw std::out_of_range("List index out of bounds (" + std::to_string(index) + ")");
  // Makes this expression the current one, so that IsBooleanResult afterwards speaks of it and not
  // of the last one added.
  currentIndex_ = index;
  currentList_ = cache_[static_cast<size_t>(index)].list.get();
  return RunCallList(currentList_);
}

std::string TExpressionParser::EvaluateAsString(int32_t index) {
  const double v = EvaluateExpression(index);
  // Asked after the evaluation, which selects the list. A boolean operator can also yield other
  // numbers, such as 2 or 1 = 3, and those are printed as numbers.
  if (IsBooleanResult()) {
    if (v > -0.1 && v < 0.1) return "False";
    if (v > 0.9 && v < 1.1) return "True";
  }
  return FormatGeneral10(v, DecimalSeparator());
}

}  // namespace tuvo
