/*
 * Checks how type descriptors are measured, aligned, classified, printed and stepped through, and
 * how struct names and identifiers are looked up. The descriptors are built by hand, without
 * source text: a base kind or a symbol in main, and the declarator as a string in params that
 * reads from the outermost step inwards, so "[3]*" is an array of pointers and "*[3]" a pointer to
 * an array. Failing calls run inside ErrorOf, which hands back the message, and scError_Number is
 * read right after it. The type dictionary and the symbol for "this" are global, so the tests that
 * change them put them back.
 */
#include "DadU/Src/Types.h"

#include <cstdio>
#include <initializer_list>
#include <string>

#include "DadU/Src/Dict.h"
#include "FrontEndFixture.h"

namespace {

class TypesTest : public FrontEndTest {
 protected:
  // The kind goes into main.index, which belongs with typPREDEFINED. The params string is copied
  // to the script heap, so callers may pass literals or the buffer of a temporary std::string.
  static scTypeDesc Base(int kind, const char* params = nullptr, uint32_t flags = 0) {
    scTypeDesc type{};
    type.flags = typPREDEFINED | flags;
    type.params = params ? scMem_Strdup(params) : nullptr;
    type.main.index = kind;
    return type;
  }
  // The counterpart of Base for typedefs, structs and scripts: typUSERDEFINED goes with
  // main.symbol, and params are applied on top of whatever type the symbol has. With params "*"
  // and a typedef of int, the result is a pointer to int.
  static scTypeDesc Named(scSymbolEntry* symbol, const char* params = nullptr) {
    scTypeDesc type{};
    type.flags = typUSERDEFINED;
    type.params = params ? scMem_Strdup(params) : nullptr;
    type.main.symbol = symbol;
    return type;
  }
  // The descriptor is copied by value, but its params pointer is shared with the argument. The
  // next link is left to Struct.
  static scSymbolEntry* Symbol(const char* name, scTypeDesc type, uint32_t adrFlags = 0) {
    auto* symbol = static_cast<scSymbolEntry*>(scMem_Alloc(sizeof(scSymbolEntry)));
    symbol->name = name ? scMem_Strdup(name) : nullptr;
    symbol->type = type;
    symbol->adr.flags = adrFlags;
    return symbol;
  }
  // A struct (or script) type name with its members in order.
  static scSymbolEntry* Struct(const char* name, std::initializer_list<scSymbolEntry*> members,
                               uint32_t kind = typSTRUCT) {
    // The first member hangs on main.symbol and the others follow through next. A symbol has only
    // one next, so it can be a member of one struct at a time. An empty list leaves main.symbol
    // null.
    scTypeDesc type{};
    type.flags = kind;
    scSymbolEntry* previous = nullptr;
    for (scSymbolEntry* member : members) {
      if (previous) previous->next = member;
      else type.main.symbol = member;
      previous = member;
    }
    return Symbol(name, type, adrTYPENAME);
  }
  // "(hex,hex)" for parameter symbols; null stands for "...".
  static std::string ParamList(std::initializer_list<scSymbolEntry*> params) {
    // Parameters are written as the addresses of their symbols in hexadecimal, so the symbols must
    // stay where they are as long as the string is used. An empty list gives "()".
    std::string list = "(";
    for (scSymbolEntry* param : params) {
      // The opening bracket is already in the string, so a length above 1 means that a parameter
      // came before this one.
      if (list.size() > 1) list += ",";
      char hex[32];
      std::snprintf(hex, sizeof hex, "%llx",
                    static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(param)));
      list += param ? hex : "...";
    }
    return list + ")";
  }
  static std::string Render(const scTypeDesc& type, const char* name) {
    std::string text;
    scvalTypeOfStr(&type, name, &text);
    return text;
  }
};

struct TypeCase {
  scTypeDesc type;
  int32_t size;
  int alignment;
  int kind;
  const char* rendering;  // with the name "x"
  const char* why;
};

