// Test-only assembler and disassembler for virtual CPU code, written from the
// instruction encoding alone (it shares nothing with the encoder but the opcode list),
// so machine tests need no compiler and encoder tests can be checked against it.
//
// Syntax, one instruction per line or separated by ';':
//   label:                      defines a code offset
//   MOV r0, 5                   register rN, decimal or 0x immediates
//   DMOV r2, 1.5                double immediate (two words) where the opcode takes one
//   FDBL r2, 1.5f               float bits as one immediate word
//   ADD r0, [data+4]            memory: [abs+rN] (or [rN]), [const+X], [data+X], [frame+X]
//                               with X an immediate or a register, [import+N] an import slot
//   JMP done                    JMP / JTRUE / JFALSE labels become relative offsets,
//   CALL func                   CALL and FORK labels absolute offsets
//   .word 0x12345600            a raw aligned word
//   .bytes 55 61                raw bytes, packed like operand-less opcodes
//   RET                         operand-less opcodes are packed four to a word
// Anything wrong in the text throws std::invalid_argument (tests only).
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "DadU/Src/Opcodes.h"

namespace vcpuasm {

struct Operand {
  bool isRegister = false;
  bool isMemory = false;
  int base = 0;
  int reg = 0;
  bool isDouble = false;
  double doubleValue = 0;
  uint32_t value = 0;
  std::string label;  // resolved in the second pass
};

inline std::string Trim(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  const size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

inline int OpcodeOf(const std::string& mnemonic) {
  for (int op = 0; op < kOpcodeCount; ++op) {
    if (mnemonic == scOpTable[op].mnemonic) return op;
  }
  throw std::invalid_argument("unknown mnemonic " + mnemonic);
}

inline bool ParseInteger(const std::string& text, uint32_t* value) {
  if (text.empty()) return false;
  char* end = nullptr;
  const long long parsed = std::strtoll(text.c_str(), &end, 0);
  if (*end != '\0') return false;
  *value = static_cast<uint32_t>(parsed);
  return true;
}

inline void ParseValue(const std::string& text, Operand* operand) {
  if (text.size() > 1 && text[0] == 'r' && std::isdigit(static_cast<unsigned char>(text[1]))) {
    operand->isRegister = true;
    operand->reg = std::stoi(text.substr(1));
    if (operand->reg > 255) throw std::invalid_argument("register " + text);
    return;
  }
  if (ParseInteger(text, &operand->value)) return;
  const bool looksNumeric =
      !text.empty() && (std::isdigit(static_cast<unsigned char>(text[0])) || text[0] == '-');
  if (looksNumeric && text.back() == 'f') {
    const float single = std::stof(text.substr(0, text.size() - 1));
    std::memcpy(&operand->value, &single, 4);
    return;
  }
  if (looksNumeric && text.find_first_of(".e") != std::string::npos) {
    operand->isDouble = true;
    operand->doubleValue = std::stod(text);
    return;
  }
  operand->label = text;
}

inline Operand ParseOperand(const std::string& raw) {
  const std::string text = Trim(raw);
  Operand operand;
  if (text.empty() || text[0] != '[') {
    ParseValue(text, &operand);
    return operand;
  }
  if (text.back() != ']') throw std::invalid_argument("operand " + text);
  std::string inner = text.substr(1, text.size() - 2);
  operand.isMemory = true;
  const size_t split = inner.find_first_of("+-");
  std::string baseName = split == std::string::npos ? inner : inner.substr(0, split);
  std::string rest = split == std::string::npos ? "" : inner.substr(split);
  if (rest.size() > 0 && rest[0] == '+') rest = rest.substr(1);
  static const std::map<std::string, int> kBases = {
      {"abs", 0}, {"const", 1}, {"data", 2}, {"frame", 3}, {"import", 0}};
  const auto found = kBases.find(baseName);
  if (found == kBases.end()) {
    rest = inner;  // [rN] or [label]
  } else {
    operand.base = found->second;
  }
  ParseValue(rest.empty() ? "0" : rest, &operand);
  if (found != kBases.end() && baseName == "abs" && !operand.isRegister) {
    throw std::invalid_argument("an absolute address needs a register: " + text);
  }
  return operand;
}

struct Statement {
  int opcode = -1;          // -1: raw words or bytes
  std::vector<Operand> operands;
  std::vector<uint32_t> rawWords;
  std::vector<uint8_t> rawBytes;
  std::string label;        // a label definition
};

inline std::vector<std::string> SplitStatements(const std::string& source) {
  std::vector<std::string> parts;
  std::string current;
  for (char c : source) {
    if (c == '\n' || c == ';') {
      parts.push_back(current);
      current.clear();
    } else {
      current += c;
    }
  }
  parts.push_back(current);
  return parts;
}

inline std::vector<std::string> SplitOperands(const std::string& text) {
  std::vector<std::string> parts;
  std::string current;
  int depth = 0;
  for (char c : text) {
    if (c == '[') ++depth;
    if (c == ']') --depth;
    if (c == ',' && depth == 0) {
      parts.push_back(current);
      current.clear();
    } else {
      current += c;
    }
  }
  if (!Trim(current).empty()) parts.push_back(current);
  return parts;
}

class Assembler {
 public:
  // Assembles the text; labels maps every label to its code offset.
  std::vector<uint8_t> Assemble(const std::string& source) {
    std::vector<Statement> statements;
    for (const std::string& raw : SplitStatements(source)) {
      std::string text = Trim(raw);
      // "label: instruction" defines the label, then reads the instruction.
      const size_t colon = text.find(':');
      if (colon != std::string::npos && text.find_first_of(" \t[") > colon) {
        Statement label;
        label.label = text.substr(0, colon);
        statements.push_back(label);
        text = Trim(text.substr(colon + 1));
      }
      if (text.empty()) continue;
      Statement statement;
      {
        const size_t space = text.find_first_of(" \t");
        const std::string head = text.substr(0, space);
        const std::string tail = space == std::string::npos ? "" : text.substr(space + 1);
        if (head == ".word" || head == ".bytes") {
          std::istringstream values(tail);
          std::string item;
          while (values >> item) {
            uint32_t value;
            if (!ParseInteger(item, &value)) throw std::invalid_argument("raw value " + item);
            if (head == ".word") statement.rawWords.push_back(value);
            else statement.rawBytes.push_back(static_cast<uint8_t>(value));
          }
        } else {
          statement.opcode = OpcodeOf(head);
          for (const std::string& operand : SplitOperands(tail)) {
            statement.operands.push_back(ParseOperand(operand));
          }
          if (static_cast<int>(statement.operands.size()) != scOpTable[statement.opcode].operandCount) {
            throw std::invalid_argument("operand count of " + text);
          }
        }
      }
      statements.push_back(statement);
    }
    // Sizes do not depend on label values, so one pass places every label and a
    // second one emits.
    Emit(statements, false);
    return Emit(statements, true);
  }

  std::map<std::string, uint32_t> labels;

 private:
  uint32_t Resolve(const Operand& operand, bool isFinal) const {
    if (operand.label.empty()) return operand.value;
    const auto found = labels.find(operand.label);
    if (found == labels.end()) {
      if (isFinal) throw std::invalid_argument("unknown label " + operand.label);
      return 0;
    }
    return found->second;
  }

  static void Pad(std::vector<uint8_t>* code) {
    while (code->size() % 4 != 0) code->push_back(uint8_t(scOp::NOP));
  }
  static void Word(std::vector<uint8_t>* code, uint32_t word) {
    for (int i = 0; i < 4; ++i) code->push_back(static_cast<uint8_t>(word >> (8 * i)));
  }
  void Immediate(std::vector<uint8_t>* code, const Operand& operand, bool isWide, uint32_t value) {
    if (operand.isDouble) {
      if (!isWide) throw std::invalid_argument("double immediate where one word goes");
      uint32_t words[2];
      std::memcpy(words, &operand.doubleValue, 8);
      Word(code, words[0]);
      Word(code, words[1]);
      return;
    }
    Word(code, value);
    if (isWide) Word(code, 0);  // an integer where a double goes: its bits, high word 0
  }

  std::vector<uint8_t> Emit(const std::vector<Statement>& statements, bool isFinal) {
    std::vector<uint8_t> code;
    for (const Statement& statement : statements) {
      if (!statement.label.empty()) {
        Pad(&code);  // jump targets start a word
        labels[statement.label] = static_cast<uint32_t>(code.size());
        continue;
      }
      if (statement.opcode < 0) {
        if (!statement.rawWords.empty()) Pad(&code);
        for (uint32_t word : statement.rawWords) Word(&code, word);
        for (uint8_t byte : statement.rawBytes) code.push_back(byte);
        continue;
      }
      const scOpInfo& info = scOpTable[statement.opcode];
      const scOp op = static_cast<scOp>(statement.opcode);
      if (info.operandCount == 0) {
        code.push_back(static_cast<uint8_t>(statement.opcode));
        continue;
      }
      Pad(&code);
      const size_t start = code.size();
      if (info.operandCount == 1) {
        const Operand& a = statement.operands[0];
        uint32_t word = static_cast<uint32_t>(statement.opcode);
        if (a.isMemory) word |= (1u | uint32_t(a.base) << 2) << 8;
        if (a.isRegister) word |= 2u << 8 | uint32_t(a.reg) << 16;
        Word(&code, word);
        const bool isWide = info.immediateWords == 2 && !a.isMemory;
        uint32_t value = Resolve(a, isFinal);
        if (op == scOp::JMP && !a.label.empty()) value -= static_cast<uint32_t>(start + 8);
        if (!a.isRegister) Immediate(&code, a, isWide, value);
        continue;
      }
      const Operand& a = statement.operands[0];
      const Operand& b = statement.operands[1];
      uint32_t word = static_cast<uint32_t>(statement.opcode);
      if (a.isMemory) word |= 0x40u | uint32_t(a.base) << 9;
      if (b.isMemory) word |= 0x80u | uint32_t(b.base) << 13;
      if (a.isRegister) word |= 0x100u | uint32_t(a.reg) << 16;
      if (b.isRegister) word |= 0x1000u | uint32_t(b.reg) << 24;
      Word(&code, word);
      if (!a.isRegister) Immediate(&code, a, false, Resolve(a, isFinal));
      uint32_t value = Resolve(b, isFinal);
      const bool isRelative = (op == scOp::JTRUE || op == scOp::JFALSE) && !b.label.empty();
      if (isRelative) value -= static_cast<uint32_t>(code.size() + 4);
      if (!b.isRegister) Immediate(&code, b, info.immediateWords == 2 && !b.isMemory, value);
    }
    Pad(&code);
    return code;
  }
};

inline std::vector<uint8_t> Assemble(const std::string& source) { return Assembler().Assemble(source); }

// One instruction per line: the mnemonic and operands in the assembler's syntax, with
// immediates as the stored numbers (jump offsets stay relative). Packed words give one
// line per byte, unknown bytes as ".bytes N". Stops at the end or at a truncated
// instruction (".truncated").
inline std::string Disassemble(const std::vector<uint8_t>& code) {
  static const char* const kBaseNames[4] = {"abs", "const", "data", "frame"};
  std::ostringstream out;
  size_t at = 0;
  auto readWord = [&](uint32_t* word) {
    if (at + 4 > code.size()) return false;
    std::memcpy(word, code.data() + at, 4);
    at += 4;
    return true;
  };
  auto immediate = [&](bool isWide, std::string* text) {
    uint32_t words[2] = {0, 0};
    if (!readWord(&words[0])) return false;
    if (isWide) {
      if (!readWord(&words[1])) return false;
      double value;
      std::memcpy(&value, words, 8);
      char buffer[64];
      std::snprintf(buffer, sizeof(buffer), "%.17g", value);
      *text = buffer;
      if (text->find_first_of(".en") == std::string::npos) *text += ".0";
      return true;
    }
    *text = std::to_string(static_cast<int32_t>(words[0]));
    return true;
  };
  auto operand = [&](bool isMemory, bool isRegister, int base, int reg, bool isWide, std::string* text) {
    std::string value;
    if (isRegister) {
      value = "r" + std::to_string(reg);
    } else if (!immediate(isWide && !isMemory, &value)) {
      return false;
    }
    if (!isMemory) {
      *text = value;
    } else if (base == 0 && !isRegister) {
      *text = "[import+" + value + "]";
    } else {
      *text = "[" + std::string(kBaseNames[base]) + "+" + value + "]";
    }
    return true;
  };
  uint32_t word;
  while (readWord(&word)) {
    const int opcode = static_cast<int>(word & 63);
    if (opcode >= kFirstPackedOpcode) {
      for (int shift = 0; shift < 32; shift += 8) {
        const int byte = static_cast<int>((word >> shift) & 0xFF);
        if (byte >= kFirstPackedOpcode && byte < kOpcodeCount) out << scOpTable[byte].mnemonic << "\n";
        else out << ".bytes " << byte << "\n";
      }
      continue;
    }
    const scOpInfo& info = scOpTable[opcode];
    std::string a, b;
    bool isComplete = true;
    if (opcode == 0) {
      out << ".word " << word << "\n";
      continue;
    }
    if (info.operandCount == 1) {
      isComplete = operand(word & 0x100u, word & 0x200u, (word >> 10) & 3, (word >> 16) & 0xFF,
                           info.immediateWords == 2, &a);
      if (isComplete) out << info.mnemonic << " " << a << "\n";
    } else {
      isComplete = operand(word & 0x40u, word & 0x100u, (word >> 9) & 3, (word >> 16) & 0xFF, false, &a) &&
                   operand(word & 0x80u, word & 0x1000u, (word >> 13) & 3, word >> 24,
                           info.immediateWords == 2, &b);
      if (isComplete) out << info.mnemonic << " " << a << ", " << b << "\n";
    }
    if (!isComplete) {
      out << ".truncated\n";
      break;
    }
  }
  return out.str();
}

}  // namespace vcpuasm
