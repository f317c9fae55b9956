// The scanner of the fragment-stage text languages ("!!ATIfs1.0" here, "!!NVts1.0" with
// another keyword table). Its rules are the files' own and some are odd; stored shader
// files rely on every one of them:
// - a line ends only at a line feed right after a carriage return: only then does the
//   line count grow, the column go back to 1 and a comment end; a lone line feed is a
//   blank;
// - "#" starts a comment wherever it is read, also right after a word;
// - the column grows by one for every character read, so the first character of a line
//   is read at column 2;
// - a word is a run of letters, digits and "_" (before the header also "!" and "."),
//   started by any character that is no blank and no punctuation ("-1" is one word);
//   it stops after 32 characters without moving past the 32nd, which then also starts
//   the next token;
// - in number mode a token runs over digits and "." and ends at anything that is no
//   letter or "_"; a letter, "_" or a second "." in it make it malformed.
// The parsers consume one character unread after every ";" and after a texture
// statement's comma (SkipCharacter). The scanner never moves past the terminating zero.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace render {

enum class ShaderTokenKind : int32_t { End, Punctuation, Keyword, Word };

// One row of a language's keyword table.
struct ShaderKeyword {
  const char* text;
  int id;
};

class ShaderScanner {
 public:
  static constexpr int kMaxTokenLength = 32;

  // Starts over on text (zero-terminated); line 1, column 1, block state 0. Nothing is
  // read yet: the first SkipCharacter loads the first character.
  void Reset(const char* text, std::span<const ShaderKeyword> keywords);

  // Reads one character and drops it.
  void SkipCharacter() { ReadCharacter(); }

  // Skips blanks and comments and reads the next token; in number mode (one token) as a
  // number. An empty token at the end of the text.
  void ReadToken(bool isNumber = false);

  // Skips blanks and comments and gives the look-ahead character, reading no token.
  char PeekAfterBlanks() {
    SkipBlanksAndComments();
    return current;
  }

  std::string_view Token() const { return std::string_view(token, tokenLength); }
  bool TokenIs(std::string_view text) const { return Token() == text; }
  ShaderTokenKind Kind() const { return kind; }
  int KeywordId() const { return keywordId; }  // -1 unless Kind() is Keyword
  bool IsNumberMalformed() const { return isNumberMalformed; }
  float NumberValue() const;  // the decimal value of the token; 0 when it begins no number

  // True once the look-ahead is the terminating zero.
  bool IsAtEnd() const { return current == '\0'; }

  int Line() const { return line; }
  int Column() const { return column; }

  int blockState = 0;  // 0 before the header ... 7 after the output pass

 private:
  void ReadCharacter();
  void SkipBlanksAndComments();
  bool IsWordCharacter(char c) const;

  const char* text = "";
  std::span<const ShaderKeyword> keywords;
  char current = '\0';   // the look-ahead
  char previous = '\0';
  bool isInComment = false;
  bool hasReadEnd = false;  // the terminating zero was read once; nothing moves after it
  int line = 1;
  int column = 1;
  char token[kMaxTokenLength + 1] = {};
  int tokenLength = 0;
  ShaderTokenKind kind = ShaderTokenKind::End;
  int keywordId = -1;
  bool isNumberMalformed = false;
};

// The number n of a name written prefix followed by one or two decimal digits ("r0",
// "c12"), or -1.
int RegisterNumber(std::string_view token, char prefix);

}  // namespace render
