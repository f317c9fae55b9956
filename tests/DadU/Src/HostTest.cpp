// The host API: import tables and data-init entries as written into images and applied
// to instances, registrations, exported symbols with their kinds, argument blocks of the
// engine's event calls, and calls into a running instance.
#include "tests/DadU/Src/HostFixture.h"

#include "tests/DadU/Src/VcpuAsm.h"
#include "tests/DadU/Src/VcpuHarness.h"

namespace {

// Lets the tables below be written as lists of numbers. Each word takes 4 bytes, and negative
// markers such as -1 or -4 keep their bit pattern through the cast.
std::vector<uint8_t> Words(std::initializer_list<int32_t> words) {
  std::vector<uint8_t> bytes;
  for (int32_t word : words) vcpuasm::PutWord(&bytes, static_cast<uint32_t>(word));
  return bytes;
}

void Append(std::vector<uint8_t>* bytes, const std::vector<uint8_t>& more) {
  bytes->insert(bytes->end(), more.begin(), more.end());
}

// The entries follow the uses in f, not the declarations: abc comes first although alpha is
// declared before it. The second use of alpha adds no entry.
TEST_F(HostTest, ImportTableHoldsEachUsedImportOnceInOrderOfFirstUse) {
  scScript* image = Compile(
      "import int alpha;\n"
      "import(2)(host_b) double beta;\n"
      "import int abc;\n"
      "import int unused;\n"
      "export f;\n"
      "int f() { return abc + alpha + beta + alpha; }\n");
  ASSERT_NE(image, nullptr);
  std::vector<uint8_t> expected;
  // An entry is the padded name, a word that is 0 in the image, and a word that is -1 for a
  // variable.
  vcpuasm::PutPaddedText(&expected, "abc");  // 3 characters take 4 bytes
  Append(&expected, Words({0, -1}));
  vcpuasm::PutPaddedText(&expected, "alpha");
  Append(&expected, Words({0, -1}));
  vcpuasm::PutPaddedText(&expected, "host_b");  // the import name replaces the declared one
  Append(&expected, Words({0, -1}));
  // A single zero byte closes the table, with no padding after it.
  expected.push_back(0);
  // The size is the distance to the code, so the comparison also proves that nothing stands
  // between the import table and the code.
  EXPECT_EQ(Bytes(image, image->importsOffset, image->codeOffset - image->importsOffset), expected)
      << "a variable's entry carries -1; an import never used takes no entry";
}

TEST_F(HostTest, DataInitTableHasLiteralsAndRelocationsOfGlobals) {
  // The registered value is the script address of a block holding 77, not the number itself. It
  // has to be registered before the instance is created, because creation reads through that
  // address.
  scRegister_Symbol("h", HostVariable(int32_t{77}), scSymbolKind::Variable);
  scScript* image = Compile(
      "import int h;\n"
      "int a = 5;\n"
      "char *p = \"ab\";\n"
      "int b = a;\n"
      "int c = h;\n"
      "char s[6] = \"xy\";\n");
  ASSERT_NE(image, nullptr);
  // Globals start at data offset 4: a at 4, p at 8, b at 12, c at 16, s at 20. A literal entry is
  // offset, size and bytes, so {4, 4, 5} stores 5 in a. A negative second word marks a relocation
  // instead, and its variable first gets a 4-byte zero as placeholder.
  std::vector<uint8_t> expected = Words({4, 4, 5});
  Append(&expected, Words({8, 4, 0, 8, -2, 0}));       // placeholder, constant pointer to "ab"
  Append(&expected, Words({12, 4, 0, 12, -3, 4, 4}));  // placeholder, copy of a
  Append(&expected, Words({16, 4, 0, 16, -4, 4, 4}));  // placeholder, copy from the slot of h
  // The literal is filled with zeros to the declared 6 bytes. The closing pair of zero words
  // follows directly, so it is not aligned to 4.
  Append(&expected, Words({20, 6}));
  for (char c : {'x', 'y', '\0', '\0', '\0', '\0'}) expected.push_back(static_cast<uint8_t>(c));
  Append(&expected, Words({0, 0}));
  EXPECT_EQ(Bytes(image, image->initTableOffset, image->constsOffset - image->initTableOffset), expected);
  EXPECT_EQ(Bytes(image, image->constsOffset, 3), (std::vector<uint8_t>{'a', 'b', 0}));
  EXPECT_EQ(image->codeSize, 8u) << "no init code: RET and the exit code";

  scInstance* instance = Create(image);
  ASSERT_NE(instance, nullptr);
  // R_DATA holds the script address of the instance's data area, which has to be turned into a
  // host pointer before reading.
  const uint8_t* data = scSpace_Host(scInstance_Registers(instance)[R_DATA]);
  int32_t words[5];
  std::memcpy(words, data, sizeof words);
  EXPECT_EQ(words[1], 5);
  // The image holds only an offset into the constants for p. After creation the word is a full
  // script address, so it goes through scSpace_Host again.
  EXPECT_STREQ(reinterpret_cast<const char*>(scSpace_Host(static_cast<uint32_t>(words[2]))), "ab");
  EXPECT_EQ(words[3], 5) << "a copy sees the entries before it";
  EXPECT_EQ(words[4], 77) << "a host variable's value at creation";
}

TEST_F(HostTest, NestedAggregatesTakeTheOrdinaryLayout) {
  // The comma after the last row of m is accepted. In lt one element is read from t when sum runs,
  // while the others are literals, so both kinds of element meet in one local aggregate.
  scScript* image = Compile(
      "char m[2][3] = {{1, 2, 3}, {4, 5, 6},};\n"
      "int t[2][2] = {{7, 8}, {9, 10}};\n"
      "char w[2][4] = {\"ab\", \"c\"};\n"
      "export sum;\n"
      "int sum() {\n"
      "  char lm[2][3] = {{1, 2, 3}, {4, 5, 6}};\n"
      "  int lt[2][2] = {{7, 8}, {t[1][0], 10}};\n"
      "  return lm[1][0] * 1000 + lt[1][0] * 100 + lt[1][1] + w[1][0];\n"
      "}\n");
  ASSERT_NE(image, nullptr);
  // A constant aggregate becomes one literal entry, not one for each element. m takes 6 bytes from
  // offset 4 and ends at 10, t is aligned up to 12 and takes 16 bytes, so w starts at 28.
  std::vector<uint8_t> expected = Words({4, 6});
  for (uint8_t byte : {1, 2, 3, 4, 5, 6}) expected.push_back(byte);
  Append(&expected, Words({12, 16, 7, 8, 9, 10}));
  Append(&expected, Words({28, 8}));
  for (char c : {'a', 'b', '\0', '\0', 'c', '\0', '\0', '\0'}) expected.push_back(static_cast<uint8_t>(c));
  Append(&expected, Words({0, 0}));
  EXPECT_EQ(Bytes(image, image->initTableOffset, image->constsOffset - image->initTableOffset), expected)
      << "element i of an array at i times the element size, rows padded with zeros";
  scInstance* instance = Create(image);
  ASSERT_NE(instance, nullptr);
  // lm[1][0] is 4 and gives 4000, lt[1][0] copies t[1][0], which is 9, and gives 900, lt[1][1] is
  // 10, and w[1][0] is the 'c' that opens the second row.
  EXPECT_EQ(scCall_Instance(instance, scGet_Symbol(instance, "sum"), scArgBlock()), 4000 + 900 + 10 + 'c');
  EXPECT_EQ(scError_Number, 0) << scError_Message;
}

TEST_F(HostTest, NameRegisteredTwiceBindsTheSecondValue) {
  // Each registration gets a block of its own, so the value read by the script tells which of the
  // two addresses the import was bound to.
  scRegister_Symbol("level", HostVariable(int32_t{1}), scSymbolKind::Variable);
  scRegister_Symbol("level", HostVariable(int32_t{2}), scSymbolKind::Variable);
  EXPECT_EQ(Call("import int level;\nexport f;\nint f() { return level; }\n", "f"), 2);
}

TEST_F(HostTest, CreationRefusesUnboundImports) {
  struct Case { const char* name; scSymbolKind kind; const char* message; const char* why; };
  // The first row leaves h without a registration, the second registers it under the wrong kind.
  // The value 1 is no usable address, which does not matter as long as creation is refused before
  // reading it.
  const Case cases[] = {
      {"other", scSymbolKind::Variable, "Runtime error  in :Unresolved reference to `h'",
       "a name never registered"},
      {"h", scSymbolKind::Function,
       "Runtime error  in :Import `h' is registered as a function, the script takes it for a variable",
       "a function bound as a variable would be read as memory"},
  };
  for (const Case& c : cases) {
    // Drops the names of the row before; otherwise h could be bound to an earlier registration.
    scUnregisterAll();
    scRegister_Symbol(c.name, 1, c.kind);
    // An unbound import is no compile error. The text compiles, and only the creation below is
    // refused.
    scScript* image = Compile("import int h;\nint x = h;\n");
    scError_Clear();
    EXPECT_EQ(scCreate_Instance(image, ""), nullptr) << c.why;
    EXPECT_STREQ(scError_Message, c.message) << c.why;
    EXPECT_EQ(scError_Number, kErrorRuntime) << c.why;
  }
}

TEST_F(HostTest, SymbolLookupTellsVariablesFromFunctions) {
  // pad takes data offset 4, so self lands at 8. For a variable the value is its data offset and
  // the size that of its storage, three doubles making 24. For a function the size is that of its
  // parameter block, 4 for the int and 8 for the double.
  scInstance* instance = Create(Compile(
      "export self;\nexport big;\nexport f;\n"
      "int pad;\nint self;\ndouble big[3];\n"
      "int f(int a, double b) { return a; }\n"));
  ASSERT_NE(instance, nullptr);
  scSymbolInfo info{};
  ASSERT_TRUE(scGet_SymbolInfo(instance, "self", &info));
  EXPECT_EQ(info.kind, scSymbolKind::Variable);
  EXPECT_EQ(info.value, 8);
  EXPECT_EQ(info.size, 4) << "only a 4-byte variable may take the object";
  ASSERT_TRUE(scGet_SymbolInfo(instance, "big", &info));
  EXPECT_EQ(info.kind, scSymbolKind::Variable);
  EXPECT_EQ(info.size, 24);
  ASSERT_TRUE(scGet_SymbolInfo(instance, "f", &info));
  EXPECT_EQ(info.kind, scSymbolKind::Function);
  EXPECT_EQ(info.size, 12);
  EXPECT_EQ(scGet_Symbol(instance, "f"), info.value);
  EXPECT_EQ(scGet_Symbol(instance, "self"), 8);
  EXPECT_EQ(scGet_Symbol(instance, "pad"), -1) << "not exported";
  EXPECT_FALSE(scGet_SymbolInfo(nullptr, "self", &info));
}

TEST_F(HostTest, CallsRefuseWhatIsNoFunction) {
  scInstance* instance = Create(Compile("#title \"calls\"\nexport v;\nexport f;\nint v;\nint f() { return 5; }\n"));
  ASSERT_NE(instance, nullptr);
  const int32_t handle = scGet_Symbol(instance, "f");
  struct Case { int32_t handle; const char* why; };
  // -1 is also what scGet_Symbol gives for a missing name, so its result can be passed on
  // unchecked and ends in this error. The other rows are numbers that do not mark the start of a
  // function entry, from offsets inside the image to one far beyond it.
  const Case cases[] = {
      {-1, "a missing function"},
      {handle + 4, "the parameter-size word of an entry"},
      {scGet_Symbol(instance, "v"), "a variable's data offset"},
      {0, "the image header"},
      {0x7fffffff, "far outside the image"},
  };
  for (const Case& c : cases) {
    scError_Clear();
    // 0 is also a value a function may return, so only the error state tells a refused call from a
    // finished one.
    EXPECT_EQ(scVCall_Instance(instance, c.handle, -1, nullptr), 0) << c.why;
    EXPECT_STREQ(scError_Message, "Runtime error  in :Function not found in `calls'!") << c.why;
  }
  scError_Clear();
  EXPECT_EQ(scVCall_Instance(nullptr, handle, -1, nullptr), 0);
  EXPECT_STREQ(scError_Message, "Runtime error  in :Invalid instance!");
  scError_Clear();
  // The refused calls leave the instance usable: the proper handle still runs f.
  EXPECT_EQ(scVCall_Instance(instance, handle, -1, nullptr), 5);
  EXPECT_EQ(scError_Number, 0);
}

// The blocks the script controller builds for the event functions: ints 4 bytes, a
// vec3_t 12, a float widened to a double 8; a short block is filled with zeros.
TEST_F(HostTest, EventArgumentBlocksReachTheParameters) {
  // The functions weight their parameters by different powers of ten, so a parameter read from a
  // wrong offset changes the result.
  const std::string text =
      "export ON_TIME;\nexport ON_ANIMATION;\nexport ON_MOUSEOVER;\nexport ON_SOUND;\nexport ON_DAMAGE;\n"
      "int ON_TIME(int id) { return id; }\n"
      "int ON_ANIMATION(int a, int b) { return a * 100 + b; }\n"
      "int ON_MOUSEOVER(float x, float y, float z) { return x * 100 + y * 10 + z; }\n"
      "int ON_SOUND(float x, float y, float z, double volume, int kind) {\n"
      "  return x * 100 + y * 10 + z + volume * 1000 + kind * 10000;\n"
      "}\n"
      "int ON_DAMAGE(double amount, float x, float y, float z, int part) {\n"
      "  return amount * 1000 + x * 100 + y * 10 + z + part * 10000;\n"
      "}\n";
  scInstance* instance = Create(Compile(text));
  ASSERT_NE(instance, nullptr);
  struct Case { const char* function; scArgBlock arguments; int32_t result; int32_t size; const char* why; };
  // For ON_SOUND 1, 2, 3 give 123, the volume 0.5 gives 500 and the kind 2 gives 20000, together
  // 20623. Its block is 12 + 8 + 4 = 24 bytes. For ON_DAMAGE the double comes first: 4000 + 123 +
  // 10000 = 14123.
  const Case cases[] = {
      {"ON_TIME", scArgBlock().Int(17), 17, 4, "a timer id"},
      {"ON_ANIMATION", scArgBlock().Int(3).Int(4), 304, 8, "two ints"},
      {"ON_ANIMATION", scArgBlock().Int(3), 300, 8, "the missing int reads as 0"},
      {"ON_MOUSEOVER", scArgBlock().Vec3(1, 2, 3), 123, 12, "a vec3_t by value"},
      {"ON_SOUND", scArgBlock().Vec3(1, 2, 3).Float(0.5f).Int(2), 20623, 24, "vec3_t, double, int"},
      {"ON_DAMAGE", scArgBlock().Float(4).Vec3(1, 2, 3).Int(1), 14123, 24, "a float passed as a double"},
  };
  for (const Case& c : cases) {
    scSymbolInfo info{};
    ASSERT_TRUE(scGet_SymbolInfo(instance, c.function, &info)) << c.why;
    EXPECT_EQ(info.size, c.size) << c.why;
    scError_Clear();
    EXPECT_EQ(scCall_Instance(instance, info.value, c.arguments), c.result) << c.why;
    EXPECT_EQ(scError_Number, 0) << c.why << ": " << scError_Message;
  }
}

// A host function reached through CALLEX calls back into the running instance and frees
// it, as a script deleting its own object does.
scInstance* runningTarget = nullptr;
// The test sets the target and this handle before the run, because CallBackAndFree gets neither
// through its parameters.
int32_t runningHandle = 0;
std::string innerMessage;
// Starts at a value the refused call does not return, so the 0 expected later proves that the
// inner call was made.
int32_t innerResult = -5;

// Runs in the middle of f. The message is copied at once because the outer run shares
// scError_Message. The free takes the handle away immediately, but the instance's memory has to
// last until f has returned.
void CallBackAndFree(uint32_t*, uint32_t, uint8_t*, int32_t, uint32_t) {
  scError_Clear();
  innerResult = scVCall_Instance(runningTarget, runningHandle, -1, nullptr);
  innerMessage = scError_Message;
  scFree_Instance(runningTarget);
}

TEST_F(HostTest, CallIntoRunningInstanceIsRefusedAndFreeWaitsForTheRun) {
  // ENTER and three NOP bytes fill the first word, so the CALLEX written with __vcpu
  // starts a word: host slot 0, dispatcher 0, no parameters, no result.
  std::string bytes = "61, 61, 61";
  for (uint8_t byte : vcpuasm::Assemble("CALLEX 0, 0x00200000")) bytes += ", " + std::to_string(byte);
  // After the CALLEX, f stores to g and reads it back, so the rest of the run depends on the data
  // area of an instance that has already been freed.
  scScript* image = Compile("#title \"self\"\nexport f;\nint g;\nint f() {\n  __vcpu(" + bytes +
                            ");\n  g = 7;\n  return g;\n}\n");
  ASSERT_NE(image, nullptr);
  // Made without the fixture's Create, because the callback frees this instance and TearDown would
  // free it again.
  scInstance* instance = scCreate_Instance(image, "");
  ASSERT_NE(instance, nullptr);
  const uint32_t handle = instance->handle;
  EXPECT_EQ(scResolve_Instance(handle), instance);
  runningTarget = instance;
  runningHandle = scGet_Symbol(instance, "f");
  // The dispatcher table is shared by the whole process, so slot 0 is put back right after the
  // call and before any check.
  const scDispatcher saved = scDispatchers[0];
  scDispatchers[0] = CallBackAndFree;
  scError_Clear();
  const int32_t result = scCall_Instance(instance, runningHandle, scArgBlock());
  scDispatchers[0] = saved;
  EXPECT_EQ(result, 7) << "the run went on after its instance was freed: " << scError_Message;
  EXPECT_EQ(innerResult, 0);
  EXPECT_EQ(innerMessage, "Runtime error  in `self':Instance already running!");
  EXPECT_EQ(scResolve_Instance(handle), nullptr) << "the handle goes at once";
}

TEST_F(HostTest, FreedInstanceLosesItsHandle) {
  scScript* image = Compile("int x;\n");
  // Both instances are freed by the test itself, so they are kept out of the fixture's list.
  scInstance* first = scCreate_Instance(image, "");
  scInstance* second = scCreate_Instance(image, "");
  ASSERT_TRUE(first && second);
  EXPECT_NE(first->handle, second->handle);
  const uint32_t handle = first->handle;
  scFree_Instance(first);
  EXPECT_EQ(scResolve_Instance(handle), nullptr);
  // Two instances of one image have separate handles, and freeing the first must not disturb the
  // second.
  EXPECT_EQ(scResolve_Instance(second->handle), second);
  scFree_Instance(second);
  // Freeing a null instance has to be accepted without effect.
  scFree_Instance(nullptr);
}

}  // namespace

