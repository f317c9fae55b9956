// The statement compiler, definitions and function bodies: the code of statements by
// disassembly, frame and data placement, the stack size, static locals and the special
// statements. Whole texts go through the host entry; behaviour is in the corpus too.
#include "tests/DadU/Src/HostFixture.h"

#include <pthread.h>

#include <functional>

#include "tests/DadU/Src/VcpuAsm.h"

namespace {

// The code of the exported function f, from its first instruction to the exit code.
std::string CodeOfF(HostTest* test, const std::string& text) {
  // Failures come back as text in place of a listing, so the caller's comparison fails and prints
  // the reason.
  scScript* image = test->Compile(text);
  if (!image) return scError_Message;
  scInstance* instance = test->Create(image);
  if (!instance) return scError_Message;
  const int32_t handle = scGet_Symbol(instance, "f");
  if (handle < 0) return "f not exported";
  uint32_t start;
  // The symbol's handle serves as a byte offset into the image, where a 32-bit word holds the
  // function's start relative to codeOffset. Disassembly runs from there to exitEntry, so
  // functions compiled after f appear in the listing too, while those before it do not.
  std::memcpy(&start, reinterpret_cast<const uint8_t*>(image) + handle, 4);
  const uint32_t from = image->codeOffset + start;
  return vcpuasm::Disassemble(HostTest::Bytes(image, from, image->codeOffset + image->exitEntry - from));
}

// Adds two views of a compile to the host fixture: Code gives the instructions of f, ErrorOf gives
// only the message. Texts passed to Code must not export f themselves, as the export line is put
// in front of them.
class StatementTest : public HostTest {
 public:
  std::string Code(const std::string& text) { return CodeOfF(this, "export f;\n" + text); }

