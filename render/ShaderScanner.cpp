/*
 * Cuts shader program text into tokens with one character of look-ahead, held in current. After
 * Reset the look-ahead is still zero, which ReadToken takes for the end of the text, so a
 * SkipCharacter has to come first. ReadToken drops blanks and comments, collects a number, a
 * punctuation mark or a word, and looks words up in the keyword table; its results stay in the
 * members until the next call. The caller sets blockState, which changes the characters a word may
 * hold.
 */
#include "render/ShaderScanner.h"

#include <cstdlib>
#include <string>

#include "core/CLocale.h"

namespace render {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool IsPunctuation(char c) {
  return c == ',' || c == ';' || c == '.' || c == '(' || c == ')' || c == '{' || c == '}' || c == '=';
}

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

void ShaderScanner::Reset(const char* newText, std::span<const ShaderKeyword> newKeywords) {
  *this = ShaderScanner();
  text = newText ? newText : "";
  keywords = newKeywords;
}

void ShaderScanner::ReadCharacter() {
  if (hasReadEnd) return;  // the zero was read: the text is over, the position stays
  previous = current;
  current = *text;
  if (current == '\0') {
    hasReadEnd = true;
  } else {
    ++text;
  }
  ++column;
  if (previous == '\r' && current == '\n') {
    ++line;
    column = 1;
    isInComment = false;
  }
}

void ShaderScanner::SkipBlanksAndComments() {
  while (current != '\0') {
    if (isInComment || IsBlank(current)) {
      ReadCharacter();
    } else if (current == '#') {
      isInComment = true;
      ReadCharacter();
    } else {
      break;
    }
  }
}

bool ShaderScanner::IsWordCharacter(char c) const {
  // At block state 0 the header "!!ATIfs1.0" comes out as one word; in a later state "r0.a" splits
  // into "r0", "." and "a".
  return IsLetter(c) || IsDigit(c) || c == '_' || (blockState == 0 && (c == '!' || c == '.'));
}

void ShaderScanner::ReadToken(bool isNumber) {
  SkipBlanksAndComments();
  tokenLength = 0;
  keywordId = -1;
  isNumberMalformed = false;
  kind = ShaderTokenKind::End;
  if (current == '\0') {
    token[0] = '\0';
    isNumberMalformed = isNumber;  // nothing there is no number
    return;
  }
  if (isNumber) {
    // The first character whatever it is, then digits, points, letters and "_".
    bool hasPoint = false;
    // A sign gets in as the first character: "-1.5" is one good number, while "1.5.2" and "2x" are
    // kept whole and marked malformed.
    for (;;) {
      const char c = current;
      if (c == '.') {
        if (hasPoint) isNumberMalformed = true;
        hasPoint = true;
      } else if (IsLetter(c) || c == '_') {
        isNumberMalformed = true;
      } else if (tokenLength > 0 && !IsDigit(c)) {
        break;
      }
      token[tokenLength++] = c;
      if (tokenLength == kMaxTokenLength) break;
      ReadCharacter();
      if (current == '\0') break;
    }
    token[tokenLength] = '\0';
    kind = ShaderTokenKind::Word;
    return;
  }
  if (IsPunctuation(current)) {
    token[tokenLength++] = current;
    token[tokenLength] = '\0';
    kind = ShaderTokenKind::Punctuation;
    ReadCharacter();
    return;
  }
  for (;;) {
    token[tokenLength++] = current;
    if (tokenLength == kMaxTokenLength) break;  // the 32nd character stays the look-ahead
    ReadCharacter();
    if (!IsWordCharacter(current)) break;
  }
  token[tokenLength] = '\0';
  kind = ShaderTokenKind::Word;
  for (const ShaderKeyword& keyword : keywords) {
    if (Token() == keyword.text) {
      kind = ShaderTokenKind::Keyword;
      keywordId = keyword.id;
      break;
    }
  }
}

float ShaderScanner::NumberValue() const {
  return static_cast<float>(core::ParseDoubleC(token));
}

// "c12" with prefix 'c' gives 1, then 1 * 10 + 2 = 12. A leading zero passes ("r07" is 7) and
// results reach 99, so a language's own register limit is left to the caller.
int RegisterNumber(std::string_view token, char prefix) {
  if (token.size() < 2 || token.size() > 3 || token[0] != prefix) return -1;
  int number = 0;
  for (const char c : token.substr(1)) {
    if (!IsDigit(c)) return -1;
    number = number * 10 + (c - '0');
  }
  return number;
}

}  // namespace render