TEST_F(TypesTest, SizesAlignmentsKindsAndTexts) {
  // The char sits at 0 and the int at 4, which makes 8 bytes. The struct still reports alignment
  // 0, because it takes the alignment of its first member, here a char.
  scSymbolEntry* charInt =
      Struct("CI", {Symbol("c", Base(valCHAR)), Symbol("i", Base(valINT))});
  scSymbolEntry* intChar =
      Struct("IC", {Symbol("i", Base(valINT)), Symbol("c", Base(valCHAR))});
  scSymbolEntry* charShort =
      Struct("CS", {Symbol("c", Base(valCHAR)), Symbol("s", Base(valSHORT))});
  scSymbolEntry* charOnly =
      Struct("C3", {Symbol("a", Base(valCHAR)), Symbol("b", Base(valCHAR)), Symbol("c", Base(valCHAR))});
  // The method f takes no room: i ends at 4 and the double follows there directly, since it asks
  // for 4 and not 8. That makes 12 bytes.
  scSymbolEntry* withMethod = Struct(
      "M", {Symbol("i", Base(valINT)), Symbol("f", Base(valINT, "()")), Symbol("d", Base(valDOUBLE))});
  // "()*" is a function returning a pointer. It adds no bytes, but it is the first member, so the
  // struct aligns to 4 and its single char is rounded up to 4.
  scSymbolEntry* methodFirst =
      Struct("MP", {Symbol("f", Base(valINT, "()*")), Symbol("c", Base(valCHAR))});
  // CI has alignment 0, so it starts right behind the char at 1, and 1 + 8 gives 9 with no padding
  // at the end.
  scSymbolEntry* nested = Struct("N", {Symbol("c", Base(valCHAR)), Symbol("ci", Named(charInt))});
  // T is a type name, not a variable, so it gets no slot and is left out of the printed text. The
  // three others take one slot of 4 each, the double included: 12 + 3 * 4 = 24.
  scSymbolEntry* script = Struct(
      "Sc", {Symbol("a", Base(valINT)), Symbol("T", Base(valINT), adrTYPENAME),
             Symbol("b", Base(valCHAR)), Symbol("c", Base(valDOUBLE))},
      typSCRIPT);
  scSymbolEntry* pointerTypedef = Symbol("PI", Base(valINT, "*"));
  scSymbolEntry* intTypedef = Symbol("I", Base(valINT));
  scSymbolEntry* a = Symbol("a", Base(valINT));
  scSymbolEntry* d = Symbol("d", Base(valDOUBLE));
  const std::string intDouble = ParamList({a, d});
  // Gives "*(address)", a pointer to a function. The star has to come first, because a star behind
  // the brackets would belong to the function's result.
  const std::string ofDouble = ParamList({d}).insert(0, 1, '*');
  const std::string varargs = ParamList({a, nullptr});
  // Sizes multiply through arrays and stop at the first pointer: "[3][4]" of int is 3 * 4 * 4 =
  // 48, "[3]*" is three pointers or 12 bytes, and "*[3]" is a single pointer of 4. A function has
  // the kind of its result but the size of a pointer.
  const TypeCase cases[] = {
      {Base(valINT), 4, 4, valINT, "int x", "int"},
      {Base(valLONG), 8, 0, valLONG, "union or enum x", "long: 8 bytes, no alignment"},
      {Base(valCHAR), 1, 0, valCHAR, "char x", "char"},
      {Base(valFIXED), 4, 0, valFIXED, "fixed x", "fixed insists on nothing"},
      {Base(valFLOAT), 4, 4, valFLOAT, "float x", "float"},
      {Base(valDOUBLE), 8, 4, valDOUBLE, "double x", "double aligns to 4 only"},
      {Base(valSHORT), 2, 2, valSHORT, "short x", "short"},
      {Base(valVOID), 0, 0, valVOID, "void x", "void"},
      {Base(valINT, "*"), 4, 4, valPOINTER, "int* x", "pointer"},
      {Base(valCHAR, "[]"), 4, 0, valPOINTER, "char x[]", "open array is a pointer"},
      {Base(valINT, "[3][4]"), 48, 4, valPOINTER, "int x[3][4]", "array of arrays"},
      {Base(valSHORT, "[5]"), 10, 2, valPOINTER, "short x[5]", "array aligns as its element"},
      {Base(valINT, "[3]*"), 12, 4, valPOINTER, "int* x[3]", "array of pointers"},
      {Base(valINT, "*[3]"), 4, 4, valPOINTER, "int*x[3]", "pointer to an array"},
      {Base(valDOUBLE, "&"), 4, 4, valDOUBLE, "double& x", "reference has a pointer's size"},
      {Base(valINT, intDouble.c_str()), 4, 4, valINT, "int x(int,double)", "function"},
      {Base(valINT, ofDouble.c_str()), 4, 4, valPOINTER, "int(*x)(double)", "function pointer"},
      {Base(valCHAR, varargs.c_str()), 4, 0, valCHAR, "char x(int,...)", "variable arguments"},
      {Named(charInt), 8, 0, valSTRUCT, "struct CI x", "char then int: int at 4, size 8"},
      {Named(intChar), 8, 4, valSTRUCT, "struct IC x", "int then char rounds up to 8"},
      {Named(charShort), 4, 0, valSTRUCT, "struct CS x", "short at 2; first member is a char"},
      {Named(charOnly), 3, 0, valSTRUCT, "struct C3 x", "a char-first struct is never padded"},
      {Named(withMethod), 12, 4, valSTRUCT, "struct M x", "functions take no room; double at 4"},
      {Base(valINT, "()*"), 4, 4, valPOINTER, "int* x()", "function returning a pointer"},
      {Named(methodFirst), 4, 4, valSTRUCT, "struct MP x",
       "a method listed first aligns the struct as its result does"},
      {Named(nested), 9, 0, valSTRUCT, "struct N x", "nested struct aligns as its first member"},
      {Named(charInt, "[2]"), 16, 0, valPOINTER, "struct CI x[2]", "array of structs"},
      {Named(script), 24, 4, valSCRIPT, "script{a;b;c;} x", "script: 12 + 4 per slot"},
      {intChar->type, 8, 4, valSTRUCT, "struct{i;c;}",
       "a struct's own type, as a value holds it unfolded, aligns as its first member"},
      {Named(pointerTypedef), 4, 4, valPOINTER, "int* x", "typedef of a pointer"},
      {Named(intTypedef, "*"), 4, 4, valPOINTER, "int* x", "pointer to a typedef"},
  };
  for (const TypeCase& c : cases) {
    // The four checks run inside ErrorOf, so an unexpected compile error shows up as a text other
    // than "" together with the reason of the row.
    EXPECT_EQ(ErrorOf([&] {
      EXPECT_EQ(sctypSizeOf(&c.type), c.size) << c.why;
      EXPECT_EQ(sctypInsistsAlignment(&c.type), c.alignment) << c.why;
      EXPECT_EQ(sctypGetValType(&c.type), c.kind) << c.why;
      EXPECT_EQ(Render(c.type, "x"), c.rendering) << c.why;
    }), "") << c.why;
  }
  // Without a name the declarator is still printed around the place where the name would stand.
  EXPECT_EQ(Render(Base(valINT, ofDouble.c_str()), nullptr), "int(*)(double)");
  EXPECT_EQ(Render(charInt->type, nullptr), "struct{c;i;}");
}