namespace {

// Images are data: a data-init table that reaches outside what it may touch is refused
// at creation, and the instance is not made.
TEST_F(HostTest, CreationRefusesBadDataInitEntries) {
  // With h bound, an unresolved import cannot be the reason for the refusal.
  scRegister_Symbol("h", HostVariable(int32_t{1}), scSymbolKind::Variable);
  // wordIndex counts the 4-byte words of the whole table from 0. The entries for p start at word
  // 3, so its -2 is word 7 and its constant offset word 8. Words 14 and 15 are the source and size
  // of the copy of a, words 21 and 22 those of the copy of h.
  struct Case { int wordIndex; int32_t value; const char* why; };
  // The table of the text below: {4, 4, 5}, {8, 4, 0, 8, -2, 0}, {12, 4, 0, 12, -3, 4, 4},
  // {16, 4, 0, 16, -4, 4, 4}, {0, 0}.
  const Case cases[] = {
      {0, 1 << 20, "a literal past the data area"},
      {1, 1 << 20, "a literal longer than the image"},
      {7, -5, "an unknown entry kind"},
      {8, 1 << 20, "a constant pointer past the constants"},
      {14, 1 << 20, "a copy from past the data area"},
      {15, 0, "a copy of 0 bytes"},
      {21, 64, "an engine copy from a slot past the import table"},
      {22, 1 << 20, "an engine copy larger than the variable it fills"},
  };
  for (const Case& c : cases) {
    // Each row compiles anew because the table is changed in place, and the damage of one row
    // would otherwise reach the next.
    scScript* image = Compile("import int h;\nint a = 5;\nchar *p = \"ab\";\nint b = a;\nint c = h;\n");
    ASSERT_NE(image, nullptr);
    uint8_t* table = reinterpret_cast<uint8_t*>(image) + image->initTableOffset;
    std::memcpy(table + 4 * c.wordIndex, &c.value, 4);
    scError_Clear();
    // Called directly, since the fixture's Create takes a null instance for a test failure.
    EXPECT_EQ(scCreate_Instance(image, ""), nullptr) << c.why;
    EXPECT_NE(std::string(scError_Message).find("Bad data-initialisation entry at "), std::string::npos)
        << c.why << ": " << scError_Message;
  }
}

TEST_F(HostTest, CompileFileReadsThroughTheSearchList) {
  scError_Clear();
  // The failure to find the file ends in a null image, a message with the name as given, and the
  // runtime error number, with no compile-time line prefix.
  EXPECT_EQ(scCompile_File("no such script.scv"), nullptr);
  EXPECT_STREQ(scError_Message, "Cannot read the script `no such script.scv'");
  EXPECT_EQ(scError_Number, kErrorRuntime);
}

// Stands at namespace scope because the callback below captures nothing and could not reach a
// local vector.
std::vector<int> progress;

TEST_F(HostTest, ProgressIsReportedWhenItChanges) {
  scCompileProgress = [](int percent) { progress.push_back(percent); };
  progress.clear();
  Compile("int a;\nint b;\nint c;\nint d;\nint e;\nint f;\nint g;\nint h;\nint i;\n");
  // The callback is global, so it is removed before the checks; later compiles would otherwise go
  // on adding to the vector.
  scCompileProgress = nullptr;
  ASSERT_FALSE(progress.empty());
  // The comparison is stricter than a mere change: the values have to rise. With a single report
  // the loop checks nothing, and only the bound of 100 below applies.
  for (size_t index = 1; index < progress.size(); ++index)
    EXPECT_LT(progress[index - 1], progress[index]) << "each value differs from the last";
  EXPECT_LT(progress.back(), 100);
}

}  // namespace

