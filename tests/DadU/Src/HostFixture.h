// Fixture of the tests that compile whole texts through the host entry: images and
// instances made by a test are freed after it, registrations forgotten.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "DadU/Src/Compiler.h"
#include "DadU/Src/Error.h"
#include "DadU/Src/Host.h"
#include "DadU/Src/ScriptSpace.h"
#include "DadU/Src/Vcpu.h"

class HostTest : public ::testing::Test {
 public:
  void SetUp() override {
    scInit();
    scError_Clear();
  }
  void TearDown() override {
    for (scInstance* instance : instances_) scFree_Instance(instance);
    for (scScript* image : images_) scFree_Script(image);
    for (uint32_t block : blocks_) scSpace_Free(block);
    scUnregisterAll();
    scStatementMarkerOption = 0;
  }

  // The image of the text; fails the test with the compile error when there is none.
  scScript* Compile(const std::string& text) {
    scScript* image = scCompile_Text(text.c_str());
    EXPECT_NE(image, nullptr) << scError_Message << "\n> " << scError_Line;
    if (image) images_.push_back(image);
    return image;
  }

  scInstance* Create(scScript* image) {
    scInstance* instance = image ? scCreate_Instance(image, "") : nullptr;
    EXPECT_NE(instance, nullptr) << scError_Message;
    if (instance) instances_.push_back(instance);
    return instance;
  }

  // Compiles, instantiates and calls the exported function with the arguments.
  int32_t Call(const std::string& text, const char* function, const scArgBlock& arguments = scArgBlock()) {
    scInstance* instance = Create(Compile(text));
    if (!instance) return INT32_MIN;
    scError_Clear();
    const int32_t result = scCall_Instance(instance, scGet_Symbol(instance, function), arguments);
    EXPECT_EQ(scError_Number, 0) << scError_Message;
    return result;
  }

  template <typename T>
  uint32_t HostVariable(const T& value) {
    const uint32_t block = scSpace_Alloc(sizeof(T));
    std::memcpy(scSpace_Host(block), &value, sizeof(T));
    blocks_.push_back(block);
    return block;
  }

  static std::vector<uint8_t> Bytes(const scScript* image, uint32_t offset, uint32_t size) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(image);
    return std::vector<uint8_t>(bytes + offset, bytes + offset + size);
  }

  std::vector<scScript*> images_;  // freed after the test
  std::vector<scInstance*> instances_;
  std::vector<uint32_t> blocks_;
};
