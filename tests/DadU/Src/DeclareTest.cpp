/*
 * Declarations, type specifiers and operator names are read from short texts, and the symbol, the
 * lexeme left behind or the error is compared with a table row. A row usually runs Reset for a
 * fresh state, then Begin inside ErrorOf, which starts a compile of the text and plants a few
 * types and a variable, and then calls the reader under test. ErrorOf gives an empty string when
 * nothing trapped. Checking the next lexeme matters as much as the symbol, since callers go on
 * from where the reader stopped.
 */
#include "DadU/Src/Declare.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "DadU/Src/Compiler.h"
#include "DadU/Src/Dict.h"
#include "DadU/Src/Preproc.h"
#include "DadU/Src/Types.h"
#include "DadU/Src/Vars.h"
#include "FrontEndFixture.h"

namespace {

// A row for ExpectErrors: a text that must fail, with the error message stripped of its place and
// the expected scError_Number, which is 1 for the parse errors listed here and mostly 2 for errors
// of meaning.
struct ErrorCase {
  const char* text;
  const char* message;  // after "script(  N) Error :"
  int number;
  const char* why;
};

// Declarations read against a few types made by hand: struct Point { int x; length();
// ~Point(); operator+(); }, struct Outer { struct Inner { f(); }; int x; }, an empty
// struct Empty, a typedef Int of int, and a global int n.
class DeclareTest : public FrontEndTest {
 protected:
  // Gives a table row the state a new test would have. The hand-made types are gone afterwards, so
  // Begin has to run again, and point_ or symbols from the previous row must no longer be used.
  void Reset() {
    TearDown();
    SetUp();
  }

  // Call it inside ErrorOf, and before any reader: it loads the text and then declares the names
  // that the text may refer to.
  void Begin(const std::string& text) {
    sciBeginCompile(scppLinesFromText(text.c_str()));
    scSymbolEntry* point = TypeName("Point", Members({Data("x"), Function("length"),
                                                      Function("~Point"), Function("operator+")}));
    scSymbolEntry* inner = TypeName("Inner", Function("f"));
    // Inner and x are chained by hand, so Outer's member list is Inner followed by x. This link is
    // the reason Inner must not be pushed into a dictionary.
    inner->next = Data("x");
    TypeName("Outer", inner);
    // A null member list stands for a struct that was declared but not filled in, which the
    // `Empty::x` row needs.
    TypeName("Empty", nullptr);
    scSymbolEntry* typedefInt = scdicAddSymbol(scTypeDict, "Int", -1, typPREDEFINED, nullptr);
    // Int names a base type and not a struct, so `Int::x` has to be refused.
    typedefInt->type.main.index = valINT;
    scSymbolEntry* n = scdicAddSymbol(scSymbolDict, "n", 4, typPREDEFINED, nullptr);
    // The flags describe a variable at a fixed place in the data area. Its value is not a
    // constant, so `a[n]` and the default `n + 1` are errors.
    n->adr.flags = areaDATA | adrCONSTANT;
    point_ = point;
    scInComment = 0;
  }

  // Each row's text read with `read` fails with the row's message and class.
  template <size_t kCount>
  void ExpectErrors(const ErrorCase (&cases)[kCount], scSymbolEntry* (*read)()) {
    // The reader comes in as a function pointer, which lets declarations and bare type specifiers
    // share this loop. Failures are reported with EXPECT, so one bad row does not hide the rows
    // after it.
    for (const ErrorCase& c : cases) {
      Reset();
      EXPECT_EQ(Text(ErrorOf([&] {
                  Begin(c.text);
                  read();
                })),
                c.message)
          << c.text << " (" << c.why << ")";
      EXPECT_EQ(scError_Number, c.number) << c.text << " (" << c.why << ")";
    }
  }

  // The text of a compile error without its place: a text that ends early names the
  // line after its last.
  static std::string Text(const std::string& error) {
    const size_t at = error.find("Error :");
    // The mark is 7 characters long, so "script(  1) Error :Parse error at b" becomes "Parse error
    // at b". A string without the mark, such as the empty one for no error, comes back unchanged.
    return at == std::string::npos ? error : error.substr(at + 7);
  }

