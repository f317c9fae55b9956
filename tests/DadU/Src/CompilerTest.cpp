/*
 * Small scripts are compiled, or the compile steps driven by hand, and the resulting image is
 * checked byte by byte, by disassembly or by running it in an instance. Tests on whole texts go
 * through the fixture's Compile, which turns a compile trap into a null result and keeps good
 * images until TearDown. Tests on single steps call sciBeginCompile inside ErrorOf, emit code or
 * plant symbols, and, where an image is wanted, end with sciFinishCompile and add the image to
 * images_ themselves. Title, author and stack size option are globals that outlive a compile, so
 * they are put back after use.
 */
#include "DadU/Src/Compiler.h"

#include "DadU/Src/Dict.h"

#include <cstring>
#include <string>
#include <vector>

#include "DadU/Src/Image.h"
#include "DadU/Src/Instance.h"
#include "DadU/Src/Preproc.h"
#include "DadU/Src/ScriptSpace.h"
#include "DadU/Src/Types.h"
#include "DadU/Src/Vcpu.h"
#include "FrontEndFixture.h"
#include "DadU/Src/Vars.h"
#include "tests/DadU/Src/VcpuHarness.h"

namespace {

class CompilerTest : public FrontEndTest {
 protected:
  void SetUp() override {
    FrontEndTest::SetUp();
    // The title and author texts survive from one compile to the next, so they are set to their
    // defaults both here and in TearDown; otherwise the expected chunks would depend on which test
    // ran before.
    std::strcpy(scppTitle, "Untitled");
    std::strcpy(scppAuthor, "Anonymous");
  }
  void TearDown() override {
    // Images live in script space and are freed by their address there, not by the host pointer,
    // while the base fixture is still set up.
    for (scScript* image : images_) scSpace_Free(scSpace_AddressOf(image));
    std::strcpy(scppTitle, "Untitled");
    std::strcpy(scppAuthor, "Anonymous");
    FrontEndTest::TearDown();
  }

  // Compiles the text as the compile entry does: a failure frees the compile's memory.
  scScript* Compile(const char* text) {
    // Clearing first makes sure that an error message read after this call belongs to this
    // compile. Only a successful compile reaches push_back, so images_ holds no null from here.
    scError_Clear();
    try {
      scScript* image = scCompile_Lines(scppLinesFromText(text));
      images_.push_back(image);
      return image;
    } catch (const scCompileTrap&) {
      scMem_FreeAll();
      return nullptr;
    }
  }

  // Offsets count from the first byte of the image header. There is no bounds check: the caller
  // keeps offset + size within imageSize.
  static std::vector<uint8_t> Bytes(const scScript* image, uint32_t offset, uint32_t size) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(image);
    return {bytes + offset, bytes + offset + size};
  }
  static uint32_t Word(const scScript* image, uint32_t offset) {
    uint32_t word;
    std::memcpy(&word, reinterpret_cast<const uint8_t*>(image) + offset, 4);
    return word;
  }

  // Images to free in TearDown: Compile adds its own, and a test that calls sciFinishCompile
  // directly has to add the result by hand.
  std::vector<scScript*> images_;
};

// The offsets in the header follow from the sizes of the parts: the header ends at 72, two chunks
// of 4 + 4 + 12 bytes and the end mark lead to 116, the 4 bytes of exports to 120, the single
// import byte to 121, 8 bytes of code to 129 and the 8 bytes of the init table to 137, the image
// size.
TEST_F(CompilerTest, EmptyTextGivesTheSmallestImage) {
  const scScript* image = Compile("");
  ASSERT_NE(image, nullptr) << scError_Message;
  std::vector<uint8_t> expected;
  auto word = [&](uint32_t w) { vcpuasm::PutWord(&expected, w); };
  auto text = [&](const char* t) { expected.insert(expected.end(), t, t + 4); };
  // Header.
  text("DadU"); text("VCPU"); word(94); word(137); word(72); word(116); word(121); word(0);
  word(137); word(129); word(8); word(0); word(0); word(4000); word(120); word(0); word(4);
  text("EOH!");
  // Chunks: "Untitled" is 8 characters, so 12 bytes; "Anonymous" 9, so 12.
  text("TITL"); word(12);
  // The explicit length 12 keeps the zero bytes of the padding; without it the string would end at
  // the first zero.
  for (const char c : std::string("Untitled\0\0\0\0", 12)) expected.push_back(uint8_t(c));
  text("AUTH"); word(12);
  for (const char c : std::string("Anonymous\0\0\0", 12)) expected.push_back(uint8_t(c));
  text("END!");
  // Exports: one zero byte and padding; imports: one zero byte.
  word(0);
  expected.push_back(0);
  // Code: RET NOP NOP NOP at 0, ENTER LEAVE RET NOP at 4.
  for (const uint8_t b : {55, 61, 61, 61, 59, 60, 55, 61}) expected.push_back(b);
  // Init table {0, 0}; no constants.
  word(0);
  word(0);
  EXPECT_EQ(Bytes(image, 0, image->imageSize), expected);
  EXPECT_EQ(image->codeOffset, image->importsOffset + 1);
  // Code is not aligned to a word: the one import byte after an aligned offset puts it at 121, and
  // 121 % 4 is 1.
  EXPECT_EQ(image->codeOffset % 4, 1u);
  EXPECT_EQ(vcpuasm::Disassemble(Bytes(image, image->codeOffset, image->codeSize)),
            "RET\nNOP\nNOP\nNOP\nENTER\nLEAVE\nRET\nNOP\n");
  EXPECT_TRUE(scImage_IsValid(image));
  EXPECT_STREQ(scGet_Title(image), "Untitled");
}