  // The compile error of the text, "" when it compiles.
  std::string ErrorOf(const std::string& text) {
    scScript* image = scCompile_Text(text.c_str());
    if (!image) return scError_Message;
    // The image joins the fixture's list like those of the other tests, so it stays reachable for
    // cleanup after this function returns.
    images_.push_back(image);
    return "";
  }
};

TEST_F(StatementTest, CompiledCode) {
  struct Case { const char* text; const char* code; const char* why; };
  // Jump distances count bytes from the end of the jump. In the first case JFALSE skips a 12-byte
  // MOV and an 8-byte JMP, hence 20, and without else only the MOV, hence 12. A FORK target is an
  // offset in the code instead, where the first function starts at 12: 12 + 4 for ENTER and its
  // NOPs + 8 + 12 + 12 = 48. With [data+4] as its variable the first FORK is one word longer,
  // which gives 52.
  const Case cases[] = {
      {"int f(int x) { if (x) x = 1; else x = 2; return x; }",
       "ENTER\nNOP\nNOP\nNOP\nMOV r2, [frame+8]\nJFALSE r2, 20\nMOV [frame+8], 1\nJMP 12\n"
       "MOV [frame+8], 2\nMOV r0, [frame+8]\nLEAVE\nRET\nLEAVE\nRET\n",
       "JFALSE over the first branch, JMP over the else"},
      {"int f(int x) { if (x) x = 1; return x; }",
       "ENTER\nNOP\nNOP\nNOP\nMOV r2, [frame+8]\nJFALSE r2, 12\nMOV [frame+8], 1\n"
       "MOV r0, [frame+8]\nLEAVE\nRET\nLEAVE\nRET\n",
       "no JMP without else"},
      {"int g; int f(int n) { int i; for (i = 0; i < n; i = i + 1) g = g + i; return g; }",
       "ENTER\nNOP\nNOP\nNOP\nPUSH 0\nMOV [frame+-4], 0\nMOV r2, [frame+-4]\nCMPL r2, [frame+8]\n"
       "JFALSE r2, 56\nMOV r2, [data+4]\nADD r2, [frame+-4]\nMOV [data+4], r2\n"
       "MOV r2, [frame+-4]\nADD r2, 1\nMOV [frame+-4], r2\nJMP -80\nMOV r0, [data+4]\n"
       "LEAVE\nRET\nLEAVE\nRET\n",
       "the increment's code once, after the body"},
      {"int f(double d) { while (d) d = d - 0.5; do d = d + 1; while (d < 2.0); return d; }",
       "ENTER\nNOP\nNOP\nNOP\nDMOV r2, [frame+8]\nDCMPE r2, 0.0\nNOT r2\nJFALSE r2, 36\n"
       "DMOV r2, [frame+8]\nDSUB r2, 0.5\nDMOV [frame+8], r2\nJMP -68\nDMOV r2, [frame+8]\n"
       "DADD r2, 1.0\nDMOV [frame+8], r2\nDMOV r2, [frame+8]\nDCMPL r2, 2.0\nJTRUE r2, -56\n"
       "DINT r2, [frame+8]\nMOV r0, r2\nLEAVE\nRET\nLEAVE\nRET\n",
       "a double condition is compared with 0.0, not truncated"},
      {"int f() { __vcpu(56); return 0; }",
       "ENTER\nWAIT\nNOP\nNOP\nMOV r0, 0\nLEAVE\nRET\nLEAVE\nRET\n",
       "__vcpu bytes go where the code stands, NOPs align after them"},
      {"int f() { __vcpu(1, 2, 3); return 0; }",
       "ENTER\n.bytes 1\n.bytes 2\n.bytes 3\nMOV r0, 0\nLEAVE\nRET\nLEAVE\nRET\n",
       "after ENTER three bytes fill the word"},
      {"int g; int f() { g = 1; __vcpu(1, 2, 3); return 0; }",
       "ENTER\nNOP\nNOP\nNOP\nMOV [data+4], 1\nPUSH r3\nMOV r0, 0\nLEAVE\nRET\nLEAVE\nRET\n",
       "three bytes and one NOP when they start a word: 01 02 03 3D reads as PUSH r3"},
      {"int g; int f() { secured { g = 1; } return 0; }",
       "ENTER\nCLI\nNOP\nNOP\nMOV [data+4], 1\nSTI\nNOP\nNOP\nNOP\nMOV r0, 0\nLEAVE\nRET\nLEAVE\nRET\n",
       "CLI, the statement, STI"},
      {"int f(int x) { fork x = 2; return 0; }",
       "ENTER\nNOP\nNOP\nNOP\nFORK r0, 48\nMOV [frame+8], 2\nFORK -1, -1\nMOV r0, 0\n"
       "LEAVE\nRET\nLEAVE\nRET\n",
       "fork without a variable stores the fork number in register 0; L is absolute"},
      {"int g; int f(int x) { fork (g) { x = 3; } return 0; }",
       "ENTER\nNOP\nNOP\nNOP\nFORK [data+4], 52\nMOV [frame+8], 3\nFORK -1, -1\nMOV r0, 0\n"
       "LEAVE\nRET\nLEAVE\nRET\n",
       "FORK v, L; the statement; FORK -1, -1; L:"},
      {"char *f() { return \"text\"; }",
       "ENTER\nNOP\nNOP\nNOP\nMOV r2, 0\nADD r2, r242\nMOV r0, r2\nLEAVE\nRET\nLEAVE\nRET\n",
       "a string's address is loaded before it is returned"},
      {"int f() { char c; int i; double d = 1.5; return i; }",
       "ENTER\nNOP\nNOP\nNOP\nSUB r245, 4\nPUSH 0\nDPUSH 1.5\nMOV r0, [frame+-8]\nLEAVE\nRET\n"
       "LEAVE\nRET\n",
       "a char reserved by SUB, an int pushed as 0, a double initialised by DPUSH"},
      {"int f() { { int a; double b; } return 0; }",
       "ENTER\nNOP\nNOP\nNOP\nPUSH 0\nSUB r245, 8\nADD r245, 12\nMOV r0, 0\nLEAVE\nRET\nLEAVE\nRET\n",
       "a block gives its locals' stack back"},
  };
  for (const Case& c : cases) {
    // The listings end with LEAVE and RET twice: once for the return statement and once for the
    // end of the body, which gets its own pair even behind a return.
    EXPECT_EQ(Code(c.text), c.code) << c.why << "\n" << c.text;
    // Every case starts without the images and instances of the one before. The lists are emptied
    // by hand because the test framework calls TearDown once more when the test ends, and it must
    // not meet the same pointers again.
    TearDown();
    images_.clear();
    instances_.clear();
  }
}

TEST_F(StatementTest, CallsAndSwitchCode) {
  struct Case { const char* text; const char* code; const char* why; };
  // CALL takes an offset in the code, like FORK. In the first case g follows f, whose code starts
  // at 12 and is 52 bytes long, so the patched target is 64; a g that comes before f is at 12. In
  // the switch with one case, JTRUE 8 steps over the final JMP. That JMP 20 skips the case's
  // 12-byte MOV and the 8-byte JMP of its break to reach default, and the break's own JMP 12 skips
  // the body of default.
  const Case cases[] = {
      {"int g(int a, int b = 5);\nint f() { g(1); return 0; }\nint g(int a, int b) { return a; }",
       "ENTER\nNOP\nNOP\nNOP\nPUSH 5\nPUSH 1\nCALL 64\nADD r245, 8\nMOV r2, r0\nMOV r0, 0\n"
       "LEAVE\nRET\nLEAVE\nRET\nENTER\nNOP\nNOP\nNOP\nMOV r0, [frame+8]\nLEAVE\nRET\nLEAVE\n"
       "RET\n", "the default pushed first; the CALL before g's body is patched; the caller pops"},
      {"void g(float x, ...) {}\nfloat a; float b;\nint f() { g(a, b); return 0; }",
       "ENTER\nNOP\nNOP\nNOP\nFDBL r2, [data+8]\nDPUSH r2\nFDBL r2, [data+4]\nDFLT r4, r2\n"
       "PUSH r4\nCALL 12\nADD r245, 12\nMOV r0, 0\nLEAVE\nRET\nLEAVE\nRET\n", "a float variable argument goes as a double, the declared float as a float: 12 bytes"},
      {"int g(int a) { return a; }\nint f(int x) { return x * 2 + g(x); }",
       "ENTER\nNOP\nNOP\nNOP\nMOV r2, [frame+8]\nMUL r2, 2\nPUSH r2\nPUSH [frame+8]\nCALL 12\n"
       "ADD r245, 4\nMOV r3, r0\nPOP r2\nADD r2, r3\nMOV r0, r2\nLEAVE\nRET\nLEAVE\nRET\n", "a register in use is pushed around the call and popped after it"},
      {"int f(int x) { switch (x) { } return 0; }", "ENTER\nNOP\nNOP\nNOP\nMOV r2, [frame+8]\nJMP 0\nMOV r0, 0\nLEAVE\nRET\nLEAVE\nRET\n", "an empty switch: the selector and one JMP"},
      {"int f(int x) { switch (x) { case 1: x = 5; break; default: x = 6; } return x; }", "ENTER\nNOP\nNOP\nNOP\nMOV r2, [frame+8]\nMOV r3, 1\nCMPE r3, r2\nJTRUE r3, 8\nJMP 20\n"
       "MOV [frame+8], 5\nJMP 12\nMOV [frame+8], 6\nMOV r0, [frame+8]\nLEAVE\nRET\nLEAVE\nRET\n",
       "one comparison and JTRUE per case, the final JMP to default, a break's JMP to the end"},
      {"script S { int f(); int x; };\nint f(S *p) { return p->x; }",
       "ENTER\nNOP\nNOP\nNOP\nMOV r2, [frame+8]\nMOV r3, [abs+r2]\nADD r2, 16\n"
       "ADD r3, [abs+r2]\nMOV r0, [abs+r3]\nLEAVE\nRET\nLEAVE\nRET\n",
       "a script variable: the object's first word plus the contents of its slot"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Code(c.text), c.code) << c.why;
  }
}

// 999 labels fill the jump table with default and its break beside them; the 1000th
// label is refused.
TEST_F(StatementTest, SwitchTakesAtMost999Cases) {
  // Label i sets x to i + 1 and default sets it to -1, so the result tells which branch ran. Each
  // label has a line of its own, which makes the line number in the error below predictable.
  auto text = [](int caseCount) {
    std::string body = "export f;\nint f(int x) {\n  switch (x) {\n";
    for (int i = 0; i < caseCount; ++i) body += "  case " + std::to_string(i) + ": x = " + std::to_string(i + 1) + "; break;\n";
    return body + "  default: x = -1; break;\n  }\n  return x;\n}\n";
  };
  scScript* image = Compile(text(999));
  ASSERT_NE(image, nullptr) << scError_Message;
  scInstance* instance = Create(image);
  ASSERT_NE(instance, nullptr);
  // Covers the first, a middle and the last label, then the first value past them and a negative
  // one, which both have to reach default.
  for (int x : {0, 500, 998, 999, -7}) {
    scArgBlock args;
    args.Int(x);
    EXPECT_EQ(scCall_Instance(instance, scGet_Symbol(instance, "f"), args), x >= 0 && x < 999 ? x + 1 : -1) << x;
  }
  EXPECT_EQ(ErrorOf(text(1000)), "script(1003) Error :Too many cases in switch (max:1000)");
}

// Labels belong to the innermost switch around them: the outer switch steps over the
// inner one's labels, braces and breaks.
TEST_F(StatementTest, NestedSwitchesKeepTheirOwnLabels) {
  // Every branch changes r by a different amount, so the result spells out the path. With x = 1
  // and y = 1 the inner case gives 11, its break leaves only the inner switch, and the outer label
  // adds 100: 111. With x = 3 and y = 3 the innermost case gives 33, and as no break follows,
  // control falls into the outer default: 1033. The label 1 + 2 also shows that a case takes a
  // constant expression.
  const std::string text =
      "export f;\n"
      "int f(int x, int y) {\n"
      "  int r = 0;\n"
      "  switch (x) {\n"
      "    case 1: switch (y) { case 1: r = 11; break; default: r = 10; } r = r + 100; break;\n"
      "    case 2: { char *s = \"}\"; char c = '{'; r = 2; } break;\n"
      "    case 1 + 2: switch (y) { case 3: switch (r) { case 0: r = 33; } }\n"
      "    default: r = r + 1000;\n"
      "  }\n"
      "  return r;\n"
      "}\n";
  scInstance* instance = Create(Compile(text));
  ASSERT_NE(instance, nullptr) << scError_Message;
  struct Case { int x, y, result; const char* why; };
  const Case cases[] = {
      {1, 1, 111, "the inner case, its break, then the outer label's statements"},
      {1, 5, 110, "the inner default"},
      {2, 0, 2, "braces inside texts are no braces"},
      {3, 3, 1033, "two switches deep, then the fall-through into default"},
      {3, 4, 1000, "no inner label taken"},
      {9, 1, 1000, "the outer default"},
  };
  for (const Case& c : cases) {
    // Arguments are added in the order of the parameters, x and then y.
    scArgBlock args;
    args.Int(c.x);
    args.Int(c.y);
    EXPECT_EQ(scCall_Instance(instance, scGet_Symbol(instance, "f"), args), c.result) << c.why;
  }
}

TEST_F(StatementTest, SwitchErrors) {
  struct Case { const char* statement; const char* message; const char* why; };
  // These texts break rules that are stricter than those of C: default comes last, nothing may
  // follow a break before the next label, and both labels and break stand directly in the switch's
  // own body.
  const Case cases[] = {
      {"switch (x) { default: x = 1; case 2: x = 2; }", "default expected to be last in switch", "a case after default"},
      {"switch (x) { case 1: switch (x) { default: x = 1; case 2: ; } break; }",
       "default expected to be last in switch", "the same in a nested switch"},
      {"switch (x) { case 1: break; x = 2; case 2: ; }", "Parse error at x", "a statement after break"},
      {"switch (x) { x = 1; case 2: ; }", "Parse error at x", "a statement before the first label"},
      {"switch (x) { case 1: { x = 2; break; } }", "Parse error at break", "break only directly under a label"},
      {"switch (x) { case 1: if (x) case 2: x = 3; }", "Parse error at case", "a label under an if"},
      {"switch (x) { case 1: x = ; }", "Invalid expression separator `;'", "the bodies are still compiled"},
  };
  for (const Case& c : cases) {
    const std::string error = ErrorOf(std::string("int f(int x) {\n") + c.statement + "\nreturn x; }");
    EXPECT_EQ(error, std::string("script(  2) Error :") + c.message) << c.why;
  }
  EXPECT_EQ(ErrorOf("int f(int x) {\nswitch (x) { case 1: x = 2;"), "script(  4) Error :Parse error")
      << "the end of the text inside a switch";
}

TEST_F(StatementTest, StatementMarkersFollowStatementsWithCode) {
  scStatementMarkerOption = 1;
  // LEAVE and RET take one byte each, so two NOPs pad them to a full word before the marker. In
  // the listings without markers the two pairs fill a word together and need no padding.
  EXPECT_EQ(Code("int f() { int x; x = 1; ; return x; }"),
            "ENTER\nNOP\nNOP\nNOP\nPUSH 0\n.word 305419776\nMOV [frame+-4], 1\n.word 305419776\n"
            "MOV r0, [frame+-4]\nLEAVE\nRET\nNOP\nNOP\n.word 305419776\nLEAVE\nRET\nNOP\nNOP\n"
            ".word 305419776\nLEAVE\nRET\nNOP\nNOP\n")
      << "none after the empty statement";
}

TEST_F(StatementTest, StackSizeCountsEveryLocal) {
  struct Case { const char* text; uint32_t stackSize; const char* why; };
  // The expected size is the larger of 4000 and four times the largest single local: 4 * 2000 =
  // 8000, while 4 * 800 = 3200 stays below 4000. The sizes of several locals are not added up.
  const Case cases[] = {
      {"int f() { char big[2000]; return 0; }", 8000, "four times the largest local"},
      {"int f() { char big[2000] = \"x\"; return 0; }", 8000, "an initialised local counts too"},
      {"int f() { int t[3] = {1, 2, 3}; char big[800] = \"x\"; return 0; }", 4000, "below the default"},
      {"char global[5000]; int f() { return 0; }", 4000, "globals are no stack"},
  };
  // The texts that need 8000 come first. If a compile raised the option itself, the later texts
  // would no longer get 4000.
  const int32_t option = scStackSizeOption;
  for (const Case& c : cases) {
    scScript* image = Compile(c.text);
    ASSERT_NE(image, nullptr) << c.why;
    EXPECT_EQ(image->stackSize, c.stackSize) << c.why;
    EXPECT_EQ(scStackSizeOption, option) << "the option itself stays";
  }
}

TEST_F(StatementTest, ReturnedTextIsInTheConstants) {
  scInstance* instance = Create(Compile("export f;\nchar *f() { return \"text\"; }\n"));
  ASSERT_NE(instance, nullptr);
  const int32_t address = scCall_Instance(instance, scGet_Symbol(instance, "f"), scArgBlock());
  // The script returns an address in its own space, which has to be translated before the host can
  // read it. The check covers 5 bytes, four letters and the closing zero, so the comparison below
  // stays inside valid memory.
  ASSERT_TRUE(scSpace_IsValid(static_cast<uint32_t>(address), 5)) << scError_Message;
  EXPECT_STREQ(reinterpret_cast<const char*>(scSpace_Host(static_cast<uint32_t>(address))), "text");
}

TEST_F(StatementTest, PlacesOfNames) {
  struct Case { const char* text; int32_t result; const char* why; };
  // Each function packs what it observed into one number. In the first, b lies 4 bytes and c 12
  // bytes after a, so the result is 4 * 100 + 12 = 412; c is that far off because the double takes
  // 8 bytes. In the second, t follows the one-byte s directly, hence 1.
  const Case cases[] = {
      {"int f(int a, double b, char c) { int pa = (int)&a, pb = (int)&b, pc = (int)&c;"
       " return (pb - pa) * 100 + (pc - pa); }",
       412, "parameters at 8, 12 and 20"},
      {"int f() { static char s; static int t; int ps = (int)&s, pt = (int)&t; return pt - ps; }",
       1, "static locals unrounded"},
      {"int f() { { int x = 5; { int y = 6; return x * 10 + y; } } }", 56, "block locals are locals of f"},
      {"int f() { static int n = 41; n = n + 1; return n; }", 42, "a static local starts initialised"},
      {"int n = 3; int f() { int n = 4; { int n = 5; } return n; }", 4, "a local hides a global"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Call(std::string("export f;\n") + c.text, "f"), c.result) << c.why;
  }
}

// Each shape of statement nesting at the deepest the compiler reads and one level past
// it. The function's definition is one level, a statement in its body two.
TEST_F(StatementTest, StatementsNest1000DeepAndNoDeeper) {
  const auto repeat = [](const std::string& piece, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += piece;
    return text;
  };
  // depth counts the levels of the function body and everything in it.
  const auto blocks = [&](int depth) {
    // Two levels are taken already, the definition and the innermost statement, so depth - 2
    // blocks are added. For 1000 that is 998 blocks on levels 2 to 999, with x = 1 on level 1000.
    return "int f(int x) {" + repeat("{", depth - 2) + "x = 1;" + repeat("}", depth - 2) + " return 0; }";
  };
  const auto ifs = [&](int depth) { return "int f(int x) {" + repeat("if (x) ", depth - 2) + "x = 1; return x; }"; };
  const auto elses = [&](int depth) {
    std::string text = "int f(int x) { if (x == 0) x = 0;";
    // An else branch is nested inside its if, so every link goes one level deeper although the
    // text reads as a flat chain. The first if is on level 2 and link i on level 2 + i; the last
    // link is on level depth - 1 and its assignment on level depth.
    for (int i = 1; i < depth - 2; ++i) text += " else if (x == " + std::to_string(i) + ") x = " + std::to_string(i) + ";";
    return text + " return x; }";
  };
  const auto loops = [&](int depth) {
    std::string text = "int f(int x) {";
    // The three kinds alternate, so they have to share one count. The endless for does no harm
    // here, since these texts are compiled and never run.
    for (int i = 0; i < depth - 2; ++i) text += i % 3 == 0 ? "while (x) " : i % 3 == 1 ? "for (;;) " : "secured ";
    return text + "x = 0; return x; }";
  };
  // Each switch reads its labels' statements twice: nested, that must not double.
  const auto switches = [&](int depth) {
    // If the two readings did multiply, 998 nested switches would need about 2^998 passes over the
    // innermost statement and the test would never finish.
    return "int f(int x) {" + repeat("switch (x) { case 1: ", depth - 2) + "x = 2;" + repeat("break; }", depth - 2) +
           " return x; }";
  };
  struct Shape {
    std::function<std::string(int)> text;
    int deepest;  // depth of the deepest text that compiles
    const char* name;
  };
  const Shape shapes[] = {
      {blocks, 1000, "blocks in blocks"},
      {ifs, 1000, "if in if"},
      {elses, 1000, "a chain of else if"},
      {loops, 1000, "while, for and secured"},
      {switches, 1000, "switch in a case"},
  };
  const std::string error = "Statements nested deeper than 1000 levels";
  for (const Shape& shape : shapes) {
    SCOPED_TRACE(shape.name);
    EXPECT_EQ(ErrorOf(shape.text(shape.deepest)), "");
    // The message is searched for and not compared whole, because the line number in front of it
    // differs between the shapes.
    const std::string past = ErrorOf(shape.text(shape.deepest + 1));
    EXPECT_NE(past.find(error), std::string::npos) << past;
    // A count left at the depth where the error struck would make this text fail, although it
    // compiled two steps earlier.
    EXPECT_EQ(ErrorOf(shape.text(shape.deepest)), "") << "the count starts over after the error";
  }
}

// The limits are chosen for the smallest stack the compiler runs on: the main thread's
// 8 MiB, under AddressSanitizer too. The deepest text of every kind at once (statements,
// a declarator and an expression inside them), and the deepest conditionals, compile
// on a thread of three quarters of that stack (under AddressSanitizer they need some
// 4.5 MiB).
TEST_F(StatementTest, TheDeepestNestingOfEveryKindCompilesOnThreeQuartersOfTheMainStack) {
  // With 998 blocks around them, the declaration and the assignment are on level 1000. Their
  // parentheses are thus read while the statement recursion is at its deepest, and the stack use
  // of all three adds up.
  const std::string statements = "int f(int x) {" + std::string(998, '{') + "int " + std::string(255, '(') + "*a" +
                                 std::string(255, ')') + "; x = " + std::string(140, '(') + "1" +
                                 std::string(140, ')') + ";" + std::string(998, '}') + " return 0; }";
  std::string conditionals;
  for (int i = 0; i < 256; ++i) conditionals += "#ifdef DadU\n";
  conditionals += "int y;\n";
  for (int i = 0; i < 256; ++i) conditionals += "#endif\n";
  struct Job {
    // A thread's start function takes a single pointer, so the fixture, the text and the result
    // travel together. The error starts as "not run" because an empty string means success, and a
    // job that did nothing must not pass.
    StatementTest* test;
    const std::string* text;
    std::string error;
  };
  // The cast gives both pointers the same type: conditionals is not const, and a braced list of
  // differing pointer types would not compile.
  for (const std::string* text : {&statements, static_cast<const std::string*>(&conditionals)}) {
    Job job{this, text, "not run"};
    pthread_attr_t attributes;
    ASSERT_EQ(pthread_attr_init(&attributes), 0);
    // 6u << 20 is 6 MiB, three quarters of 8 MiB.
    ASSERT_EQ(pthread_attr_setstacksize(&attributes, 6u << 20), 0);
    pthread_t thread;
    ASSERT_EQ(pthread_create(
                  &thread, &attributes,
                  [](void* argument) -> void* {
                    auto* j = static_cast<Job*>(argument);
                    // ErrorOf adds to the fixture's image list from this thread, which is fine as
                    // long as the main thread does nothing but wait.
                    j->error = j->test->ErrorOf(*j->text);
                    return nullptr;
                  },
                  &job),
              0);
    // The join has to come before job.error is read and before job leaves scope, since the thread
    // writes into this stack variable.
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
    EXPECT_EQ(job.error, "") << text->substr(0, 40);
  }
}

TEST_F(StatementTest, DefinitionErrors) {
  struct Case { const char* text; const char* message; const char* why; };
  const Case cases[] = {
      {"int f() { static int n; return n; }\nint g() { return n; }",
       "script(  2) Error :`n' undeclared", "a static local is renamed after its function"},
      {"int f(int);\nint f(int x) { return x; }\nint f(int y) { return y; }",
       "script(  3) Error :Symbol `f' already defined", "a prototype and one body"},
      {"int f(int);\nint f(char c) { return c; }", "script(  4) Error :Function `f' declared and not defined!",
       "f(char) is another function; f(int) stays undefined (found at the end of the text)"},
      {"switch", "script(  1) Error :Parse error at switch", "switch at the top level"},
      {"int f() {}\n#!comment", "script(  2) Error :Parse error at comment",
       "a comment marker after the first line"},
      {"#!comment\nint f() { return 1; }", "", "a comment marker on the first line"},
      {"import(MyName) int v;\nint f() { return v; }", "", "an import name"},
      {"import(a)(b) int v;", "script(  1) Error :Function already has an import name 'a'", "two names"},
      {"import(x) int v;\nimport(x) int w;\nint f() { return v + w; }",
       "script(  3) Error :Duplicate import name 'x' for symbol 'w'", "two symbols, one host name"},
      {"import(1+) int h();", "script(  1) Error :Invalid expression separator `)'", "a bad dispatcher number"},
      {"int f() { fork (3) ; }", "script(  1) Error :Invalid lvalue in assignment", "fork of a constant"},
      {"int a[3] = {1, 2, 3, 4};", "script(  1) Error :Parse error at 4", "one value too many: after the trailing comma a } must come"},
      {"char s[2] = \"abc\";", "script(  1) Error :String too long to initialize `s'", "a string longer than its array"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ErrorOf(c.text), c.message) << c.why;
  }
}

}  // namespace