  // The next lexeme, or "" at the end.
  static std::string NextLexeme() { return sciTryNext() ? sciLexeme() : ""; }

  // The declarator string with every hex address of a parameter or default as "@".
  static std::string Normalised(const char* declarator) {
    // A declarator names its parameter and default records by hex address, which differs from run
    // to run. A run of hex digits is replaced only right after `(`, `,` or `=`, so "(5f0=6a0,7b0)"
    // becomes "(@=@,@)", while the size in "[3]" stays because `[` does not start a list.
    if (!declarator) return "null";
    std::string text;
    for (const char* at = declarator; *at;) {
      const bool inList = !text.empty() && (text.back() == '(' || text.back() == ',' || text.back() == '=');
      if (inList && std::isxdigit(static_cast<unsigned char>(*at))) {
        while (std::isxdigit(static_cast<unsigned char>(*at))) ++at;
        text += '@';
      } else {
        text += *at++;
      }
    }
    return text;
  }

  // Only the name is set, as a copy in the compile's own memory; the other fields stay as
  // scMem_Alloc gives them, and callers fill in what they need.
  static scSymbolEntry* Record(const char* name) {
    auto* record = static_cast<scSymbolEntry*>(scMem_Alloc(sizeof(scSymbolEntry)));
    record->name = scMem_Strdup(name);
    return record;
  }
  static scSymbolEntry* Data(const char* name) { return Record(name); }
  static scSymbolEntry* Function(const char* name) {
    scSymbolEntry* record = Record(name);
    // The parameter text is the whole difference between a function member and a data member made
    // by Data.
    record->type.params = scMem_Strdup("()");
    return record;
  }
  static scSymbolEntry* Members(std::initializer_list<scSymbolEntry*> members) {
    scSymbolEntry* first = nullptr;
    // link points at the field that takes the next record, first the head and then the last
    // record's next, so the list keeps the order of the arguments and an empty list gives null. A
    // record can be in one list only.
    scSymbolEntry** link = &first;
    for (scSymbolEntry* member : members) {
      *link = member;
      link = &member->next;
    }
    return first;
  }
  // A struct type that names a type, in the type dictionary (or as a member when made
  // for a member list: the caller links it).
  static scSymbolEntry* TypeName(const char* name, scSymbolEntry* firstMember) {
    scSymbolEntry* record = Record(name);
    record->adr.flags = adrTYPE;
    record->type.flags = typSTRUCT;
    record->type.main.symbol = firstMember;
    // Inner stays out of the type dictionary so that it can be found only through Outer, by
    // qualification or from inside Outer's body. Pushing it would also reuse its next link, which
    // belongs to Outer's member list.
    if (std::strcmp(name, "Inner") != 0) scdicPushSymbol(scTypeDict, record);
    return record;
  }