TEST_F(CompilerTest, TitleLengthsRoundUpWithTheirZeroByte) {
  struct Case { const char* title; uint32_t chunkLength; const char* why; };
  const Case cases[] = {
      {"Seven77", 8, "7 characters and the zero fill 8 bytes"},
      {"Eight888", 12, "8 characters need a ninth byte, so 12"},
      {"", 4, "an empty title still stores its zero byte"},
  };
  for (const Case& c : cases) {
    const std::string text = std::string("#title \"") + c.title + "\"\n";
    const scScript* image = Compile(text.c_str());
    ASSERT_NE(image, nullptr) << c.why << ": " << scError_Message;
    const uint32_t data = scFind_Chunk(image, "TITL");
    ASSERT_NE(data, 0u) << c.why;
    // scFind_Chunk gives the offset of the chunk's data, or 0 when there is none; the length word
    // lies in the 4 bytes just before it.
    EXPECT_EQ(Word(image, data - 4), c.chunkLength) << c.why;
    EXPECT_STREQ(scGet_Title(image), c.title) << c.why;
    EXPECT_EQ(image->codeOffset % 4, 1u) << c.why;
    EXPECT_TRUE(scImage_IsValid(image)) << c.why;
  }
}

TEST_F(CompilerTest, TitleAndAuthorCarryOverToTheNextCompile) {
  ASSERT_NE(Compile("#title \"First\"\n#author \"Someone\"\n"), nullptr) << scError_Message;
  const scScript* second = Compile("");
  ASSERT_NE(second, nullptr) << scError_Message;
  EXPECT_STREQ(scGet_Title(second), "First") << "nothing resets the texts between compiles";
  const uint32_t author = scFind_Chunk(second, "AUTH");
  ASSERT_NE(author, 0u);
  EXPECT_STREQ(reinterpret_cast<const char*>(second) + author, "Someone");
}

TEST_F(CompilerTest, AnInstanceOfTheEmptyImageRunsItsInitAndExitCode) {
  scScript* image = Compile("");
  ASSERT_NE(image, nullptr) << scError_Message;
  scInstance* instance = scInstance_Alloc(image);
  ASSERT_NE(instance, nullptr);
  scError_Clear();
  // The init code of an empty text is the lone RET at code offset 0; the exit code at offset 4
  // adds an ENTER and LEAVE pair. R_SP must end at stackSize, its value for an empty stack.
  scRun_At(instance, image->initEntry, 0, nullptr);
  EXPECT_EQ(scError_Number, 0) << scError_Message;
  scRun_At(instance, image->exitEntry, 0, nullptr);
  EXPECT_EQ(scError_Number, 0) << scError_Message;
  EXPECT_EQ(scInstance_Registers(instance)[R_SP], image->stackSize) << "the stack is empty again";
  scInstance_Release(instance);
}

TEST_F(CompilerTest, StackSizeComesFromTheOption) {
  const int32_t saved = scStackSizeOption;
  scStackSizeOption = 256;
  const scScript* image = Compile("");
  // The option is restored before the assertion, because a failing ASSERT leaves the test at once
  // and would hand the value 256 on to later tests.
  scStackSizeOption = saved;
  ASSERT_NE(image, nullptr) << scError_Message;
  EXPECT_EQ(image->stackSize, 256u);

  // The bound is inclusive: 16777216 + 1 is refused, while exactly 16777216 compiles further down.
  scStackSizeOption = static_cast<int32_t>(kMaxTypeSize) + 1;
  EXPECT_EQ(Compile(""), nullptr) << "a stack is held to the largest type";
  scStackSizeOption = saved;
  EXPECT_STREQ(scError_Message, "script(  2) Error :Stack of 16777217 bytes, at most 16777216");
  EXPECT_EQ(scError_Number, 2);
  scStackSizeOption = static_cast<int32_t>(kMaxTypeSize);
  EXPECT_NE(Compile(""), nullptr) << scError_Message;
  scStackSizeOption = saved;
}

