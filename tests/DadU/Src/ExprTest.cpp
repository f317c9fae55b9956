/*
 * Tests the expression compiler through tables of short statements. For values, the fixture
 * compiles a row with its own globals, runs it on the virtual CPU and reads one global back from
 * the instance's data area; for code, it compares the disassembly without running it; for errors,
 * it compares the message and number left by the failed compile. Rows that compile leave an image,
 * and after Run an instance, in the fixture, so Reset has to come before the next row. Two last
 * tests cover the nesting limit and text that ends inside an expression.
 */
#include "DadU/Src/Expr.h"

#include <cmath>

#include "tests/DadU/Src/ExprFixture.h"

namespace {

struct ValueCase {
  // Only expressions ended by semicolons work here, since the fixture reads them with
  // sciReadExpression and not with a statement compiler: no declarations, blocks or keywords such
  // as if. The names must come from the fixture's list of globals.
  const char* statements;
  const char* global;
  // This is what Global returns, so the choice of the variable matters: the bits 0xFFFFFFFF read
  // as -1 from x but as 4294967295 from the unsigned v. Chars and shorts are read without sign
  // extension, so a row on c or s cannot expect a negative number.
  double expected;
  const char* why;
};

// Several rows record where the language departs from C, and must not be brought in line with it.
// Division groups to the right, so 8 / 4 / 2 is 8 / 2 = 4 and not 1. Comparisons do too: 2 < 3
// gives 1 first, and 1 < 1 gives 0. A taken short cut of || leaves the left value itself, 5,
// whereas a right operand that has been tested gives 0 or 1. The second branch of ?: is converted
// to the kind of the first, so 2.5 after an int branch becomes 2.
TEST_F(ExprTest, ValuesOnTheMachine) {
  // Narrowing and unsigned results can be worked out by hand. 300 into a char leaves 300 - 256 =
  // 44, and 70000 into a short leaves 70000 - 65536 = 4464. 0xFFFFFFF9 is 4294967289, which halves
  // to 2147483644 and leaves 9 modulo 10. A shift by 33 counts as 33 mod 32 = 1, so 1 becomes 2.
  // sizeof(y = 5) + y is 4 + 5 = 9, because the operand's code runs. Some rows read a global they
  // never set, such as z in the nested conditional, and count on it starting as 0.
  const ValueCase cases[] = {
      // Assignment and grouping.
      {"x = 5;", "x", 5, "plain assignment"},
      {"x = y = 7; z = x + y;", "z", 14, "assignments group right to left"},
      {"x = 8 / 4 / 2;", "x", 4, "division groups to the right: 8 / (4 / 2)"},
      {"x = 8 - 4 - 2;", "x", 2, "the additive level groups to the left"},
      {"x = 1 + 2 * 3;", "x", 7, "multiplication binds tighter"},
      {"x = (1 + 2) * 3;", "x", 9, "parentheses"},
      {"x = 2; y = 3; x = (x, y);", "x", 3, "the comma leaves the last value"},
      // Arithmetic on variables.
      {"y = 9; x = y + 4;", "x", 13, "add"},
      {"y = 9; x = y - 12;", "x", -3, "sub"},
      {"y = -7; x = y * 3;", "x", -21, "mul"},
      {"y = -7; x = y / 2;", "x", -3, "div truncates towards zero"},
      {"y = -7; x = y % 2;", "x", -1, "mod has the sign of the left"},
      {"u = 0xFFFFFFF9; v = u / 2;", "v", 2147483644, "unsigned division"},
      {"u = 0xFFFFFFF9; v = u % 10;", "v", 9, "unsigned remainder"},
      {"y = 0; x = y / 1;", "x", 0, "a division by 1 is skipped"},
      // Constant folding wraps like the machine.
      {"x = 2147483647 + 1;", "x", -2147483648.0, "folded addition wraps"},
      {"x = (-2147483647 - 1) / -1;", "x", -2147483648.0, "INT_MIN / -1 folds to INT_MIN"},
      {"x = (-2147483647 - 1) % -1;", "x", 0, "INT_MIN % -1 folds to 0"},
      {"x = 1 << 33;", "x", 2, "shift counts are taken mod 32"},
      {"x = -16 >> 2;", "x", -4, "signed right shift is arithmetic"},
      {"u = 0xFFFFFFF0; v = u >> 28;", "v", 15, "unsigned right shift is logical"},
      {"x = 0xFFFFFFFF;", "x", -1, "a hex literal keeps its 32 bits"},
      {"x = (unsigned)-1 > 1;", "x", 1, "a folded unsigned comparison"},
      {"x = -1 > 1;", "x", 0, "a folded signed comparison"},
      {"v = (unsigned)-7 / 2;", "v", 2147483644, "a folded unsigned division"},
      {"v = (unsigned)-16 >> 28;", "v", 15, "a folded unsigned shift is logical"},
      {"v = (unsigned)-7 % 10;", "v", 9, "a folded unsigned remainder"},
      {"x = 0x1F + 017;", "x", 46, "hex and octal literals"},
      // Bitwise.
      {"y = 12; x = y | 3;", "x", 15, "or"},
      {"y = 12; x = y ^ 5;", "x", 9, "xor"},
      {"y = 12; x = y & 6;", "x", 4, "and"},
      {"y = 12; x = y & -1;", "x", 12, "and with all bits is skipped"},
      {"y = 3; x = y << 4;", "x", 48, "shift left"},
      {"y = -64; x = y >> 3;", "x", -8, "shift right"},
      {"y = 5; x = ~y;", "x", -6, "complement"},
      {"x = ~~5;", "x", 5, "a complement's operand is unary"},
      // Comparisons.
      {"y = 3; x = y < 4;", "x", 1, "less"},
      {"y = 4; x = y <= 4;", "x", 1, "not greater"},
      {"y = 4; x = y > 4;", "x", 0, "greater"},
      {"y = 4; x = y >= 5;", "x", 0, "not less"},
      {"y = 4; x = y == 4;", "x", 1, "equal"},
      {"y = 4; x = y != 4;", "x", 0, "not equal: CMPE then NOT"},
      {"u = 0xFFFFFFFF; x = u > 1;", "x", 1, "an unsigned comparison"},
      {"x = 1 < 2 < 3;", "x", 0, "comparisons group right: 1 < (2 < 3) is 1 < 1"},
      {"d = 1.5; x = d > 1;", "x", 1, "a double comparison leaves an int"},
      {"x = 1 < 2;", "x", 1, "a folded comparison of ints"},
      {"d = 1.0 < 2.0;", "d", 1, "a folded comparison of doubles is the double 1.0"},
      // Logical operators, with their short cut.
      {"y = 0; z = 3; x = y || z;", "x", 1, "or of ints"},
      {"y = 5; x = y || z;", "x", 5, "a taken short cut leaves the raw left value"},
      {"y = 5; x = y && 0;", "x", 0, "and with a constant 0"},
      {"y = 0; z = 7; x = y && (z = 1);", "z", 7, "&& skips its right operand"},
      {"y = 2; z = 7; x = y || (z = 1);", "z", 7, "|| skips its right operand"},
      {"x = 0 || y; ", "x", 0, "a constant left that does not decide"},
      {"y = 4; x = 1 && y;", "x", 1, "a constant 1 left of &&"},
      {"x = 1 || 0;", "x", 1, "folded or"},
      {"x = 0.5 || 0;", "x", 1, "a floating constant is tested against 0.0"},
      {"d = 0.5; x = d || 0;", "x", 1, "a floating variable is tested against 0.0"},
      {"d = 0.5; x = d && 1;", "x", 1, "so is one left of &&"},
      {"d = 0.0; x = 3 && d;", "x", 0, "and one on the right"},
      {"q = (fixed)0.5; x = 0 || q;", "x", 1, "a fixed value is tested without the shift"},
      // Conditional.
      {"y = 1; x = y ? 10 : 20;", "x", 10, "true branch"},
      {"y = 0; x = y ? 10 : 20;", "x", 20, "false branch"},
      {"d = 0.25; x = d ? 1 : 2;", "x", 1, "a floating condition of ?: is tested against 0.0"},
      {"y = 0; x = y ? 1 : (z ? 2 : 3);", "x", 3, "a nested conditional needs parentheses"},
      {"y = 0; d = y ? 1.5 : 2;", "d", 2, "the second branch takes the first one's kind"},
      {"y = 1; z = 2; x = y ? z + 1 : z + 2;", "x", 3, "branches that compute"},
      {"y = 0; cp = y ? \"ab\" : \"cd\"; c = cp[1];", "c", 'd', "string branches are addresses"},
      {"y = 0; x = y ? 1 : 2.5;", "x", 2, "a double second branch into an int first one"},
      {"x = (y = 2.5) + 1;", "x", 3, "an assignment's value is its converted left side"},
      {"y = 0; z = 2; x = y ? z + 1 : z * 5 + 1;", "x", 11, "a second branch in other registers"},
      // Compound assignments.
      {"x = 5; x += 3;", "x", 8, "+="},
      {"x = 5; x -= 7;", "x", -2, "-="},
      {"x = 5; x *= 3;", "x", 15, "*="},
      {"x = 17; x /= 5;", "x", 3, "/="},
      {"x = 17; x %= 5;", "x", 2, "%="},
      {"x = 12; x &= 10;", "x", 8, "&="},
      {"x = 12; x |= 3;", "x", 15, "|="},
      {"x = 12; x ^= 4;", "x", 8, "^="},
      {"x = 3; x <<= 2;", "x", 12, "<<="},
      {"x = -12; x >>= 2;", "x", -3, ">>="},
      {"x = 5; x += 0;", "x", 5, "+= 0 is skipped"},
      {"x = 5; x %= 1;", "x", 0, "%= 1 still runs"},
      {"x = 5; x += 2.7;", "x", 7, "an int plus a double is computed in double, then truncated"},
      {"x = 7; x *= 0.5;", "x", 3, "an int times a half"},
      {"c = 10; c += 2.5;", "c", 12, "a char plus a double"},
      {"d = 1.5; d *= 2;", "d", 3, "a double times an int"},
      // Conversions on assignment.
      {"d = 2.75; x = d * 2;", "x", 5, "a double into an int is truncated, not its low word"},
      {"x = 2.5;", "x", 2, "a double constant into an int"},
      {"x = -2.5;", "x", -2, "truncation is towards zero"},
      {"d = 3;", "d", 3, "an int into a double"},
      {"f = 1.25;", "f", 1.25, "a double constant into a float"},
      {"x = 7; f = x;", "f", 7, "an int into a float"},
      {"q = 3;", "q", 3, "an int into a fixed"},
      {"x = 300; c = x;", "c", 44, "an int into a char keeps the low byte"},
      {"x = 70000; s = x;", "s", 4464, "an int into a short keeps the low word"},
      // Casts.
      {"x = (int)2.9;", "x", 2, "a cast to int truncates"},
      {"d = (double)7 / 2;", "d", 3.5, "a cast to double"},
      {"q = (fixed)1.5; x = (int)q;", "x", 1, "fixed to int"},
      {"d = 1.5; q = (fixed)d; d = (double)q * 2;", "d", 3, "double to fixed and back"},
      // Unary operators.
      {"y = 5; x = -y;", "x", -5, "negation"},
      {"x = 3 - -2;", "x", 5, "a negative operand"},
      {"d = -2.5;", "d", -2.5, "a folded double negation"},
      {"d = 1.5; e = -d;", "e", -1.5, "DNEG"},
      {"x = !0;", "x", 1, "a folded not"},
      {"y = 3; x = !y;", "x", 0, "not"},
      {"x = !(!7);", "x", 1, "a double not needs parentheses"},
      {"x = +4;", "x", 4, "unary plus"},
      {"x = 5; y = ++x;", "y", 6, "prefix increment gives the new value"},
      {"x = 5; y = x++;", "y", 5, "postfix increment gives the old value"},
      {"x = 5; y = x++;", "x", 6, "postfix increment steps the variable"},
      {"x = 5; y = --x;", "y", 4, "prefix decrement"},
      {"x = 5; x--;", "x", 4, "postfix decrement as a statement"},
      {"d = 1.5; d++;", "d", 2.5, "a double increments by 1"},
      {"c = 255; c++;", "c", 0, "a char wraps"},
      // Pointers, addresses and indexing.
      {"p = &x; *p = 9;", "x", 9, "store through a pointer"},
      {"x = 4; p = &x; y = *p + 1;", "y", 5, "load through a pointer"},
      {"t[2] = 6; x = t[2];", "x", 6, "a table with a constant index"},
      {"y = 3; t[y] = 8; x = t[3];", "x", 8, "a table with a variable index"},
      {"t[1] = 4; p = t; x = p[1];", "x", 4, "a table decays to a pointer"},
      {"t[3] = 2; p = t; x = *(p + 3);", "x", 2, "pointer + int scales by the element"},
      {"t[1] = 5; p = t + 1; x = *p;", "x", 5, "table + int scales too"},
      {"m[1][2] = 7; x = m[1][2];", "x", 7, "a table of tables"},
      {"y = 1; z = 2; m[y][z] = 8; x = m[1][2];", "x", 8, "a table of tables by variables"},
      {"y = 1; m[y][1] = 4; x = m[1][1] + m[y][1];", "x", 8, "a variable row, a constant column"},
      {"t[3] = 6; p = &t[1]; y = 2; x = p[y];", "x", 6, "a pointer indexed by a variable"},
      {"t[2] = 9; p = t; x = (p + 1)[1];", "x", 9, "a pointer in a register indexed"},
      {"ps = &s2; s2.b = 3; x = ps[0].b;", "x", 3, "a member of an indexed pointer"},
      {"t[0] = 3; x = *t;", "x", 3, "*table names its first element"},
      {"p = &t[2]; *p = 11; x = t[2];", "x", 11, "the address of an element"},
      // Strings.
      {"cp = \"text\"; c = cp[1];", "c", 'e', "a string literal into a pointer"},
      {"c = \"abc\"[2];", "c", 'c', "a string literal indexed"},
      {"c = *\"xyz\";", "c", 'x', "a string literal dereferenced"},
      {"cp = \"one\"; x = cp == \"one\";", "x", 1, "equal texts are stored once; compared as addresses"},
      {"cp = typeof(x); c = cp[2];", "c", 't', "typeof gives the type's text"},
      // sizeof.
      {"x = sizeof(int);", "x", 4, "sizeof a type"},
      {"x = sizeof(double&);", "x", 8, "sizeof a reference is of what it refers to"},
      {"x = sizeof(t);", "x", 16, "sizeof a table"},
      {"x = sizeof(m[0]);", "x", 12, "sizeof a row"},
      {"x = sizeof(char*[3]);", "x", 12, "sizeof an abstract declarator"},
      {"x = sizeof(y = 5) + y;", "x", 9, "the expression of sizeof runs"},
      // Literals.
      {"x = '\\n';", "x", 10, "an escape decoded by the lexer"},
      {"x = '\\101';", "x", 65, "an octal character"},
      {"x = '\\0';", "x", 0, "the zero character"},
      {"x = '\\a';", "x", 97, "an unknown escape stands for the letter"},
      {"x = '\\'';", "x", 39, "a quote"},
      {"x = '\xff';", "x", -1, "character codes are signed 8-bit"},
      {"d = 1.5e3;", "d", 1500, "a double with an exponent"},
      // Longer expressions keep their registers apart.
      {"y = 7; z = 3; x = (y + 1) * (z + 2) - (y - z) / 2;", "x", 38, "nested operands"},
      {"d = 1.5; e = 8; d = d * 2 + e / 4 - 0.5;", "d", 4.5, "double operands in pairs"},
      {"t[1] = 2; t[2] = 5; y = 1; z = 2; x = t[y] + t[z] * t[y];", "x", 12, "indexes"},
      {"t[1] = 3; t[3] = 0; t[t[1]] = 9; x = t[3];", "x", 9, "an index of an index"},
      {"y = 2; z = 5; x = y < z ? (y > 1 ? y * 10 : 0) : z;", "x", 20, "a nested conditional"},
      {"y = 1; d = 0.5; e = y ? d * 4 : d;", "e", 2, "a double conditional"},
      {"y = 3; z = 4; x = y * y + z * z == 25 && y < z || 0;", "x", 1, "a mixed condition"},
      {"f = 2.5; d = f * 2; x = f > 2;", "x", 1, "a float in double arithmetic"},
      {"q = 2; q = q * (fixed)1.5; x = (int)q;", "x", 3, "fixed multiplication"},
      {"c = 'A'; x = c + 1;", "x", 66, "a char read as an int"},
      {"s = 1000; x = s * 3;", "x", 3000, "a short read as an int"},
      {"u = 3; v = u - 5; x = v > u;", "x", 1, "an unsigned wrap compares above"},
      {"d = 7; x = d / 2;", "x", 3, "a double quotient truncated"},
      {"d = -1; x = d < 0 && d > -2;", "x", 1, "double comparisons in a condition"},
      // Structs.
      {"s2.a = 3; s2.b = 4; s1 = s2; x = s1.b;", "x", 4, "a struct copied with COPY"},
      {"ps = &s1; ps->b = 2; x = s1.b;", "x", 2, "a member through a pointer"},
      {"s1.a = 5; ps = &s1; x = (*ps).a;", "x", 5, "a member of a dereferenced pointer"},
      {"x = sizeof(S) + sizeof(t1);", "x", 12, "sizeof a struct type and a struct"},
  };
  for (const ValueCase& c : cases) {
    // Each row starts with a new image and a new instance, so values left in globals by the
    // previous row cannot reach this one. Without the call, Run would also overwrite the pointers
    // to the old image and instance before anything had released them.
    Reset();
    const std::string error = Run(c.statements);
    // This check is fatal because Global needs an instance: after a compile error Run returns
    // early and instance_ is still null. It ends the whole test, so the rows after the first
    // failing one are not tried.
    ASSERT_EQ(error, "") << c.statements << " (" << c.why << ")";
    // The tolerance does not soften integer rows, where the nearest wrong result is off by 1; the
    // floating values in the table are exact in binary too. A misspelled global name fails even
    // when 0 is expected, since Global records a failure of its own before returning 0.
    EXPECT_NEAR(Global(c.global), c.expected, 1e-9) << c.statements << " (" << c.why << ")";
  }
}

struct CodeCase {
  const char* statements;
  // The disassembly on one line: the fixture replaces each newline by a semicolon and a blank, so
  // the last instruction carries them too and an expected text ends in a blank.
  const char* code;
  const char* why;
};

// The offsets follow from the order and sizes in kGlobals, each global aligned to 4 bytes: t at 20
// takes 16 bytes, so m starts at 36; its 24 bytes put u at 60, v at 64 and d at 68; c at 92 and s
// at 96 take a whole word each, which brings p to 100. A global inserted before these shifts the
// operands expected below.
TEST_F(ExprTest, EmittedCode) {
  // Globals: x at data+4, y +8, z +12, t +20, u +60, d +68, c +92, p +100, cp +104.
  const CodeCase cases[] = {
      {"x = 1 + 2 + 3;", "MOV [data+4], 6; ", "constants fold to one MOV"},
      {"; x = 1;", "MOV [data+4], 1; ", "with need 0 an empty expression reads nothing"},
      {"x % 2147483647;", "MOV r2, [data+4]; ", "% by the largest int emits no MOD"},
      {"x += 0; x *= 1; x <<= 0; x /= 1; x |= 0; x ^= 0; x -= 0; x + 0; x * 1; x | 0; x & -1;",
       "MOV r2, [data+4]; MOV r2, [data+4]; MOV r2, [data+4]; MOV r2, [data+4]; ",
       "nothing to do for these right constants"},
      {"x &= 0; x %= 1;", "AND [data+4], 0; MOD [data+4], 1; ", "&= 0 and %= 1 emit theirs"},
      {"p++;", "ADD [data+100], 1; ", "a pointer steps one byte with ++"},
      {"x = *(p + 1);", "MOV r2, [data+100]; ADD r2, 4; MOV [data+4], [abs+r2]; ",
       "while + scales by the element"},
      {"y++;", "ADD [data+8], 1; ", "a postfix step as a statement loads nothing"},
      {"y = x++;", "MOV r2, [data+4]; ADD [data+4], 1; MOV [data+8], r2; ",
       "the old value is loaded before the step"},
      {"x = y = 5;", "MOV [data+8], 5; MOV [data+4], [data+8]; ", "two MOVs"},
      {"x = 1 || y + 1;", "JMP 16; MOV r2, [data+8]; ADD r2, 1; MOV [data+4], 1; ",
       "a constant 1 left of || jumps over the right operand"},
      {"x = 1 || 0;", "JMP 0; MOV [data+4], 1; ", "a folded || jumps to the next instruction"},
      {"x = d;", "DINT r2, [data+68]; MOV [data+4], r2; ", "a double into an int converts"},
      {"cp = \"ab\";", "MOV r2, 0; ADD r2, r242; MOV [data+104], r2; ",
       "a string literal goes through a register as its address"},
      {"x = d || 0;", "DMOV r2, [data+68]; DCMPE r2, 0.0; NOT r2; JTRUE r2, 0; MOV [data+4], r2; ",
       "a double condition is compared with 0.0, not truncated"},
  };
  for (const CodeCase& c : cases) {
    Reset();
    EXPECT_EQ(Code(c.statements), c.code) << c.statements << " (" << c.why << ")";
  }
}

struct ErrorCase {
  const char* statements;
  const char* message;  // after "script(  2) Error :"
  int number;
  const char* why;
};

TEST_F(ExprTest, CompileErrors) {
  // Similar mistakes are caught at different stages, and the number tells them apart. The
  // complement of a double is refused early, with 4, while that of a float gets as far as the
  // instruction encoder and gives 3; likewise !1.0 gives 4 and !d gives 3. For a struct the side
  // matters: s1 + 1 gives Invalid operands, 1 - s1 gives Invalid argument to operator, and +=
  // reports operands on either side. A literal stepped with ++ is reported as const, a computed
  // value as no lvalue.
  const ErrorCase cases[] = {
      {"5 = x;", "Invalid lvalue in assignment", 4, "a constant is no lvalue"},
      {"ci = 1;", "const value cannot change", 4, "a const global"},
      {"x = 3 / 0;", "Division by zero", 4, "a folded division"},
      {"x = 3 % 0;", "Division by zero", 4, "a folded remainder"},
      {"x = 1.5 | 2;", "Invalid operands to binary |", 4, "a floating operand of |"},
      {"x = d ^ 1;", "Invalid operands to binary ^", 4, "of ^"},
      {"x = 1 & d;", "Invalid operands to binary &", 4, "of &"},
      {"x = d << 1;", "Invalid operands to binary <<", 4, "of <<"},
      {"x = 1 >> d;", "Invalid operands to binary >>", 4, "of >>"},
      {"x = d % 2;", "Invalid operands to binary %", 4, "of %"},
      {"x = y ? 1 2;", "`:' expected", 1, "a conditional without its colon"},
      {"x = y ? 1 : z ? 2 : 3;", "Invalid expression separator :`?'", 1,
       "a conditional does not nest without parentheses"},
      {"x = p - 1;", "Invalid pointer operation", 4, "pointer minus"},
      {"x = p * 2;", "Invalid pointer operation", 4, "pointer times"},
      {"p = p + 1.5;", "Invalid 2nd argument to operator+", 4, "pointer plus a double"},
      {"p = d;", "Illegal cast from floating to pointer", 4, "a double into a pointer"},
      {"p += 1.5;", "Illegal cast from floating to pointer", 4, "and with +="},
      {"x = !!y;", "Invalid expression separator `!'", 1, "!! is refused"},
      {"x = !-y;", "Invalid expression separator `-'", 1, "so is !-"},
      {"*p++;", "Invalid expression separator :`++'", 1, "a step after a unary operator"},
      {"x = !1.0;", "Invalid operand to unary !", 4, "not of a floating constant"},
      {"x = ~d;", "Invalid operand to unary ~", 4, "complement of a double"},
      {"x = !d;", "Code generation error for NOT with double", 3, "not of a double variable"},
      {"x = ~f;", "Invalid `XOR' operand for floating", 3, "complement of a float"},
      {"d %= 2;", "Invalid `MOD' operand for floating", 3, "the encoder refuses a double MOD"},
      {"(x + 1)++;", "Invalid lvalue in increment", 4, "postfix increment of a register"},
      {"5++;", "const value cannot change", 4, "a literal is const"},
      {"--(x + 1);", "Invalid lvalue in decrement", 4, "prefix decrement of a register"},
      {"x = *y;", "Not a pointer or table", 4, "dereference of an int"},
      {"x = y[1];", "Indexing not table or pointer", 4, "indexing an int"},
      {"x = t[1;", "`]' expected", 1, "an index not closed"},
      {"x = (y + 1;", "`)' expected", 1, "a parenthesis not closed"},
      {"x = y->a;", "Not a pointer in `->'", 4, "-> on an int"},
      {"x = p->a;", "not a struct or script in binary `->'", 4, "-> on a pointer to int"},
      {"x = y.a;", "not a struct or script in binary `.'", 4, ". on an int"},
      {"x = sizeof x;", "Parse error at x", 1, "sizeof needs parentheses"},
      {"x = sizeof(int;", "`;' instead of `)'", 1, "sizeof not closed"},
      {"k = typeof(;);", "Invalid expression separator `;'", 1, "typeof without anything"},
      {"x = typeof x;", "Parse error at x", 1, "typeof needs parentheses"},
      {"x = (int)1.5 2;", "Parse error at 2", 1, "no separator after the expression"},
      {"x = 'ab';", "too long character constant", 1, "two characters"},
      {"x = 12ab;", "nondigits in number and not hexadecimal", 1, "letters after digits"},
      {"x = 1e3;", "nondigits in number and not hexadecimal", 1, "an exponent without a point"},
      {"x = w;", "`w' undeclared", 4, "an unknown name"},
      {"x = (int*)d;", "Illegal cast from floating to pointer", 4, "a cast from double to pointer"},
      {"x = y(1);", "`y' is not a function", 4, "a call of a variable"},
      {"x = *;", "Invalid expression separator `;'", 1, "a star without an operand"},
      {"p = &5;", "Not a lvalue to unary &", 4, "the address of a constant"},
      {"x = (int 5;", "`;' instead of `)'", 1, "a cast not closed"},
      {"x = if;", "Parse error at if", 1, "a keyword is no primary"},
      {"x = ((int*)65536)[1];", "Indexing not table nor pointer", 4, "a constant pointer"},
      {"x = g;", "At the moment getting the address of a function is not implemented!", 4,
       "a function without a call"},
      // Structs without operator members.
      {"s1 = t1;", "Incompatible struct in copy.", 4, "structs of other sizes"},
      {"s1 = 1;", "Invalid operands to =", 4, "a number into a struct"},
      {"x = s1.c;", "`c' is not a member of `s1'", 4, "an unknown member"},
      {"x = s1 + 1;", "Invalid operands to +", 4, "a struct left of +"},
      {"s1 += 1;", "Invalid operands to +=", 4, "a struct left of +="},
      {"x += s1;", "Invalid operands to +=", 4, "a struct right of +="},
      {"x = -s1;", "Invalid operand to -", 4, "a struct negated"},
      {"x = !s1;", "Invalid operand to !", 4, "a struct's not"},
      {"x = ~s1;", "Invalid operand to ~", 4, "a struct complemented"},
      {"s1++;", "Invalid operand to ++", 4, "a struct stepped"},
      {"x = s1[1];", "Invalid operands to []", 4, "a struct indexed"},
      {"x = s1 || 1;", "Illegal type conversion  to int", 5, "a struct as a condition"},
      {"x = 1 || s1;", "Invalid argument to operator ||", 4, "a struct right of ||"},
      {"x = 1 && s1;", "Invalid argument to operator &&", 4, "a struct right of &&"},
      {"x = 1 | s1;", "Invalid argument to operator |", 4, "right of |"},
      {"x = 1 == s1;", "Invalid argument to operator ==", 4, "right of =="},
      {"x = 1 >= s1;", "Invalid argument to operator >=", 4, "right of >="},
      {"x = 1 << s1;", "Invalid argument to operator <<", 4, "right of <<"},
      {"x = 1 - s1;", "Invalid argument to operator -", 4, "right of -"},
      {"x = 1 % s1;", "Invalid argument to operator %", 4, "right of %"},
      // Calls.
      {"x = g(1);", "`g(int)' could not be found.\nPossible candidates:\nint g()", 4,
       "a call that fits no function lists the candidates"},
      {"x = s1.a(1);", "a(int) is not a function member of `s1'.", 4,
       "a member call of a data member"},
      {"x = S(1);", "Constructor `S(int)' couldn't be found.", 4,
       "a constructor expression of a struct without constructors"},
  };
  for (const ErrorCase& c : cases) {
    // No Reset is needed between these rows: the error leaves CompileStatements before image_ is
    // assigned, and Run returns before it allocates an instance, so both pointers stay null. Since
    // compile errors append to an existing message, comparing the whole text also shows that
    // nothing of the previous row's error is left.
    EXPECT_EQ(Run(c.statements), std::string("script(  2) Error :") + c.message)
        << c.statements << " (" << c.why << ")";
    // Run returns on a compile error before it reaches its own scError_Clear, so the number is
    // still the one the failed compile stored.
    EXPECT_EQ(scError_Number, c.number) << c.statements << " (" << c.why << ")";
  }
}

// The text describes the type without converting it first: t stays int[4] and does not decay to a
// pointer, and a comma expression has the type of its last part. Signedness is not part of the
// text, so unsigned gives int.
TEST_F(ExprTest, TypeofGivesTheTypeAsText) {
  struct Case { const char* operand; const char* text; };
  const Case cases[] = {
      {"x", "int"},       {"int*", "int*"},     {"t", "int[4]"},       {"x + 1.5", "double"},
      {"p[1]", "int"},    {"&x", "int*"},       {"s1", "struct S"},    {"char*[2]", "char*[2]"},
      {"cp", "char*"},    {"(x, d)", "double"}, {"unsigned", "int"},   {"ps->a", "int"},
  };
  for (const Case& c : cases) {
    Reset();
    ASSERT_EQ(Run(std::string("cp = typeof(") + c.operand + ");"), "") << c.operand;
    const uint32_t address = static_cast<uint32_t>(Global("cp"));
    // cp holds an address inside the script space and no host pointer, so it is checked before
    // scSpace_Host translates it. The check must be fatal, as the next line reads through the
    // result.
    ASSERT_TRUE(scSpace_IsValid(address, 1)) << c.operand;
    EXPECT_STREQ(reinterpret_cast<const char*>(scSpace_Host(address)), c.text) << c.operand;
  }
}

// The reader goes down several levels for one parenthesis, and the limit counts these levels: 2000
// is passed between 140 and 143 parentheses, so one costs about 14. A change in the number of
// recursive steps per operand moves that border and with it the two depths used here.
TEST_F(ExprTest, NestingIsBoundedBeforeTheStackIs) {
  auto nested = [](int depth) {
    // For a depth of 2 this gives x = ((1)); with balanced parentheses, so that nothing but the
    // depth can cause an error.
    return "x = " + std::string(depth, '(') + "1" + std::string(depth, ')') + ";";
  };
  EXPECT_EQ(Run(nested(140)), "") << "140 parentheses are fine";
  EXPECT_EQ(Global("x"), 1);
  Reset();
  EXPECT_EQ(Run(nested(143)), "script(  2) Error :Expression nested deeper than 2000 levels");
  EXPECT_EQ(scError_Number, 1);
  Reset();
  // The trap leaves all nested calls at once. If the level count kept the value it had then, near
  // 2000, these 140 parentheses would exceed the limit almost immediately.
  EXPECT_EQ(Run(nested(140)), "") << "the count starts over after the error";
}

TEST_F(ExprTest, AnExpressionCutOffByTheEndOfTheTextIsAParseError) {
  EXPECT_EQ(Run("x = y +"), "script(  4) Error :Parse error") << "the line after the last";
  EXPECT_EQ(scError_Number, 1);
}

}  // namespace