namespace {

// A script-object record (its second word the target's handle, its third the function's
// handle) reaches another instance through CALLEX and the hooks scInit installs.
TEST_F(HostTest, OtherInstanceIsCalledThroughItsHandle) {
  scInstance* target = Create(Compile("export answer;\nint answer(int a) { return a + 40; }\n"));
  ASSERT_NE(target, nullptr);
  // ENTER and three NOPs fill the first word; then push 2 and the record's address, and
  // CALLEX with the other-instance bit, 8 bytes of block, the handle at record word 2.
  std::string bytes = "61, 61, 61";
  for (uint8_t byte : vcpuasm::Assemble("PUSH 2; PUSHADR [data+4]; CALLEX 8, 0x02000008"))
    bytes += ", " + std::to_string(byte);
  // f has no return statement, so the value the test expects can only be what the CALLEX leaves as
  // its result.
  scInstance* caller = Create(Compile("export f;\nint record[3];\nint f() {\n  __vcpu(" + bytes + ");\n}\n"));
  ASSERT_NE(caller, nullptr);
  int32_t record[3] = {0, static_cast<int32_t>(target->handle), scGet_Symbol(target, "answer")};
  // record is the first global and therefore lies at data offset 4, the same place the pushed
  // address [data+4] names.
  std::memcpy(scSpace_Host(scInstance_Registers(caller)[R_DATA] + 4), record, sizeof record);
  // The machine wants the descriptor's dispatcher slot filled even for this call.
  const scDispatcher saved = scDispatchers[0];
  scDispatchers[0] = [](uint32_t*, uint32_t, uint8_t*, int32_t, uint32_t) {};
  scError_Clear();
  // The pushed 2 arrives as the parameter a, and answer adds 40 to it.
  EXPECT_EQ(scCall_Instance(caller, scGet_Symbol(caller, "f"), scArgBlock()), 42) << scError_Message;

  const uint32_t handle = target->handle;
  scFree_Instance(target);
  // Create listed the target first, so the first element is the instance just freed. Taking it out
  // keeps TearDown from freeing it twice.
  instances_.erase(instances_.begin());
  EXPECT_EQ(scResolve_Instance(handle), nullptr);
  scError_Clear();
  // The record still holds the old handle. The lookup has to fail, so that the caller gets an
  // error and no freed memory is entered.
  scCall_Instance(caller, scGet_Symbol(caller, "f"), scArgBlock());
  EXPECT_NE(std::string(scError_Message).find("Invalid instance!"), std::string::npos)
      << "a freed target is no instance: " << scError_Message;
  scDispatchers[0] = saved;
}

}  // namespace

