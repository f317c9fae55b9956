// One conversion at a time: its flags, width and precision are copied into a small
// format of its own and handed to snprintf with a value of exactly the C type the
// conversion wants, so no argument is ever read with another type.
#include "DadU/Src/Format.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "DadU/Src/Error.h"
#include "DadU/Src/ScriptSpace.h"
#include "core/Log.h"

namespace {

// Walks the packed argument bytes in order with nothing skipped between values: `%d %f` reads 4
// bytes at offset 0, then 8 at offset 4, and needs a size of at least 12.
class ArgumentReader {
 public:
  explicit ArgumentReader(scRest rest) : rest(rest) {}
  // A failed take leaves both the value and the position untouched. The copy goes through memcpy
  // because a double may start at an offset that is not a multiple of 8.
  bool Take(void* value, int32_t size) {
    if (rest.size - at < size) return false;
    std::memcpy(value, rest.bytes + at, static_cast<size_t>(size));
    at += size;
    return true;
  }

 private:
  scRest rest;
  int32_t at = 0;
};

template <typename T>
void Append(std::string* out, const std::string& pattern, T value) {
  char piece[kMaxFormattedLength + 1];
  // snprintf returns the length the whole text would have had, so it is capped to what the piece
  // holds; a negative result adds nothing.
  const int length = std::snprintf(piece, sizeof piece, pattern.c_str(), value);
  if (length > 0) out->append(piece, std::min<size_t>(static_cast<size_t>(length), sizeof piece - 1));
}

// Returns false so that callers can report and leave in one statement. The format is quoted as an
// argument, so its own percent signs stay inert.
bool Refuse(const char* format, const char* why) {
  scRuntimeError("Format `%.64s' %s", format, why);
  return false;
}

// Width and precision of a conversion: digits, or `*` taken from the arguments (an
// int). Both are bounded, so one conversion stays inside its piece.
bool ReadNumber(const char** at, ArgumentReader* arguments, std::string* pattern, bool* isTooMany) {
  if (**at == '*') {
    int32_t value;
    if (!arguments->Take(&value, 4)) {
      *isTooMany = true;
      return false;
    }
    // A negative width lands in the pattern as a minus flag: `%*d` with -5 becomes `%-5d`, aligned
    // left.
    if (value < -400 || value > 400) return false;
    *pattern += std::to_string(value);
    ++*at;
    return true;
  }
  // No digits at all is valid and leaves the pattern as it was.
  int digits = 0;
  while (**at >= '0' && **at <= '9') {
    if (++digits > 3) return false;
    *pattern += *(*at)++;
  }
  return true;
}

}  // namespace

