// Overload resolution: the exact and the loose type rule, the fit of a parameter list,
// the choice among the functions of one name with the messages that list them, and
// the test that a redeclared function has the same parameter list.
//
// There is no ranking: two functions that fit in the same pass are ambiguous, so
// f(int) and f(double) cannot both be called with an int (a double formal takes an
// int). Scripts are written to that rule. The texts of the messages grow with the
// candidates; nothing is cut.
#include <cstring>
#include <string>
#include <vector>

#include "DadU/Src/Call.h"
#include "DadU/Src/Dict.h"
#include "DadU/Src/FrontEnd.h"
#include "DadU/Src/Types.h"
#include "DadU/Src/Vars.h"

namespace {

// The type with a leading reference removed and named types unfolded on both sides.
scTypeDesc WithoutReference(const scTypeDesc* type) {
  scTypeDesc plain = *type;
  sctypUnfold(&plain);
  // Turns "&*" into "*" and a bare "&" into null, which stands for no modifiers left. The second
  // unfolding is needed because a named type can sit behind the reference.
  if (plain.params && plain.params[0] == '&') {
    plain.params = plain.params[1] ? plain.params + 1 : nullptr;
    sctypUnfold(&plain);
  }
  return plain;
}

bool IsArithmetic(int kind) {
  return kind == valINT || kind == valLONG || kind == valCHAR || kind == valFIXED ||
         kind == valFLOAT || kind == valDOUBLE || kind == valSHORT;
}

bool IsFloatingFormal(int kind) { return kind == valFIXED || kind == valFLOAT || kind == valDOUBLE; }

scTypeDesc OneLevelDown(scTypeDesc type) {
  scvalGoDeeper(&type);
  return type;
}

// The argument order matters: both rules are one-way, so swapping formal and actual changes the
// answer.
bool Matches(const scTypeDesc* formal, const scTypeDesc* actual, scMatchRule rule) {
  return rule == scMatchRule::Exact ? sctypSameType(formal, actual) : sctypConvertible(formal, actual);
}

// name(type,type): the call as the messages show it.
std::string CallText(const char* name, const scActuals& actuals) {
  std::string text = std::string(name) + "(";
  std::string one;
  for (size_t i = 0; i < actuals.size(); ++i) {
    // The null name gives the text of the type alone; CandidateList passes the function's name to
    // get a declaration.
    scvalTypeOfStr(&actuals[i].type, nullptr, &one);
    text += (i ? "," : "") + one;
  }
  return text + ")";
}

// One line per function: a line break and its declaration.
std::string CandidateList(const std::vector<scSymbolEntry*>& functions) {
  std::string list;
  std::string one;
  for (const scSymbolEntry* function : functions) {
    scvalTypeOfStr(&function->type, function->name, &one);
    list += "\n" + one;
  }
  return list;
}

// A chain can hold unnamed symbols and members that are not functions, so the name is tested for
// null before strcmp reads it.
bool IsFunctionNamed(const scSymbolEntry* symbol, const char* name) {
  return symbol->name && std::strcmp(symbol->name, name) == 0 && sctypIsFunction(&symbol->type);
}

// Visits the first chain to its end, then the second; either may be null.
template <typename Visit>
void ForEachFunction(const char* name, scSymbolEntry* first, scSymbolEntry* second, Visit visit) {
  for (scSymbolEntry* chain : {first, second})
    for (scSymbolEntry* symbol = chain; symbol; symbol = symbol->next)
      if (IsFunctionNamed(symbol, name)) visit(symbol);
}

std::vector<scSymbolEntry*> CollectCandidates(const char* name, scSymbolEntry* first,
                                              scSymbolEntry* second, const scActuals& actuals,
                                              scMatchRule rule) {
  std::vector<scSymbolEntry*> candidates;
  ForEachFunction(name, first, second, [&](scSymbolEntry* function) {
    if (scsFunctionOK(function, actuals, rule)) candidates.push_back(function);
  });
  return candidates;
}

}  // namespace

// The exact rule, which still lets some kinds differ: an int actual fits a double formal, but a
// double actual does not fit an int formal. References are ignored on both sides.
int sctypSameType(const scTypeDesc* formal, const scTypeDesc* actual) {
  const scTypeDesc f = WithoutReference(formal);
  const scTypeDesc a = WithoutReference(actual);
  const int formalKind = sctypGetValType(&f);
  const int actualKind = sctypGetValType(&a);
  if (formalKind == actualKind) {
    if (IsArithmetic(formalKind)) return 1;
    if (formalKind == valPOINTER) {
      // Pointers are compared by what they point to, one level per call, until a level is no
      // pointer. Two void levels reach the final test and fail it, so void* to void* is left to
      // the loose rule.
      const scTypeDesc fDown = OneLevelDown(f);
      const scTypeDesc aDown = OneLevelDown(a);
      return sctypSameType(&fDown, &aDown);
    }
    if (formalKind == valSTRUCT || formalKind == valSCRIPT) return sctypSizeOf(&f) == sctypSizeOf(&a);
  }
  // A char, short or long actual is not in this list, so it gets no fit with a floating formal of
  // another kind.
  return IsFloatingFormal(formalKind) &&
         (actualKind == valINT || actualKind == valFIXED || actualKind == valFLOAT || actualKind == valDOUBLE);
}