TEST_F(TypesTest, ReferencesAndFunctions) {
  scSymbolEntry* refTypedef = Symbol("R", Base(valINT, "&"));
  // Gives "()&": the function is the outer step and the reference belongs to its result.
  const std::string returnsRef = ParamList({}) + "&";
  struct Case { scTypeDesc type; int isReference; int isFunction; const char* why; };
  // For a function, sctypIsReference answers for the result, so both columns can be 1. Otherwise
  // the outermost step decides, after a typedef has been looked through: "&*" is a reference, "*"
  // is not.
  const Case cases[] = {
      {Base(valINT, "&"), 1, 0, "reference"},
      {Base(valINT, "&*"), 1, 0, "reference to a pointer"},
      {Base(valINT, "*"), 0, 0, "pointer"},
      {Base(valINT, returnsRef.c_str()), 1, 1, "function returning a reference"},
      {Base(valINT, "()"), 0, 1, "function"},
      {Named(refTypedef), 1, 0, "typedef of a reference"},
      {Named(refTypedef, "()"), 1, 1, "function returning a typedef of a reference"},
      {Base(valINT), 0, 0, "plain"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sctypIsReference(&c.type), c.isReference) << c.why;
    EXPECT_EQ(sctypIsFunction(&c.type), c.isFunction) << c.why;
  }
  // Row 3 is the function returning a reference to int. Both the function and the reference are
  // looked through.
  EXPECT_EQ(sctypGetValType(&cases[3].type), valINT) << "a function has its result's kind";
}