bool scFormat(const char* format, scRest rest, size_t maxLength, std::string* out) {
  ArgumentReader arguments(rest);
  out->clear();
  const char* at = format;
  // Stops once the limit is reached, so conversions after that point are neither checked nor
  // refused.
  while (*at && out->size() < maxLength) {
    if (*at != '%') {
      out->push_back(*at++);
      continue;
    }
    const char* const start = at++;
    if (*at == '%') {
      out->push_back(*at++);
      continue;
    }
    // The test for the end of the format must come before strchr, which also finds the terminating
    // zero and would let the scan run past the end.
    std::string pattern = "%";
    while (*at && std::strchr("-+ #0", *at)) pattern += *at++;
    bool isTooMany = false;
    if (!ReadNumber(&at, &arguments, &pattern, &isTooMany))
      return Refuse(format, isTooMany ? "takes more arguments than given" : "has a width past 400");
    if (*at == '.') {
      pattern += *at++;
      if (!ReadNumber(&at, &arguments, &pattern, &isTooMany))
        return Refuse(format, isTooMany ? "takes more arguments than given" : "has a precision past 400");
    }
    // Length modifiers: a long is 32 bits in scripts, a long long 64.
    bool isWide = false;
    // Modifiers are left out of the pattern; only `ll` is put back, when the value is appended.
    // `h` and `l` still take 4 bytes.
    if (at[0] == 'l' && at[1] == 'l') {
      isWide = true;
      at += 2;
    } else if (*at == 'h' || *at == 'l') {
      at += at[0] == 'h' && at[1] == 'h' ? 2 : 1;
    }
    // A format that ends inside a conversion yields zero here without moving past the terminator,
    // and falls to the default case.
    const char conversion = *at ? *at++ : '\0';
    bool isTaken = true;
    switch (conversion) {
      case 'd': case 'i': case 'u': case 'o': case 'x': case 'X': case 'c':
        if (isWide) {
          int64_t value;
          isTaken = arguments.Take(&value, 8);
          const bool isSigned = conversion == 'd' || conversion == 'i';
          if (isTaken && isSigned) Append(out, pattern + "ll" + conversion, static_cast<long long>(value));
          else if (isTaken) Append(out, pattern + "ll" + conversion, static_cast<unsigned long long>(value));
        } else {
          int32_t value;
          isTaken = arguments.Take(&value, 4);
          // Only the low byte counts: 0x141 prints as `A` (0x41).
          if (isTaken && conversion == 'c') Append(out, pattern + conversion, static_cast<int>(value & 0xFF));
          else if (isTaken) Append(out, pattern + conversion, static_cast<int>(value));
        }
        break;
      case 'e': case 'E': case 'f': case 'F': case 'g': case 'G': case 'a': case 'A': {
        double value;
        isTaken = arguments.Take(&value, 8);
        if (isTaken) Append(out, pattern + conversion, value);
        break;
      }
      case 's': {
        uint32_t address;
        isTaken = arguments.Take(&address, 4);
        const char* text = nullptr;
        // Text that can't be read ends the call, while a null text that was read successfully
        // prints as `(null)`.
        if (isTaken && !scnative::ReadText(address, &text)) return false;
        if (isTaken) Append(out, pattern + 's', text ? text : "(null)");
        break;
      }
      case 'p': {
        uint32_t address;
        isTaken = arguments.Take(&address, 4);
        // Flags, width and precision are ignored: 4096 always prints as 00001000.
        if (isTaken) Append(out, std::string("%08X"), address);
        break;
      }
      case 'n':
        return Refuse(format, "writes through %n");
      default:
        scRuntimeError("Format `%.64s' has an unknown conversion at %d", format, static_cast<int>(start - format));
        return false;
    }
    // On failure the output may hold the part formatted so far; both callers below drop it.
    if (!isTaken) return Refuse(format, "takes more arguments than given");
  }
  // The last piece may overshoot the limit, so the excess is cut here.
  if (out->size() > maxLength) out->resize(maxLength);
  return true;
}

// Formats into a host string first, so a failure leaves the script's buffer unchanged and an
// argument may overlap that buffer. An empty result also returns 0, the same as a failure.
int32_t scScript_Sprintf(uint32_t buffer, scText format, scRest arguments) {
  std::string text;
  if (!format.text) {
    scRefuse_Call("sprintf without a format");
    return 0;
  }
  if (!scFormat(format.text, arguments, kMaxFormattedLength, &text)) {
    scError_Number = kErrorHostRefused;
    return 0;
  }
  // The range includes the terminating zero, so even an empty text needs one valid byte.
  if (!scSpace_IsValid(buffer, text.size() + 1)) {
    scRefuse_Call("sprintf of %u bytes at %u outside the script space", static_cast<unsigned>(text.size() + 1),
                  buffer);
    return 0;
  }
  std::memcpy(scSpace_Host(buffer), text.c_str(), text.size() + 1);
  return static_cast<int32_t>(text.size());
}

// Unlike sprintf, a null format is accepted and logs an empty text.
void scScript_WriteLogParams(scText format, scRest arguments) {
  std::string text;
  if (!format.text) {
    WriteLog("");
    return;
  }
  if (!scFormat(format.text, arguments, kMaxFormattedLength, &text)) {
    scError_Number = kErrorHostRefused;
    return;
  }
  WriteLog(text.c_str());
}