  // The Point record of the latest Begin; it is out of date after a Reset.
  scSymbolEntry* point_ = nullptr;
};

struct DeclaratorCase {
  const char* text;
  const char* name;
  const char* declarator;  // addresses as "@"
  const char* typeText;    // the type as scvalTypeOfStr writes it; null: not checked
  const char* next;        // the lexeme read after the declaration
  const char* why;
};

// The declarator string reads from the name outwards: `int *a[3]` gives "[3]*", a table of 3
// pointers, while the parentheses in `int (*pa)[3]` turn this into "*[3]", one pointer to a table.
TEST_F(DeclareTest, Declarators) {
  const DeclaratorCase cases[] = {
      {"int x;", "x", "null", "int", ";", "no declarator"},
      {"int *p;", "p", "*", "int*", ";", "a pointer"},
      {"int **pp;", "pp", "**", "int**", ";", "a pointer to a pointer"},
      {"int *a[3];", "a", "[3]*", "int*[3]", ";", "a table of pointers"},
      {"int (*pa)[3];", "pa", "*[3]", nullptr, ";", "a pointer to a table"},
      {"int (*fp)(int);", "fp", "*(@)", "int(*)(int)", ";", "a pointer to a function"},
      {"int m[2][3];", "m", "[2][3]", "int[2][3]", ";", "a table of tables"},
      {"int a[0];", "a", "[0]", "int[0]", ";", "a size of 0 is accepted"},
      {"int a[2 * 3 + 1];", "a", "[7]", "int[7]", ";", "a folded size"},
      {"int &r;", "r", "&", "int&", ";", "a reference"},
      {"int *&rp;", "rp", "&*", "int*&", ";", "a reference to a pointer"},
      {"int &f(int);", "f", "(@)&", "int&(int)", ";", "a function returning a reference"},
      {"void f();", "f", "()", "void()", ";", "no parameters"},
      {"void f(void);", "f", "(@)", "void(void)", ";", "one nameless void parameter"},
      {"void f(...);", "f", "(...)", "void(...)", ";", "variable arguments only"},
      {"void f(int a, ...);", "f", "(@,...)", "void(int,...)", ";", "variable arguments last"},
      {"void f(int a = 5, double b);", "f", "(@=@,@)", "void(int,double)", ";", "a default"},
      {"void f(char *s, int (*g)(int));", "f", "(@,@)", "void(char*,int(*)(int))", ";",
       "a parameter that is a function pointer"},
      {"int x = 5;", "x", "null", "int", "=", "an initialiser is the caller's"},
      {"int x, y;", "x", "null", "int", ",", "a list is the caller's"},
      {"int x(1, 2);", "x", "null", "int", "(", "a parenthesis without parameters is left"},
      {"int f() {", "f", "()", "int()", "{", "a body is the caller's"},
      {"int Point::length();", "Point.length", "()", "int()", ";", "a qualified member"},
      {"void Point::~Point();", "Point.~Point", "()", "void()", ";", "a destructor"},
      {"int Point::operator+(int b);", "Point.operator+", "(@)", "int(int)", ";",
       "an operator member"},
      {"int Outer::Inner::f();", "Outer.Inner.f", "()", "int()", ";", "a nested struct"},
      {"int operator==(int a);", "operator==", "(@)", "int(int)", ";", "an operator name"},
  };
  for (const DeclaratorCase& c : cases) {
    Reset();
    scSymbolEntry* symbol = nullptr;
    std::string next;
    const std::string error = ErrorOf([&] {
      Begin(c.text);
      symbol = scsReadDeclaration();
      // Read inside ErrorOf as well, since fetching a lexeme can trap. It shows that the reader
      // stops in front of `=`, `,`, `{` or `;` and leaves them to its caller.
      next = NextLexeme();
    });
    // ASSERT ends the whole table here, because after an error symbol is still null and the checks
    // below would read through it.
    ASSERT_EQ(error, "") << c.text << " (" << c.why << ")";
    ASSERT_NE(symbol, nullptr) << c.text;
    EXPECT_STREQ(symbol->name, c.name) << c.text << " (" << c.why << ")";
    EXPECT_EQ(Normalised(symbol->type.params), c.declarator) << c.text << " (" << c.why << ")";
    std::string typeText;
    // With a null name the text holds the type alone; DeclaratorsOfAList passes the name to get it
    // woven in, as in "int* b[2]".
    scvalTypeOfStr(&symbol->type, nullptr, &typeText);
    if (c.typeText) {
      EXPECT_EQ(typeText, c.typeText) << c.text << " (" << c.why << ")";
    }
    EXPECT_EQ(next, c.next) << c.text << " (" << c.why << ")";
  }
}

TEST_F(DeclareTest, ParameterRecordsAndDefaultsAreNamedByAddress) {
  scSymbolEntry* symbol = nullptr;
  ASSERT_EQ(ErrorOf([&] {
              Begin("void f(int a = -5, double b);");
              symbol = scsReadDeclaration();
            }),
            "");
  // The string has the form "(a=value,b)" with addresses in hex. Reading starts after the
  // parenthesis, and strtoull leaves end on the separator, so the next number begins at end + 1.
  const char* at = symbol->type.params + 1;
  char* end = nullptr;
  const auto* a = reinterpret_cast<const scSymbolEntry*>(std::strtoull(at, &end, 16));
  ASSERT_EQ(*end, '=');
  const auto* value = reinterpret_cast<const scValue*>(std::strtoull(end + 1, &end, 16));
  ASSERT_EQ(*end, ',');
  const auto* b = reinterpret_cast<const scSymbolEntry*>(std::strtoull(end + 1, &end, 16));
  EXPECT_STREQ(a->name, "a");
  EXPECT_EQ(value->adr.val.i, -5) << "the folded default is kept";
  EXPECT_TRUE(value->adr.flags & adrCONSTANT);
  EXPECT_STREQ(b->name, "b");
  EXPECT_EQ(sctypGetValType(&b->type), valDOUBLE);
  // The records a, value and b go with the symbol that names them, so none of the three may be
  // read after this line.
  scdicFreeSymbol(symbol);  // frees the parameter and default records it names

  Reset();
  ASSERT_EQ(ErrorOf([&] {
              Begin("void f(void);");
              symbol = scsReadDeclaration();
            }),
            "");
  const auto* parameter = reinterpret_cast<const scSymbolEntry*>(
      std::strtoull(symbol->type.params + 1, nullptr, 16));
  // `f(void)` and `f()` are kept apart: the first has a parameter record of type void without a
  // name, the second an empty list.
  EXPECT_EQ(parameter->name, nullptr) << "f(void) has one nameless parameter";
  EXPECT_EQ(sctypGetValType(&parameter->type), valVOID);
}

TEST_F(DeclareTest, DeclaratorNestingIsBounded) {
  // Builds `int ((*a));` for a depth of 2. Redundant parentheses leave no trace in the declarator,
  // so even 255 of them give just "*"; one more pair reaches the limit.
  auto nested = [](int depth) {
    return "int " + std::string(depth, '(') + "*a" + std::string(depth, ')') + ";";
  };
  scSymbolEntry* symbol = nullptr;
  EXPECT_EQ(ErrorOf([&] {
              Begin(nested(255));
              symbol = scsReadDeclaration();
            }),
            "");
  ASSERT_NE(symbol, nullptr);
  EXPECT_STREQ(symbol->type.params, "*");
  Reset();
  EXPECT_EQ(Text(ErrorOf([&] {
              Begin(nested(256));
              scsReadDeclaration();
            })),
            "Declarator nested deeper than 256 levels");
}

TEST_F(DeclareTest, DeclaratorsOfAList) {
  std::string texts;
  ASSERT_EQ(ErrorOf([&] {
              Begin("unsigned a, *b[2], c;");
              scSymbolEntry* first = scsReadDeclaration();
              // The first declaration stops before its comma. From there sciNext steps onto the
              // separator, the body reads one declarator, and the loop ends when the separator is
              // the semicolon.
              for (sciNext(); sciIs(","); sciNext()) {
                scSymbolEntry* next = scsReadDeclaratorOfType(&first->type);
                std::string text;
                scvalTypeOfStr(&next->type, next->name, &text);
                texts += text + ";";
                // The type text does not show unsigned, so the flag is checked apart: it belongs
                // to the base type and has to reach b and c too, while b's star and size must not
                // pass on to c.
                EXPECT_TRUE(next->type.flags & typUNSIGNED);
              }
            }),
            "");
  EXPECT_EQ(texts, "int* b[2];int c;") << "each takes the base type with its own declarator";
}

// The rows for `[ ]` and `[]` differ because the second is a single lexeme and fails in another
// place with another message. Array sizes must fold to an integer that is not negative; 0 is
// accepted by the Declarators table.
TEST_F(DeclareTest, DeclaratorErrors) {
  const ErrorCase cases[] = {
      {"int &*pr;", "invalid reference", 2, "a pointer to a reference"},
      {"int &ar[2];", "invalid reference", 2, "a table of references"},
      {"int (&rf)(int);", "invalid reference", 2, "a reference to a function"},
      {"int a[ ];", "[] is illegal in DadU. Sorry :-(", 1, "a table without a size"},
      {"int a[];", "Parse error at []", 1, "[] as one lexeme"},
      {"int a[n];", "Constant integer array size expected", 2, "a variable size"},
      {"int a[-1];", "Constant integer array size expected", 2, "a negative size"},
      {"int a[1.5];", "Constant integer array size expected", 2, "a double size"},
      {"int a[2;", "`]' expected instead of `;'", 2, "a size not closed"},
      {"void f(int a, int a);", "Parameters 1 and 2 has the same name 'a'", 2, "twice a"},
      {"void f(int a, double b, char a);", "Parameters 1 and 3 has the same name 'a'", 2,
       "positions count from 1"},
      {"void f(int a, 5);", "Parameter declaration expected at 5", 2, "not a declaration"},
      {"void f(int a = n + 1);", "Invalid default initializer", 2, "a default that emits code"},
      {"void f(int a;", "Parse error at ;", 1, "a list not closed"},
      {"void f(..., int b);", "Parse error at int", 1, "a parameter after ..."},
      {"int (*)(*);", "Parse error at `('", 1, "a second inner declarator"},
      {"int (*a;", "Parse error at `)'", 1, "an inner declarator not closed"},
      {"int a b;", "Parse error at b", 1, "a name after a name"},
      {"int .x;", "Parse error at .", 1, "a point without a name before"},
      {"int Nope::x;", "Structure `Nope' does not exist", 2, "an unknown struct"},
      {"int Int::x;", "`Int' is not a structure", 2, "a typedef of int"},
      {"int Empty::x;", "Structure `Empty' was not fully specified", 2, "no members"},
      {"int Point::nope;", "`nope' is not a member of Point", 2, "an unknown member"},
      {"int Point::5;", "Parse error at 5", 1, "a member name that is no identifier"},
      {"int Point::x::y;", "Parse error at ::", 1, "a data member is no struct"},
      {"int (", "Parse error", 1, "the text ends inside the declarator"},
  };
  ExpectErrors(cases, scsReadDeclaration);
}

// A row where no type is expected has an empty main. Its next is either "null", when nothing more
// is read, or the lexeme that must come first again after stepping back.
struct SpecifierCase {
  const char* text;
  uint32_t flags;    // kind and modifier bits
  const char* main;  // the base type's name or the named record's
  const char* next;  // the lexeme read after the type; "null" when no type was read
  const char* why;
};

TEST_F(DeclareTest, TypeSpecifiers) {
  const SpecifierCase cases[] = {
      {"int x", 0, "int", "x", "a base type"},
      {"unsigned x", typUNSIGNED, "int", "x", "unsigned alone is an unsigned int"},
      {"signed y", 0, "int", "y", "signed alone is an int"},
      {"signed double d", 0, "double", "d", "signed changes nothing"},
      {"unsigned short s", typUNSIGNED, "short", "s", "an unsigned short"},
      {"const const int c", typCONST, "int", "c", "a repeated modifier"},
      {"static register unsigned char c", typSTATIC | typREGISTER | typUNSIGNED, "char", "c",
       "several modifiers in any order"},
      {"void f", 0, "void", "f", "void"},
      {"const Point p", typUSERDEFINED | typCONST, "Point", "p", "a named struct"},
      {"Int i", typUSERDEFINED, "Int", "i", "a typedef"},
      {"Outer::Inner v", typUSERDEFINED, "Inner", "v", "a nested struct"},
      {"Outer.Inner v", typUSERDEFINED, "Inner", "v", "a point qualifies too"},
      {"Outer::x v", typUSERDEFINED, "x", "v", "a data member becomes the type"},
      {"Point::Point(", 0, "void", "Point", "a constructor returns void and keeps its name"},
      {"Point::~Point(", 0, "void", "Point", "so does a destructor"},
      {"int::x", 0, "int", "::", "the type ends after int"},
      {"const struct S s", 0, "", "null", "struct is a keyword only as the first lexeme"},
      {"(int)", 0, "", "null", "a parenthesis starts no type"},
      {"*p", 0, "", "null", "neither does a star"},
      {"foo bar", 0, "", "foo", "an unknown name is stepped back over"},
  };
  for (const SpecifierCase& c : cases) {
    Reset();
    scSymbolEntry* type = nullptr;
    std::string next;
    const std::string error = ErrorOf([&] {
      Begin(c.text);
      scLexPos start;
      sclexSavePos(scCurrentLexer, &start);
      type = scsGetTypeDeli();
      // When no type was found, the reader may have moved past some lexemes. For `foo bar` the
      // saved position is restored, so the next lexeme is foo; rows marked "null" skip both the
      // restore and the read.
      if (!type && std::string(c.next) != "null") sclexRestorePos(&start);
      next = type || std::string(c.next) != "null" ? NextLexeme() : "null";
    });
    ASSERT_EQ(error, "") << c.text << " (" << c.why << ")";
    EXPECT_EQ(next, c.next) << c.text << " (" << c.why << ")";
    if (!type) {
      EXPECT_STREQ(c.main, "") << c.text << " (" << c.why << ")";
      continue;
    }
    // A type alone has no storage yet, which the address -1 expresses.
    EXPECT_EQ(type->adr.address, -1) << c.text;
    EXPECT_EQ(type->type.flags, c.flags) << c.text << " (" << c.why << ")";
    // main is read by the kind bits: a base type keeps an index into scBaseTypes, the other kinds
    // a pointer to a record. The modifier bits have to be masked off first, or `unsigned x` would
    // be taken for a named type.
    const char* main = (type->type.flags & typTYPE) == typPREDEFINED
                           ? scBaseTypes[type->type.main.index].name
                           : type->type.main.symbol->name;
    EXPECT_STREQ(main, c.main) << c.text << " (" << c.why << ")";
  }
}

TEST_F(DeclareTest, InsideABodyTheStructsOwnNameAndNestedTypesComeFirst) {
  std::string texts;
  const std::string error = ErrorOf([&] {
    Begin("Point *next; Point(int a); Inner i;");
    scSymbolEntry* outer = scdicFind(scTypeDict->head, "Outer");
    // scThisSymbol is a global that tells the reader which struct body it is in. The whole record
    // is saved by value and put back after the last read.
    const scSymbolEntry saved = scThisSymbol;
    // From here the text is read as if inside Point, so `Point(int a)` is a constructor with the
    // type void and not a declarator in parentheses after a type name.
    scThisSymbol.type.main.symbol = point_;
    scThisSymbol.data = point_;
    for (int i = 0; i < 2; ++i) {
      scSymbolEntry* member = scsReadDeclaration();
      std::string text;
      scvalTypeOfStr(&member->type, member->name, &text);
      texts += text + ";";
      // Steps over the semicolon that scsReadDeclaration leaves, so that the next read starts on a
      // declaration.
      sciNext();
    }
    // The last declaration needs Outer as the surrounding struct, because Inner is in no
    // dictionary and is found only among Outer's members.
    scThisSymbol.type.main.symbol = outer;
    scThisSymbol.data = outer;
    const scSymbolEntry* nested = scsGetTypeDeli();
    texts += nested ? nested->type.main.symbol->name : "null";
    scThisSymbol = saved;
  });
  EXPECT_EQ(error, "");
  EXPECT_EQ(texts, "struct Point* next;void Point(int);Inner")
      << "a pointer to the struct, a constructor returning void, a nested struct";
}

// Some rows fix which check comes first: `unsigned long` reports the missing 64-bit type and not
// the rule about unsigned, and mixing signed with unsigned fails in either order, even with const
// between them.
TEST_F(DeclareTest, TypeSpecifierErrors) {
  const ErrorCase cases[] = {
      {"unsigned long z;", "Type long is a 64bit long, yet not supported. \n(if you need 32-bit "
                           "long, use int instead)", 2, "long before the unsigned rule"},
      {"unsigned float f;", "Only char,short and int can be unsigned", 2, "an unsigned float"},
      {"unsigned void v;", "Only char,short and int can be unsigned", 2, "an unsigned void"},
      {"signed unsigned x;", "Declare both signed and unsigned?", 2, "signed first"},
      {"unsigned const signed x;", "Declare both signed and unsigned?", 2, "unsigned first"},
      {"union U u;", "Sorry.Unions not implemented yet", 2, "unions"},
      {"enum E e;", "Sorry.Enums not implemented yet", 2, "enums"},
      {"Int::x v;", "`Int' is not a structure", 2, ":: after a typedef of int"},
      {"Point::nope v;", "`nope' is not a member of Point", 2, "an unknown member"},
      {"script { int a; };", "Identifier required in script declaration", 2, "a nameless script"},
      {"const", "Parse error", 1, "the text ends after a modifier"},
  };
  ExpectErrors(cases, scsGetTypeDeli);
}

// name does double duty: it is the full operator name for a row that succeeds and the message for
// one that fails, in which case next stays empty.
struct OperatorCase {
  const char* text;  // after the keyword
  const char* name;  // or the error message
  const char* next;
  const char* why;
};

TEST_F(DeclareTest, OperatorNames) {
  const OperatorCase cases[] = {
      {"+ x", "operator+", "x", "one character"},
      {"+x", "operator+", "x", "written together"},
      {"== x", "operator==", "x", "two characters"},
      {"<<= x", "operator<<=", "x", "three characters"},
      {"< < = x", "operator<", "<", "spaces split the operator"},
      {"( ) x", "operator()", "x", "the call operator"},
      {"( int ) x", "operator(int)", "x", "conversion to int"},
      {"(double) x", "operator(double)", "x", "conversion to double"},
      {"( char * ) x", "operator(char*)", "x", "conversion to a text"},
      {"[ ] x", "operator[]", "x", "indexing in two lexemes"},
      {"[] x", "operator[]", "x", "indexing as one lexeme"},
      {"~ x", "operator~", "x", "complement"},
      {"( float ) x", "invalid operator function", "", "no conversion to float"},
      {"( char ) x", "invalid operator function", "", "char needs its star"},
      {"( int x", "invalid operator function", "", "an unclosed conversion"},
      {"&& x", "invalid operator function", "", "&& cannot be overloaded"},
      {"-> x", "invalid operator function", "", "neither can ->"},
      {", x", "invalid operator function", "", "nor the comma"},
      {"", "Parse error", "", "the text ends after the keyword"},
      {"(", "Parse error", "", "the text ends inside the parentheses"},
  };
  for (const OperatorCase& c : cases) {
    Reset();
    std::string name;
    std::string next;
    const std::string error = ErrorOf([&] {
      Begin(std::string("operator ") + c.text);
      // Steps onto the keyword itself; scsReadOperatorName then reads the lexemes behind it. In `<
      // < = x` it takes one lexeme only, so the second `<` is still there as the next one.
      sciNext();
      name = scsReadOperatorName();
      next = NextLexeme();
    });
    // An unexpected error cannot slip through: its message would be compared with an operator name
    // and differ. In the same way a row that should fail but succeeds is caught below, where name
    // holds the message.
    if (!error.empty()) {
      EXPECT_EQ(Text(error), c.name) << c.text << " (" << c.why << ")";
      // The text ending too early is a parse error of number 1, an operator that may not be
      // overloaded an error of number 2.
      EXPECT_EQ(scError_Number, std::string(c.name) == "Parse error" ? 1 : 2) << c.text;
      continue;
    }
    EXPECT_EQ(name, c.name) << c.text << " (" << c.why << ")";
    EXPECT_EQ(next, c.next) << c.text << " (" << c.why << ")";
  }
}

}  // namespace
