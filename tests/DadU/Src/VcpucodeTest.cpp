#include "DadU/Src/Vcpucode.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "DadU/Src/Error.h"

namespace {

class VcpucodeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    scMem_Forget();
    scError_Clear();
    scvcpuBegin();
  }
  void TearDown() override { scMem_FreeAll(); }

  std::vector<uint32_t> Words() const {
    std::vector<uint32_t> words(static_cast<size_t>(scCode.length + 3) / 4);
    std::memcpy(words.data(), scCode.data, static_cast<size_t>(scCode.length));
    return words;
  }
};

TEST_F(VcpucodeTest, OperandlessOpcodesShareAWordPaddedWithNop) {
  scvcpuEncode(scOp::ENTER, nullptr, nullptr);
  scvcpuEncode(scOp::RET, nullptr, nullptr);
  const scvcpuOperand r0 = scvcpuRegister(0), one = scvcpuImmediate(1);
  scvcpuEncode(scOp::MOV, &r0, &one);
  const std::vector<uint32_t> expected = {0x3D3D373Bu, 0x0000010Bu, 1u};
  EXPECT_EQ(Words(), expected);
}

TEST_F(VcpucodeTest, ConstantJumpTargetsBecomeRelativeToTheInstructionEnd) {
  scvcpuEmitWord(0x3D3D3D3Du);
  const scvcpuOperand target = scvcpuImmediate(0);
  scvcpuEncode(scOp::JMP, &target, nullptr);  // at 4: 0 - (4 + 8)
  const scvcpuOperand r3 = scvcpuRegister(3), target40 = scvcpuImmediate(40);
  scvcpuEncode(scOp::JTRUE, &r3, &target40);  // at 12: 40 - (12 + 8)
  const std::vector<uint32_t> words = Words();
  ASSERT_EQ(words.size(), 5u);
  EXPECT_EQ(static_cast<int32_t>(words[2]), -12);
  EXPECT_EQ(words[3], 0x00030120u);
  EXPECT_EQ(static_cast<int32_t>(words[4]), 20);
}
}  // namespace