TEST_F(TypesTest, GoDeeperStepsOneLevel) {
  struct Case { scTypeDesc type; const char* after; const char* why; };
  const Case cases[] = {
      {Base(valINT, "*"), "", "pointer to int"},
      {Base(valINT, "&*"), "*", "reference"},
      {Base(valINT, "[3][4]"), "[4]", "first bracket dropped whole"},
      {Base(valINT, "()"), "()", "a function stays"},
  };
  // A copy is taken because scvalGoDeeper changes the descriptor it is given.
  for (Case c : cases) {
    scvalGoDeeper(&c.type);
    EXPECT_STREQ(c.type.params, c.after) << c.why;
  }
  // With no params left there is no level to step into, which is reported as a use of unary * on
  // something that is no pointer.
  scTypeDesc plain = Base(valINT);
  EXPECT_EQ(ErrorOf([&] { scvalGoDeeper(&plain); }),
            "(  0) Error :Invalid operand to unary `*' (not a pointer)");
  EXPECT_EQ(scError_Number, 4);
}

TEST_F(TypesTest, HugeTypesAreRefused) {
  // The second bound doesn't fit a 64-bit integer either, so reading the number has to be guarded
  // as well as multiplying it. The third is one byte over the limit.
  const scTypeDesc cases[] = {
      Base(valINT, "[65536][65536]"),  // 2^34 bytes: wrapped to 0 in 32 bits
      Base(valDOUBLE, "[99999999999999999999999]"),
      Base(valCHAR, "[16777217]"),
  };
  for (const scTypeDesc& type : cases) {
    EXPECT_EQ(ErrorOf([&] { sctypSizeOf(&type); }),
              "(  0) Error :Type too large (more than 16777216 bytes)");
    EXPECT_EQ(scError_Number, 2);
  }
  // The limit itself is allowed: 16777216 chars of one byte each pass, one more is refused above.
  const scTypeDesc largest = Base(valCHAR, "[16777216]");
  EXPECT_EQ(sctypSizeOf(&largest), 16777216);
}

TEST_F(TypesTest, UnknownKindIsAnInternalError) {
  scTypeDesc type = Base(valINT);
  // The value 5 replaces the flags set by Base and names no kind of type that sctypSizeOf or
  // sctypGetValType knows.
  type.flags = 5;
  EXPECT_EQ(ErrorOf([&] { sctypSizeOf(&type); }), "(  0) Error :internal compiler error");
  EXPECT_EQ(scError_Number, 255);
  EXPECT_NE(ErrorOf([&] { sctypGetValType(&type); }).find("<sctypGetValType:kind> Types"),
            std::string::npos);
  EXPECT_NE(ErrorOf([&] { sctypSizeOf(nullptr); }).find("<sctypSizeOf:type>"), std::string::npos);
}

