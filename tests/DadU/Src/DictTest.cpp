/*
 * Checks the symbol dictionary as a singly linked chain that starts at head: where records enter
 * and leave it, which of two equal names a lookup finds, and what freeing a symbol takes with it.
 * Tests build records with Record, hang them into a dictionary from scdicNew and compare the chain
 * through Names. Parameter lists are text holding addresses, so Hex turns pointers into that text
 * before scdicFreeSymbol follows them.
 */
#include "DadU/Src/Dict.h"

#include <cstdio>
#include <string>
#include <vector>

#include "FrontEndFixture.h"

namespace {

class DictTest : public FrontEndTest {
 protected:
  static scSymbolEntry* Record(const char* name) {
    auto* record = static_cast<scSymbolEntry*>(scMem_Alloc(sizeof(scSymbolEntry)));
    record->name = scMem_Strdup(name);
    return record;
  }
  static std::string Names(const scDictionary* dictionary) {
    std::string names;
    for (const scSymbolEntry* r = dictionary->head; r; r = r->next) names += std::string(r->name) + " ";
    return names;
  }
  static std::string Hex(const void* pointer) {
    char text[32];
    std::snprintf(text, sizeof text, "%llx",
                  static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(pointer)));
    return text;
  }
};

TEST_F(DictTest, NewestRecordShadowsAndScopesPopBack) {
  scDictionary* dictionary = scdicNew();
  EXPECT_EQ(scdicFind(dictionary->head, "x"), nullptr) << "empty dictionary";
  EXPECT_EQ(scdicFind(nullptr, "x"), nullptr) << "null member list";
  scSymbolEntry* global = Record("x");
  scdicPushSymbol(dictionary, global);
  scSymbolEntry* base = scdicTop(dictionary);
  scSymbolEntry* local = Record("x");
  scdicPushSymbol(dictionary, local);
  EXPECT_EQ(scdicFind(dictionary->head, "x"), local) << "a local hides the global";
  std::vector<const scSymbolEntry*> released;
  // The callback is a lambda without captures, so it reaches the vector through a static pointer,
  // which needs none; the pointer is set anew because the vector is local to one run of the test.
  static std::vector<const scSymbolEntry*>* seen;
  seen = &released;
  scdicPopTo(dictionary, base, [](scSymbolEntry* record) { seen->push_back(record); });
  EXPECT_EQ(released, std::vector<const scSymbolEntry*>{local});
  EXPECT_EQ(scdicFind(dictionary->head, "x"), global);
  released.clear();
  scdicPopTo(dictionary, dictionary->head, [](scSymbolEntry* record) { seen->push_back(record); });
  EXPECT_TRUE(released.empty()) << "popping to the head does nothing";
}

TEST_F(DictTest, AppendRemoveAndAdd) {
  scDictionary* dictionary = scdicNew();
  scSymbolEntry* first = Record("a");
  // The leftover link shows that appending must overwrite next: if it stayed, the chain would run
  // on from a to stale.
  first->next = Record("stale");
  scdicAppendSymbol(dictionary, first);
  EXPECT_EQ(first->next, nullptr) << "appending to an empty dictionary ends the chain";
  scdicAppendSymbol(dictionary, Record("b"));
  scdicPushSymbol(dictionary, Record("c"));
  EXPECT_EQ(Names(dictionary), "c a b ");
  // The chain is now a c a b; removal starts at the head and stops after one match, which gives c
  // a b.
  scdicPushSymbol(dictionary, Record("a"));
  scdicRemoveSymbol(dictionary, "a");
  EXPECT_EQ(Names(dictionary), "c a b ") << "only the newer of two is removed";
  scdicRemoveSymbol(dictionary, "zzz");

  std::string name = "macro";
  scSymbolEntry* added = scdicAddSymbol(dictionary, name.c_str(), 3, 1, nullptr);
  name = "other";
  EXPECT_STREQ(added->name, "macro") << "the name is copied";
  EXPECT_EQ(added->adr.address, 3);
  EXPECT_EQ(added->type.flags, 1u);
  EXPECT_EQ(added->type.params, nullptr);
  EXPECT_EQ(scdicTop(dictionary), added);
  scdicFree(dictionary);
}

TEST_F(DictTest, FreeSymbolFollowsParameterLists) {
  // int f(int a, int b = 1, ...)
  scSymbolEntry* a = Record("a");
  scSymbolEntry* b = Record("b");
  auto* defaultValue = static_cast<scValue*>(scMem_Alloc(sizeof(scValue)));
  scSymbolEntry* f = Record("f");
  // Commas separate the parameters, an equals sign puts the address of a default scValue after its
  // parameter, and the dots carry no address. After the next call a, b and defaultValue must not
  // be touched.
  f->type.params = scMem_Strdup(("(" + Hex(a) + "," + Hex(b) + "=" + Hex(defaultValue) + ",...)").c_str());
  scdicFreeSymbol(f);
  // int (*g(int))(char): two parameter lists, the inner parameter with a list of its own.
  scSymbolEntry* c = Record("c");
  scSymbolEntry* inner = Record("i");
  c->type.params = scMem_Strdup(("(" + Hex(inner) + ")").c_str());
  scSymbolEntry* d = Record("d");
  scSymbolEntry* g = Record("g");
  g->type.params = scMem_Strdup(("(" + Hex(c) + ")*(" + Hex(d) + ")").c_str());
  scdicFreeSymbol(g);
  scSymbolEntry* none = Record("h");
  none->type.params = scMem_Strdup("()*");
  scdicFreeSymbol(none);
  // Nothing is left tracked but what this test did not free: a sanitizer build checks
  // the frees themselves.
  scSymbolEntry* broken = Record("broken");
  // The letters zz are no hexadecimal digits, so no address can be read and an error must be
  // raised instead of a pointer being followed.
  broken->type.params = scMem_Strdup("(zz)");
  EXPECT_EQ(ErrorOf([&] { scdicFreeSymbol(broken); }),
            "(  0) Error :Internal compiler error at function params!");
  EXPECT_EQ(scError_Number, 255);
}

}  // namespace
