// The host functions of `string` and `vector`. Each takes its object first (the
// members are c_import), as a checked script reference; a `vector` result goes through
// the hidden pointer (24 bytes), a `string` result is its 4-byte record.
//
// A `cstr` is script data: a script may point it anywhere. Its text is read through
// the same check as every text a binding gets (inside the space, ending there), and
// only blocks this library made are ever released; a foreign address is dropped from
// the object without being freed.
//
// Positions and counts come from scripts: negative starts and lengths count as 0, and
// every result stays inside the texts. A new text is always built before the old one
// is released, so `s = s`, `s += s` and `s.insert(0, s)` see the text they were given.
#include "DadU/Src/StdLib.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>

#include "DadU/Src/Host.h"
#include "DadU/Src/Native.h"
#include "DadU/Src/ScriptSpace.h"
#include "DadU/Src/SmallBlocks.h"

namespace {

// The script layouts of the two classes.
struct StringRecord {
  uint32_t cstr;  // script address of the text, 0 for none
};
static_assert(sizeof(StringRecord) == 4);
struct Vector {
  double x, y, z;
};
static_assert(sizeof(Vector) == 24);

using StringRef = scRef<StringRecord>;
using VectorRef = scRef<Vector>;

// A text a script can build stays well inside the space; longer is a runaway loop.
constexpr uint64_t kMaxTextBytes = 16u << 20;

// The text of a string object; hasText false (and an empty view) for none. False with
// the call refused when cstr points where no text can be.
struct Text {
  std::string_view view;
  bool hasText;
};

bool ReadText(StringRecord record, Text* text) {
  *text = Text{{}, false};
  if (record.cstr == 0) return true;
  const char* host = nullptr;
  if (!scnative::ReadText(record.cstr, &host)) {
    scError_Number = kErrorHostRefused;
    return false;
  }
  *text = Text{std::string_view(host), true};
  return true;
}

bool ReadText(StringRef object, Text* text) { return ReadText(object.Load(), text); }

Text TextOf(scText text) {
  return text.text ? Text{std::string_view(text.text), true} : Text{{}, false};
}

// A new block holding the parts one after the other; 0 (the call refused) when too
// long or when the space is full.
uint32_t NewText(std::initializer_list<std::string_view> parts) {
  uint64_t length = 0;
  for (std::string_view part : parts) length += part.size();
  if (length > kMaxTextBytes) {
    scRefuse_Call("A text of %llu bytes is too long", static_cast<unsigned long long>(length));
    return 0;
  }
  const uint32_t block = scSmall_Alloc(static_cast<uint32_t>(length) + 1);
  if (block == 0) {
    scRefuse_Call("No room for a text of %llu bytes", static_cast<unsigned long long>(length));
    return 0;
  }
  char* at = reinterpret_cast<char*>(scSpace_Host(block));
  for (std::string_view part : parts) {
    if (part.empty()) continue;  // an empty view may have no data at all
    std::memcpy(at, part.data(), part.size());
    at += part.size();
  }
  *at = '\0';
  return block;
}

// Gives the object a new text (0: none) and releases the old one if it was ours.
void SetText(StringRef object, uint32_t text) {
  const StringRecord old = object.Load();
  object.Store(StringRecord{text});
  if (old.cstr != text) scSmall_Free(old.cstr);
}

std::string Decimal(int32_t value) { return std::to_string(value); }

int32_t Clamp(int64_t value, int64_t low, int64_t high) {
  return static_cast<int32_t>(value < low ? low : value > high ? high : value);
}

// Byte-wise, as unsigned values; without text on either side: 0 when neither has one,
// else 1.
int32_t Compare(const Text& a, const Text& b) {
  if (!a.hasText || !b.hasText) return a.hasText == b.hasText ? 0 : 1;
  const size_t common = std::min(a.view.size(), b.view.size());
  for (size_t i = 0; i < common; ++i) {
    const auto x = static_cast<unsigned char>(a.view[i]);
    const auto y = static_cast<unsigned char>(b.view[i]);
    if (x != y) return static_cast<int32_t>(x) - static_cast<int32_t>(y);
  }
  // The terminating zero is the first differing byte of the shorter text.
  if (a.view.size() == b.view.size()) return 0;
  return a.view.size() < b.view.size() ? -static_cast<unsigned char>(b.view[common])
                                        : static_cast<unsigned char>(a.view[common]);
}

// --- string ---------------------------------------------------------------------

void StringNew(StringRef self) { self.Store(StringRecord{0}); }

void StringFromText(StringRef self, scText text) {
  self.Store(StringRecord{text.text ? NewText({text.text}) : 0});
}

void StringFromInt(StringRef self, int32_t value) { self.Store(StringRecord{NewText({Decimal(value)})}); }

void StringCopy(StringRef self, StringRef from) {
  Text text;
  if (!ReadText(from, &text)) return;
  self.Store(StringRecord{text.hasText ? NewText({text.view}) : 0});
}

void StringDelete(StringRef self) { SetText(self, 0); }

int32_t StringLength(StringRef self) {
  Text text;
  if (!ReadText(self, &text)) return 0;
  return static_cast<int32_t>(text.view.size());
}

uint32_t StringAssignInt(StringRef self, int32_t value) {
  SetText(self, NewText({Decimal(value)}));
  return self.address;
}

// Both `= string` and `= char*`: a string assigned its own text keeps it.
uint32_t AssignText(StringRef self, const Text& text) {
  SetText(self, text.hasText ? NewText({text.view}) : 0);
  return self.address;
}

uint32_t StringAssign(StringRef self, StringRef from) {
  Text text;
  if (from.address == self.address || !ReadText(from, &text)) return self.address;
  return AssignText(self, text);
}

uint32_t StringAssignText(StringRef self, scText text) { return AssignText(self, TextOf(text)); }

StringRecord Concatenate(StringRef self, const Text& tail) {
  Text head;
  if (!ReadText(self, &head)) return StringRecord{0};
  return StringRecord{NewText({head.view, tail.view})};
}

StringRecord StringPlus(StringRef self, StringRef x) {
  Text tail;
  if (!ReadText(x, &tail)) return StringRecord{0};
  return Concatenate(self, tail);
}

StringRecord StringPlusText(StringRef self, scText x) { return Concatenate(self, TextOf(x)); }

StringRecord StringSub(StringRef self, int32_t start, int32_t count) {
  Text text;
  if (!ReadText(self, &text)) return StringRecord{0};
  const int64_t length = static_cast<int64_t>(text.view.size());
  const int64_t from = start < 0 ? 0 : start;
  if (from >= length || count <= 0) return StringRecord{NewText({})};
  const int64_t taken = std::min<int64_t>(count, length - from);
  return StringRecord{NewText({text.view.substr(static_cast<size_t>(from), static_cast<size_t>(taken))})};
}

int32_t StringCompare(StringRef self, StringRef x) {
  Text a, b;
  if (!ReadText(self, &a) || !ReadText(x, &b)) return 0;
  return Compare(a, b);
}

bool StringEqual(StringRef self, StringRef x) { return StringCompare(self, x) == 0; }
bool StringNotEqual(StringRef self, StringRef x) { return StringCompare(self, x) != 0; }
bool StringGreater(StringRef self, StringRef x) { return StringCompare(self, x) > 0; }
bool StringLess(StringRef self, StringRef x) { return StringCompare(self, x) < 0; }
bool StringGreaterEqual(StringRef self, StringRef x) { return StringCompare(self, x) >= 0; }
bool StringLessEqual(StringRef self, StringRef x) { return StringCompare(self, x) <= 0; }

bool StringEqualText(StringRef self, scText x) {
  Text a;
  if (!ReadText(self, &a)) return false;
  return Compare(a, TextOf(x)) == 0;
}

void Append(StringRef self, const Text& tail) {
  Text head;
  if (!ReadText(self, &head) || !tail.hasText) return;
  SetText(self, NewText({head.view, tail.view}));
}

void StringAppend(StringRef self, StringRef x) {
  Text tail;
  if (ReadText(x, &tail)) Append(self, tail);
}

void StringAppendText(StringRef self, scText x) { Append(self, TextOf(x)); }

// Deletes in place: the text only gets shorter.
void StringDel(StringRef self, int32_t start, int32_t count) {
  Text text;
  if (!ReadText(self, &text) || !text.hasText) return;
  const int64_t length = static_cast<int64_t>(text.view.size());
  const int64_t from = start < 0 ? 0 : start;
  const int64_t taken = count < 0 ? 0 : count;
  if (from > length) return;
  char* at = reinterpret_cast<char*>(scSpace_Host(self.Load().cstr));
  if (from + taken <= length) {
    std::memmove(at + from, at + from + taken, static_cast<size_t>(length - from - taken + 1));
  } else {
    at[from] = '\0';
  }
}

void StringInsert(StringRef self, int32_t start, StringRef x) {
  Text text, inserted;
  if (!ReadText(self, &text) || !ReadText(x, &inserted)) return;
  if (!text.hasText && !inserted.hasText) return;
  const size_t at = static_cast<size_t>(Clamp(start, 0, static_cast<int64_t>(text.view.size())));
  SetText(self, NewText({text.view.substr(0, at), inserted.view, text.view.substr(at)}));
}

int32_t StringFind(StringRef self, StringRef x) {
  Text text, wanted;
  if (!ReadText(self, &text) || !ReadText(x, &wanted)) return -1;
  if (!text.hasText || !wanted.hasText) return -1;
  const size_t found = text.view.find(wanted.view);
  return found == std::string_view::npos ? -1 : static_cast<int32_t>(found);
}

// An empty `what` would be found at every position without end: it replaces nothing.
int32_t StringReplace(StringRef self, StringRef what, StringRef with, bool isGlobal) {
  Text text, from, to;
  if (!ReadText(self, &text) || !ReadText(what, &from) || !ReadText(with, &to)) return 0;
  if (!text.hasText || !from.hasText || !to.hasText || from.view.empty()) return 0;
  std::string result(text.view);
  const std::string pattern(from.view);
  const std::string replacement(to.view);
  int32_t count = 0;
  size_t at = 0;
  while (at <= result.size()) {
    const size_t found = result.find(pattern, at);
    if (found == std::string::npos) break;
    result.replace(found, pattern.size(), replacement);
    ++count;
    if (!isGlobal) break;
    at = found + replacement.size();  // the inserted text is never searched again
    if (result.size() > kMaxTextBytes) break;
  }
  if (count > 0) SetText(self, NewText({result}));
  return count;
}

// As a 32-bit `long` reads it with base 0: 0x hexadecimal, 0 octal, else decimal;
// out of range saturates.
int32_t StringToInt(StringRef self) {
  Text text;
  if (!ReadText(self, &text) || !text.hasText) return 0;
  const long long value = std::strtoll(text.view.data(), nullptr, 0);
  return Clamp(value, INT32_MIN, INT32_MAX);
}

// The address of character index; outside the text, of its terminating zero. A string
// without text gets an empty one, so the address is always a text's.
uint32_t StringAt(StringRef self, int32_t index) {
  Text text;
  if (!ReadText(self, &text)) return 0;
  if (!text.hasText) {
    SetText(self, NewText({}));
    return self.Load().cstr;
  }
  const int64_t length = static_cast<int64_t>(text.view.size());
  const int64_t at = index < 0 || index > length ? length : index;
  return self.Load().cstr + static_cast<uint32_t>(at);
}

void StringReconstruct(StringRef) {}

// --- vector ---------------------------------------------------------------------

Vector Cross(const Vector& a, const Vector& b) {
  return Vector{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

void VectorNew(VectorRef self) { self.Store(Vector{0, 0, 0}); }
void VectorFrom(VectorRef self, double x, double y, double z) { self.Store(Vector{x, y, z}); }
void VectorCopy(VectorRef self, VectorRef v) { self.Store(v.Load()); }
void VectorDelete(VectorRef) {}
uint32_t VectorAssign(VectorRef self, VectorRef v) {
  self.Store(v.Load());
  return self.address;
}
Vector VectorPlus(VectorRef self, VectorRef v) {
  const Vector a = self.Load(), b = v.Load();
  return Vector{a.x + b.x, a.y + b.y, a.z + b.z};
}
Vector VectorMinus(VectorRef self, VectorRef v) {
  const Vector a = self.Load(), b = v.Load();
  return Vector{a.x - b.x, a.y - b.y, a.z - b.z};
}
Vector VectorCross(VectorRef self, VectorRef v) { return Cross(self.Load(), v.Load()); }
void VectorAdd(VectorRef self, VectorRef v) { self.Store(VectorPlus(self, v)); }
void VectorSubtract(VectorRef self, VectorRef v) { self.Store(VectorMinus(self, v)); }
void VectorCrossAssign(VectorRef self, VectorRef v) { self.Store(VectorCross(self, v)); }

template <typename Test>
bool EachComponent(VectorRef self, VectorRef v, Test test) {
  const Vector a = self.Load(), b = v.Load();
  return test(a.x, b.x) && test(a.y, b.y) && test(a.z, b.z);
}
bool VectorEqual(VectorRef self, VectorRef v) {
  return EachComponent(self, v, [](double a, double b) { return a == b; });
}
bool VectorNotEqual(VectorRef self, VectorRef v) { return !VectorEqual(self, v); }
bool VectorLess(VectorRef self, VectorRef v) {
  return EachComponent(self, v, [](double a, double b) { return a < b; });
}
bool VectorGreater(VectorRef self, VectorRef v) {
  return EachComponent(self, v, [](double a, double b) { return a > b; });
}
bool VectorLessEqual(VectorRef self, VectorRef v) {
  return EachComponent(self, v, [](double a, double b) { return a <= b; });
}
bool VectorGreaterEqual(VectorRef self, VectorRef v) {
  return EachComponent(self, v, [](double a, double b) { return a >= b; });
}
double VectorLength(VectorRef self) {
  const Vector a = self.Load();
  return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
}
// No test for zero: a zero vector gives non-numbers, as scripts have always seen.
void VectorNormalize(VectorRef self) {
  const Vector a = self.Load();
  const double scale = 1.0 / VectorLength(self);
  self.Store(Vector{a.x * scale, a.y * scale, a.z * scale});
}

constexpr char kHeader[] =
    "#ifndef DadU_Internal_StdLib\n"
    "#include Instances\n"
    "class string{\n"
    "public:\n"
    " char *cstr;\n"
    " c_import(string) string();\n"
    " c_import(string_SZ) string(char *x);\n"
    " c_import(string_I) string(int x);\n"
    " c_import(stringCC) string(string& f);\n"
    " c_import ~string();\n"
    " c_import int length();\n"
    " c_import(operator=(int)) string& operator=(int x);\n"
    " c_import string& operator=(string& s);\n"
    " c_import(operator=(char*)) string& operator=(char *s);\n"
    " c_import string operator+(string& x);\n"
    " c_import(operator+(char*)) string operator+(char *s);\n"
    " c_import string sub(int start,int len);\n"
    " c_import string operator()(int start,int len);\n"
    " c_import int cmp(string& x);\n"
    " c_import bool operator==(string& x);\n"
    " c_import bool operator!=(string& x);\n"
    " c_import(operator==(char*)) bool operator==(char *x);\n"
    " c_import bool operator>(string& x);\n"
    " c_import bool operator<(string& x);\n"
    " c_import bool operator>=(string& x);\n"
    " c_import bool operator<=(string& x);\n"
    " c_import void operator+=(string& x);\n"
    " c_import(operator+=(char*)) void operator+=(char* x);\n"
    " c_import void del(int start,int len);\n"
    " c_import void insert(int start,string& x);\n"
    " c_import int find(string& x);\n"
    " c_import int replace(string& what,string& with,bool global=false);\n"
    " c_import int toInt();\n"
    " c_import int operator(int)();\n"
    " c_import char& operator[](int idx);\n"
    " c_import void reconstruct();\n"
    "};\n"
    "class hashInt{\n"
    "public:\n"
    " c_import hashInt();\n"
    " c_import ~hashInt();\n"
    " c_import void*& operator[](int id);\n"
    " c_import void add(int id,void *data);\n"
    " c_import bool exists(int id);\n"
    " c_import void *remove(int id);\n"
    " c_import void *get(int id);\n"
    " c_import bool empty();\n"
    " c_import int first();\n"
    " c_import int next();\n"
    "};\n"
    "class hashStr{\n"
    "public:\n"
    " c_import hashStr();\n"
    " c_import ~hashStr();\n"
    " c_import void*& operator[](char *id);\n"
    " c_import void add(char* id,void *data);\n"
    " c_import bool exists(char* id);\n"
    " c_import void *remove(char* id);\n"
    " c_import void *get(char* id);\n"
    " c_import bool empty();\n"
    " c_import char *first();\n"
    " c_import char *next();\n"
    "};\n"
    "struct vector{\n"
    " double x,y,z;\n"
    "public:\n"
    " c_import(vectorVOID) vector();\n"
    " c_import vector(double,double,double);\n"
    " c_import(vectorCC) vector(vector& v);\n"
    " c_import vector& operator=(vector& v);\n"
    " c_import vector operator+(vector& v);\n"
    " c_import vector operator-(vector& v);\n"
    " c_import vector operator*(vector& v);\n"
    " c_import void operator+=(vector& v);\n"
    " c_import void operator-=(vector& v);\n"
    " c_import void operator*=(vector& v);\n"
    " c_import bool operator==(vector& v);\n"
    " c_import bool operator!=(vector& v);\n"
    " c_import bool operator<(vector& v);\n"
    " c_import bool operator>(vector& v);\n"
    " c_import bool operator<=(vector& v);\n"
    " c_import bool operator>=(vector& v);\n"
    " c_import void normalize();\n"
    " c_import double length();\n"
    "};\n"
    "#define DadU_Internal_StdLib\n"
    "#endif\n";

}  // namespace

void scRegister_StdLib() {
  scRegister_Header("stdlib", kHeader);
  scRegister_Function<StringNew>("string.string");
  scRegister_Function<StringFromText>("string.string_SZ");
  scRegister_Function<StringFromInt>("string.string_I");
  scRegister_Function<StringDelete>("string.~string");
  scRegister_Function<StringLength>("string.length");
  scRegister_Function<StringAssignInt>("string.operator=(int)");
  scRegister_Function<StringCopy>("string.stringCC");
  scRegister_Function<StringAssign>("string.operator=");
  scRegister_Function<StringAssignText>("string.operator=(char*)");
  scRegister_Function<StringPlus>("string.operator+");
  scRegister_Function<StringPlusText>("string.operator+(char*)");
  scRegister_Function<StringSub>("string.sub");
  scRegister_Function<StringSub>("string.operator()");
  scRegister_Function<StringCompare>("string.cmp");
  scRegister_Function<StringEqual>("string.operator==");
  scRegister_Function<StringNotEqual>("string.operator!=");
  scRegister_Function<StringEqualText>("string.operator==(char*)");
  scRegister_Function<StringGreater>("string.operator>");
  scRegister_Function<StringLess>("string.operator<");
  scRegister_Function<StringGreaterEqual>("string.operator>=");
  scRegister_Function<StringLessEqual>("string.operator<=");
  scRegister_Function<StringDel>("string.del");
  scRegister_Function<StringInsert>("string.insert");
  scRegister_Function<StringFind>("string.find");
  scRegister_Function<StringReplace>("string.replace");
  scRegister_Function<StringAppend>("string.operator+=");
  scRegister_Function<StringAppendText>("string.operator+=(char*)");
  scRegister_Function<StringToInt>("string.toInt");
  scRegister_Function<StringToInt>("string.operator(int)");
  scRegister_Function<StringAt>("string.operator[]");
  scRegister_Function<StringReconstruct>("string.reconstruct");

  scRegister_Function<VectorNew>("vector.vectorVOID");
  scRegister_Function<VectorFrom>("vector.vector");
  scRegister_Function<VectorCopy>("vector.vectorCC");
  scRegister_Function<VectorDelete>("vector.~vector");
  scRegister_Function<VectorAssign>("vector.operator=");
  scRegister_Function<VectorPlus>("vector.operator+");
  scRegister_Function<VectorMinus>("vector.operator-");
  scRegister_Function<VectorCross>("vector.operator*");
  scRegister_Function<VectorAdd>("vector.operator+=");
  scRegister_Function<VectorSubtract>("vector.operator-=");
  scRegister_Function<VectorCrossAssign>("vector.operator*=");
  scRegister_Function<VectorEqual>("vector.operator==");
  scRegister_Function<VectorNotEqual>("vector.operator!=");
  scRegister_Function<VectorLess>("vector.operator<");
  scRegister_Function<VectorGreater>("vector.operator>");
  scRegister_Function<VectorLessEqual>("vector.operator<=");
  scRegister_Function<VectorGreaterEqual>("vector.operator>=");
  scRegister_Function<VectorNormalize>("vector.normalize");
  scRegister_Function<VectorLength>("vector.length");
}