TEST_F(CompilerTest, DriverErrors) {
  struct Case { const char* text; const char* message; int number; const char* why; };
  const Case cases[] = {
      {"\n}", "script(  2) Error :`}' without `{'", 1, "a block closed at the top level"},
      {"int x;", "script(  1) Error :Declaration of `x' cannot be compiled yet", 2,
       "declarations wait for the statement compiler"},
      {"x = 1;", "script(  1) Error :Parse error at x", 1,
       "an expression statement at the top level"},
  };
  // No reset is needed between rows, since Compile clears the old error at its start and frees the
  // compile's memory after a trap.
  for (const Case& c : cases) {
    EXPECT_EQ(Compile(c.text), nullptr) << c.why;
    EXPECT_STREQ(scError_Message, c.message) << c.why;
    EXPECT_EQ(scError_Number, c.number) << c.why;
  }
}

TEST_F(CompilerTest, BlockEndingWithTheTextIsAParseError) {
  EXPECT_EQ(ErrorOf([] {
              sciBeginCompile(scppLinesFromText("\n"));
              // The block reader is called as if a block had already been opened, so the end of
              // the text arrives before any closing brace.
              int inside = 1;
              sciReadBlock(&inside);
            }),
            "script(  3) Error :Parse error at  end of file");
  EXPECT_EQ(scError_Number, 1);
}

TEST_F(CompilerTest, InitChainJoinsRunsOfInitCodeAcrossFunctionBodies) {
  scScript* image = nullptr;
  ASSERT_EQ(ErrorOf([&] {
              sciBeginCompile(scppLinesFromText(""));
              scValue target;
              scvalMakeRegister(&target, valINT, 0);
              scValue seven;
              scvalMakeInt(&seven, 7);
              scEmit(uint32_t(scOp::MOV), &target, &seven);  // init code before a body
              // Ends the first run of init code. The jump emitted here gets its distance once the
              // next run starts: JMP 4 passes over the 4 bytes RET NOP NOP NOP of the body.
              sciInitChain(0);
              scEmit(uint32_t(scOp::RET), nullptr, nullptr);  // a function body
              // Starts the next run, the place where the jump lands. Without the pair of calls the
              // init code would run into the body's RET and stop with 7 in r0.
              sciInitChain(1);
              scvalMakeInt(&seven, 8);
              scEmit(uint32_t(scOp::ADD), &target, &seven);  // init code after it
              image = sciFinishCompile();
            }),
            "");
  ASSERT_NE(image, nullptr);
  images_.push_back(image);
  EXPECT_EQ(vcpuasm::Disassemble(Bytes(image, image->codeOffset, image->codeSize)),
            "ENTER\nNOP\nNOP\nNOP\nMOV r0, 7\nJMP 4\nRET\nNOP\nNOP\nNOP\nADD r0, 8\n"
            "LEAVE\nRET\nNOP\nNOP\nENTER\nLEAVE\nRET\nNOP\n");
  scInstance* instance = scInstance_Alloc(image);
  ASSERT_NE(instance, nullptr);
  scError_Clear();
  // Register 0 comes back as the result: MOV sets 7, the jump skips the body, and ADD makes it 7 +
  // 8 = 15.
  EXPECT_EQ(scRun_At(instance, 0, 0, nullptr), 15) << "both runs of init code ran, the body not";
  EXPECT_EQ(scError_Number, 0) << scError_Message;
  scInstance_Release(instance);
}

// Symbols made by hand as the declarations would make them: a global int `counter` at data
// offset 8, a function `Run` at code offset 4 with 12 bytes of parameters, a struct Point
// with a data member x at offset 4, a typedef Int.
void DeclareExportables() {
  scSymbolEntry* counter = scdicAddSymbol(scSymbolDict, "counter", 8, typPREDEFINED, nullptr);
  counter->adr.flags = areaDATA | adrCONSTANT;
  scSymbolEntry* run = scdicAddSymbol(scSymbolDict, "Run", 4, typPREDEFINED, nullptr);
  // A parameter text is what marks a symbol as a function; counter has none, and so its exported
  // parameter size is -1 instead of a byte count.
  run->type.params = scMem_Strdup("()");
  run->param_size = 12;
  scSymbolEntry* point = scdicAddSymbol(scTypeDict, "Point", -1, typSTRUCT, nullptr);
  point->adr.flags = adrTYPE;
  point->type.main.symbol = static_cast<scSymbolEntry*>(scMem_Alloc(sizeof(scSymbolEntry)));
  point->type.main.symbol->name = scMem_Strdup("x");
  // The member's address is its offset in the struct, and this 4 is the value that exporting
  // Point.x writes to the table.
  point->type.main.symbol->adr.address = 4;
  scdicAddSymbol(scTypeDict, "Int", -1, typPREDEFINED, nullptr);
}