// The loose rule adds two things to the exact one: a struct formal takes whatever one of its
// constructors takes, and a void pointer on either side fits another pointer.
int sctypConvertible(const scTypeDesc* formal, const scTypeDesc* actual) {
  if (sctypSameType(formal, actual)) return 1;
  const scTypeDesc f = WithoutReference(formal);
  const scTypeDesc a = WithoutReference(actual);
  if (sctypGetValType(&f) == valSTRUCT) {
    // The search for a constructor looks at the type alone, so a zeroed value carrying that type
    // is enough and no code is generated for the test.
    scValue probe{};
    probe.type = *actual;
    return scsFindConverter(scsStructOf(&f), probe) != nullptr;
  }
  if (sctypGetValType(&f) != valPOINTER || sctypGetValType(&a) != valPOINTER) return 0;
  const scTypeDesc fDown = OneLevelDown(f);
  const scTypeDesc aDown = OneLevelDown(a);
  // A function level does not count as void even when its kind reads valVOID, so a function
  // pointer does not pass as void* by this test.
  const bool isVoid = (sctypGetValType(&fDown) == valVOID && !sctypIsFunction(&fDown)) ||
                      (sctypGetValType(&aDown) == valVOID && !sctypIsFunction(&aDown));
  return isVoid || sctypSameType(&fDown, &aDown);
}

// Walks actuals and formals in step, then checks the formals left over. With f(int, double = 0),
// one int fits through the default, no arguments fail at the first formal, and three fail for want
// of a formal.
int scsFunctionOK(const scSymbolEntry* function, const scActuals& actuals, scMatchRule rule) {
  SC_CHECK(sctypIsFunction(&function->type), "scsFunctionOK:(");
  const std::vector<scFormal> formals = sciFormals(&function->type);
  size_t index = 0;
  for (const scValue& actual : actuals) {
    if (index >= formals.size()) return 0;
    const scFormal& formal = formals[index++];
    if (!formal.symbol) return 1;  // "..." takes the rest
    if (!Matches(&formal.symbol->type, &actual.type, rule)) return 0;
  }
  // What is left must have defaults; "..." after a defaulted parameter must be given.
  bool hasDefaulted = false;
  for (; index < formals.size(); ++index) {
    if (!formals[index].symbol) return hasDefaulted ? 0 : 1;
    if (!formals[index].defaultValue) return 0;
    hasDefaulted = true;
  }
  return 1;
}

// Returns the one function that fits. Both chains are searched in the same pass, so a fit in the
// first does not hide one in the second: the two are ambiguous.
scSymbolEntry* scsFindFunction(const char* name, scSymbolEntry* first, scSymbolEntry* second,
                               const scActuals& actuals, const char* format) {
  if (!first) {
    first = second;
    second = nullptr;
  }
  std::vector<scSymbolEntry*> candidates =
      CollectCandidates(name, first, second, actuals, scMatchRule::Exact);
  // The loose pass runs just when the exact one found nothing, so a conversion does not compete
  // with an exact fit.
  if (candidates.empty()) candidates = CollectCandidates(name, first, second, actuals, scMatchRule::Loose);
  if (candidates.size() == 1) return candidates[0];
  if (candidates.size() > 1)
    scFail(kErrorExpression, "Unable to decide which of %d candidates for function '%s' to use:%s",
           static_cast<int>(candidates.size()), CallText(name, actuals).c_str(),
           CandidateList(candidates).c_str());
  // A null format makes a missing fit a quiet null, for callers that are only asking. Ambiguity
  // has already failed above, whatever the format.
  if (!format) return nullptr;
  std::vector<scSymbolEntry*> all;
  ForEachFunction(name, first, second, [&](scSymbolEntry* function) { all.push_back(function); });
  const std::string list = all.empty() ? "" : "\nPossible candidates:" + CandidateList(all);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"
  // The format must take two strings: the call text, then the candidate list, which is empty or
  // brings its own leading line break.
  scFail(kErrorExpression, format, CallText(name, actuals).c_str(), list.c_str());
#pragma GCC diagnostic pop
}

// Compares parameters alone; result types and default values play no part.
int scsSameSignature(const scTypeDesc* a, const scTypeDesc* b) {
  const std::vector<scFormal> first = sciFormals(a);
  const std::vector<scFormal> second = sciFormals(b);
  if (first.size() != second.size()) return 0;
  for (size_t i = 0; i < first.size(); ++i) {
    const scSymbolEntry* one = first[i].symbol;
    const scSymbolEntry* other = second[i].symbol;
    // A null symbol is "...", which matches only another "..." at the same position.
    if (!one || !other) {
      if (one != other) return 0;
      continue;
    }
    // Tested both ways because the rule is one-way: double takes int but int does not take double,
    // so f(int) and f(double) stay distinct. Fixed, float and double take each other and count as
    // the same parameter.
    if (!sctypSameType(&one->type, &other->type) || !sctypSameType(&other->type, &one->type)) return 0;
  }
  return 1;
}