namespace {

// Runs count(n) under a step budget; the result, or INT32_MIN when the run failed.
int32_t CountUnderBudget(HostTest& test, scInstance* instance, int32_t n, int64_t budget) {
  (void)test;
  // The budget is a global that each run reads, so it is set just before the call and put back to
  // 0 after it, whether or not the run was stopped.
  scVcpu_StepBudget = budget;
  scError_Clear();
  const int32_t result = scCall_Instance(instance, scGet_Symbol(instance, "count"), scArgBlock().Int(n));
  scVcpu_StepBudget = 0;
  // Failure is read from the error number, not from the returned value. INT32_MIN can stand for it
  // because no sum asked for here comes out as that number.
  return scError_Number == 0 ? result : INT32_MIN;
}

}  // namespace

TEST_F(HostTest, AStepBudgetStopsARunAtItsLimitAndNotBefore) {
  scInstance* instance = Create(Compile(
      "#title \"budget\"\nexport count;\n"
      "int count(int n) { int i; int sum = 0; for (i = 0; i < n; i++) sum += i; return sum; }\n"));
  ASSERT_NE(instance, nullptr);
  // The true sum of 0 to 99999 is 4999950000. The script's int keeps 32 bits, and 4999950000 -
  // 4294967296 = 704982704.
  EXPECT_EQ(CountUnderBudget(*this, instance, 100000, 0), 704982704) << "0: no bound";
  // The fewest steps that run count(10) to its end: found by raising the budget.
  int64_t needed = 1;
  while (needed < 10000 && CountUnderBudget(*this, instance, 10, needed) == INT32_MIN) ++needed;
  // Tells a budget that was found from a search that gave up at its bound. As the search rises by
  // one from 1, the value found is the smallest that works.
  ASSERT_LT(needed, 10000);
  EXPECT_EQ(CountUnderBudget(*this, instance, 10, needed), 45) << "at the limit the run ends";
  EXPECT_EQ(CountUnderBudget(*this, instance, 10, needed - 1), INT32_MIN) << "one step short: stopped";
  // Has to follow the run with needed - 1 directly, since CountUnderBudget clears the error state
  // when it starts.
  EXPECT_NE(std::string(scError_Message).find("ran past its budget of " + std::to_string(needed - 1) + " steps"),
            std::string::npos)
      << scError_Message;
  EXPECT_EQ(CountUnderBudget(*this, instance, 20, needed), INT32_MIN) << "more iterations need more steps";
  // A small count (0 + 1 + 2 = 3) fits easily into the same budget, so a failure here would mean
  // that the stopped run left something behind in the instance.
  EXPECT_EQ(CountUnderBudget(*this, instance, 3, needed), 3) << "the instance runs again after a stop";
}