TEST_F(CompilerTest, ExportTableNewestFirst) {
  scScript* image = nullptr;
  ASSERT_EQ(ErrorOf([&] {
              sciBeginCompile(scppLinesFromText(""));
              DeclareExportables();
              for (const char* name : {"counter", "Run", "Point.x"})
                scdicAddSymbol(scState.export_list, name, 0, 0, nullptr);
              image = sciFinishCompile();
            }),
            "");
  images_.push_back(image);
  std::vector<uint8_t> expected;
  // Each entry is a padded name, an address and a parameter size. The names were added as counter,
  // Run, Point.x and come out in reverse; a zero word closes the table.
  vcpuasm::PutPaddedText(&expected, "Point.x");
  vcpuasm::PutWord(&expected, 4);
  vcpuasm::PutWord(&expected, uint32_t(-1));
  vcpuasm::PutPaddedText(&expected, "Run");
  vcpuasm::PutWord(&expected, 4);
  vcpuasm::PutWord(&expected, 12);
  vcpuasm::PutPaddedText(&expected, "counter");
  vcpuasm::PutWord(&expected, 8);
  vcpuasm::PutWord(&expected, uint32_t(-1));
  vcpuasm::PutWord(&expected, 0);
  EXPECT_EQ(Bytes(image, image->exportsOffset, image->importsOffset - image->exportsOffset),
            expected)
      << "a variable's parameter size is -1, a function's its parameter bytes";
  // counter starts at 8 and an int takes 4 bytes, hence 12.
  EXPECT_EQ(image->dataSize, 12u) << "the end of the last global";
  EXPECT_TRUE(scImage_IsValid(image));
}

TEST_F(CompilerTest, ExportAndDefinitionErrors) {
  struct Case { const char* exported; const char* undefined; const char* message; const char* why; };
  const Case cases[] = {
      {"Nope.x", nullptr, "Structure Nope does not exist!", "no such struct"},
      {"Int.x", nullptr, "Int.x is not a structure!", "a typedef"},
      {"Point.y", nullptr, "Unable to export Point.y!", "no such member"},
      {"missing", nullptr, "Unable to export missing!", "no such symbol"},
      {"counter", "f", "Function `f' declared and not defined!", "before any export is looked at"},
      {nullptr, "Point.draw", "Function `Point.draw' declared and not defined!", "a member"},
  };
  // A row exports a name, leaves a function undefined, or does both; a null field skips that part.
  // The symbols are declared anew for each row.
  for (const Case& c : cases) {
    const std::string error = ErrorOf([&] {
      sciBeginCompile(scppLinesFromText(""));
      DeclareExportables();
      if (c.exported) scdicAddSymbol(scState.export_list, c.exported, 0, 0, nullptr);
      if (c.undefined && std::strchr(c.undefined, '.')) {
        scSymbolEntry* draw = scdicFind(scTypeDict->head, "Point")->type.main.symbol;
        // Point's only member x is turned into a function here: the parameter text makes it one,
        // and the address -1 says that no body was compiled for it.
        draw->name = scMem_Strdup("draw");
        draw->adr.address = -1;
        draw->type.params = scMem_Strdup("()");
      } else if (c.undefined) {
        scSymbolEntry* f = scdicAddSymbol(scSymbolDict, c.undefined, -1, 0, nullptr);
        f->type.params = scMem_Strdup("()");
        scSymbolEntry* host = scdicAddSymbol(scSymbolDict, "host", -1, 0, nullptr);
        host->type.params = scMem_Strdup("()");
        host->adr.flags = adrIMPORT;  // a host function is never defined here
      }
      sciFinishCompile();
    });
    EXPECT_EQ(error, std::string("script(  1) Error :") + c.message) << c.why;
    EXPECT_EQ(scError_Number, 2) << c.why;
    // These rows bypass Compile and its catch block, so the memory of the failed compile is freed
    // here before the next row begins.
    scMem_FreeAll();
  }
}

}  // namespace