// Finds the other declaration of a function, or null. The function must have a name, and it may
// already be linked in the chain, so it is skipped itself.
scSymbolEntry* scsFindSameFunction(scSymbolEntry* first, const scSymbolEntry* function) {
  scSymbolEntry* found = nullptr;
  for (scSymbolEntry* symbol = first; symbol; symbol = symbol->next) {
    if (symbol == function || !IsFunctionNamed(symbol, function->name)) continue;
    if (!scsSameSignature(&symbol->type, &function->type)) continue;
    if (found) scFail(kErrorExpression, "Too many same functions '%s'", function->name);
    found = symbol;
  }
  return found;
}

scSymbolEntry* scsStructOf(const scTypeDesc* type) {
  return sctypGetValType(type) == valSTRUCT ? sctypGetStruct(type) : nullptr;
}

namespace {

// The conversions being searched: a constructor A(B) with B(A) beside it would send the
// loose search from one to the other for ever, so a pair already in progress fits
// nothing. Popped on every exit, a compile error's unwinding included.
struct ConversionGuard {
  // One list shared by all guards, since nested searches must see the pairs of the outer ones.
  static std::vector<std::pair<const scSymbolEntry*, std::string>>& InProgress() {
    static std::vector<std::pair<const scSymbolEntry*, std::string>> pairs;
    return pairs;
  }
  // For A(B) and B(A) with an int to convert to A: the pair (A, int) is entered, A(B) asks for (B,
  // int), B(A) asks for (A, int) again. That third guard is repeated, so the search ends without a
  // fit.
  ConversionGuard(const scSymbolEntry* structure, std::string actual) {
    for (const auto& pair : InProgress())
      if (pair.first == structure && pair.second == actual) isRepeated = true;
    if (!isRepeated) InProgress().emplace_back(structure, std::move(actual));
  }
  ~ConversionGuard() {
    // A repeated guard added no pair, so popping here would remove one that an outer search still
    // needs.
    if (!isRepeated) InProgress().pop_back();
  }
  // A copy would pop the same pair twice.
  ConversionGuard(const ConversionGuard&) = delete;
  ConversionGuard& operator=(const ConversionGuard&) = delete;
  bool isRepeated = false;
};

}  // namespace

// Constructors are the members bearing the struct's own name. One with further parameters also
// serves if those have defaults. No fit gives null, but several fits are a compile error even when
// the caller is only testing.
scSymbolEntry* scsFindConverter(scSymbolEntry* structure, const scValue& actual) {
  SC_CHECK(structure, "scsCanClassCast:struct");
  if (!structure->name) return nullptr;
  std::string actualText;
  scvalTypeOfStr(&actual.type, nullptr, &actualText);
  const ConversionGuard guard(structure, actualText);
  if (guard.isRepeated) return nullptr;
  const scActuals one{actual};
  return scsFindFunction(structure->name, structure->type.main.symbol, nullptr, one, nullptr);
}

// Constructs a temporary from the value and then puts it in the value's place. On false the value
// is unchanged and no temporary was made.
bool scsDoClassCast(scSymbolEntry* structure, scValue* value, int listed) {
  scSymbolEntry* const constructor = scsFindConverter(structure, *value);
  if (!constructor) return false;
  scTypeDesc type{};
  type.flags = typUSERDEFINED;
  type.main.symbol = structure;
  scValue object{};
  scvalNewTemporary(&object, type, listed ? 0 : 1);
  const scSavedRegisters saved = scvalSaveRegisters();
  scActuals one{*value};
  scValue ignored{};
  // The call gets its own copy of the object, so the one stored in the value at the end is the
  // temporary as it was created.
  scValue self = object;
  scvalCallFunction(constructor, &ignored, structure, &self, one, 1);
  scvalRestoreRegisters(saved);
  *value = object;
  return true;
}

// False means that the left side is no struct or has no member of that name, and leaves it
// unchanged. Once the name exists, arguments that do not fit are a compile error, not false.
bool scsCallOperator(const char* name, scValue* left, const scActuals& arguments, int discard) {
  SC_CHECK(left, "scsCallOperator:left");
  scSymbolEntry* const structure = scsStructOf(&left->type);
  if (!structure || !scdicFind(structure->type.main.symbol, name)) return false;
  scActuals actuals = arguments;
  const scSavedRegisters saved = scvalSaveRegisters();
  scSymbolEntry* const function = scsFindFunction(name, structure->type.main.symbol, nullptr, actuals,
                                                  "Suitable `%s' could not be found.%s");
  // The left value is both the object and the place of the result, so the object is copied before
  // the call overwrites it.
  scValue self = *left;
  scvalCallFunction(function, left, structure, &self, actuals, discard);
  scvalRestoreRegisters(saved);
  return true;
}