TEST_F(TypesTest, StructHoldingItselfIsAnErrorNotACrash) {
  scSymbolEntry* self = Struct("S", {Symbol("i", Base(valINT))});
  // The member can only be linked in afterwards, since its type needs the finished symbol of S.
  // Measuring S now reaches i, then s, then S again, which would recurse without end if it weren't
  // detected.
  self->type.main.symbol->next = Symbol("s", Named(self));
  EXPECT_NE(ErrorOf([&] { sctypSizeOf(&self->type); }).find("contain itself"), std::string::npos);
}

TEST_F(TypesTest, StructBehindTypedefsAndDottedNames) {
  scSymbolEntry* inner = Struct("Inner", {Symbol("v", Base(valINT))});
  // Inner is listed as a member of Outer directly, as a type name and not as a variable of that
  // type. The lookup of "Outer.Inner" walks through this member.
  scSymbolEntry* outer = Struct("Outer", {Symbol("n", Base(valINT)), inner});
  // Two steps lead to the struct: viaAlias names Alias, and the type of Alias names Outer.
  scSymbolEntry* alias = Symbol("Alias", Named(outer));
  const scTypeDesc viaAlias = Named(alias);
  EXPECT_EQ(sctypGetStruct(&viaAlias), outer);

  scTypeDict = scdicNew();
  scdicPushSymbol(scTypeDict, outer);
  // An array and not a pointer to a literal, because getStructMemberFromName cuts the qualifiers
  // off in place and leaves just "f" in it.
  char name[] = "Outer.Inner.f";
  scSymbolEntry* found = nullptr;
  EXPECT_EQ(getStructMemberFromName(name, &found), 1);
  EXPECT_STREQ(name, "f");
  EXPECT_EQ(found, inner);
  char plain[] = "g";
  // Reset so that the null check below shows that a name without a dot sets no struct, and not a
  // leftover from the lookup before.
  found = nullptr;
  getStructMemberFromName(plain, &found);
  EXPECT_STREQ(plain, "g");
  EXPECT_EQ(found, nullptr);
  char missing[] = "Nope.f";
  EXPECT_NE(ErrorOf([&] { getStructMemberFromName(missing, &found); })
                .find("Internal compiler error <getStructMemberFromName:found> Types ("),
            std::string::npos);
  EXPECT_EQ(scError_Number, 255);
  // The dictionary is global, and later tests must not find Outer in it.
  scTypeDict = nullptr;
}

TEST_F(TypesTest, ThisPointsAtTheStructBeingCompiled) {
  EXPECT_STREQ(scThisSymbol.name, "this");
  scSymbolEntry* structure = Struct("S", {Symbol("i", Base(valINT))});
  // The symbol is shared by the whole front end, so it is saved whole and restored at the end.
  const scSymbolEntry saved = scThisSymbol;
  // Only the struct is filled in. The pointer part of the type is already in scThisSymbol, which
  // is why the kind is valPOINTER and the text has a star.
  scThisSymbol.type.main.symbol = structure;
  scThisSymbol.data = structure;
  EXPECT_EQ(sctypGetValType(&scThisSymbol.type), valPOINTER);
  std::string text;
  scvalTypeOfStr(&scThisSymbol.type, "this", &text);
  EXPECT_EQ(text, "struct S* this");
  scThisSymbol = saved;
}

TEST_F(TypesTest, ValidNames) {
  struct Case { const char* text; int valid; const char* why; };
  // An operator character is accepted after the word operator, as in "operator+", but makes any
  // other name invalid, as in "a.b".
  const Case cases[] = {
      {"x2", 1, "plain identifier"},
      {"_under", 1, "underscore"},
      {"operator+", 1, "operator names"},
      {"while", 0, "keyword"},
      {"int", 0, "base type"},
      {"long", 0, "base types the reader refuses are still reserved"},
      {"2x", 0, "starts with a digit"},
      {"a.b", 0, "contains an operator"},
      {"a&=b", 0, "contains an assignment token"},
  };
  for (const Case& c : cases) EXPECT_EQ(scsIsValidName(c.text), c.valid) << c.why;
}

}  // namespace
