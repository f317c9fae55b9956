// The console's display: the 2D state, the drop-down console with its log rows and
// input line, the notify lines, and the two text drawers the rest of the engine uses:
// fixed-width text with "con_font" and proportional text with "microtech" and its
// width file. Everything is drawn in a 1024 x 768 space with y up, one quad a
// character, through the drawing interface (core/QuadDraw.h).
//
// Glyph cells: byte c sits in column c % 16 and row c / 16 of a 16 x 16 sheet whose row
// 0 is at the top of the image, so a cell runs from v = (16 - row) / 16 down by 1/16.
// Bytes are taken unsigned in both drawers: the generated fonts hold the Windows-1251
// letters in cells 128 .. 255, so Russian log lines read (a signed byte would pick a
// cell outside the sheet).
#include <cmath>
#include <cstdarg>
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>

#include "core/CLocale.h"
#include "core/Console.h"
#include "core/GlyphWidths.h"
#include "core/KeyBindings.h"
#include "platform/Clock.h"

namespace core {

namespace {

constexpr float kScreenWidth = 1024.0f;
constexpr float kScreenHeight = 768.0f;
constexpr float kCell = 1.0f / 16.0f;
// The row that says the view is scrolled back: 15 letters "v".
constexpr char kScrolledMark[] = "vvvvvvvvvvvvvvv";
constexpr size_t kScrolledMarkCount = sizeof kScrolledMark - 1;
constexpr unsigned char kCursorGlyph = 4;

struct CellCoords {
  float u0, u1, vTop, vBottom;
};

CellCoords CellOf(unsigned char c) {
  const float column = static_cast<float>(c % 16);
  const float row = static_cast<float>(c / 16);
  const float u0 = column / 16.0f;
  const float vTop = (16.0f - row) / 16.0f;
  return {u0, u0 + kCell, vTop, vTop - kCell};
}

// Corners top-left, bottom-left, bottom-right, top-right of the box from (left, bottom)
// to (right, top), with the cell's matching corners.
void PutQuad(TexVertex* quad, float left, float bottom, float right, float top, const CellCoords& cell) {
  quad[0] = {left, top, 0.0f, cell.u0, cell.vTop};
  quad[1] = {left, bottom, 0.0f, cell.u0, cell.vBottom};
  quad[2] = {right, bottom, 0.0f, cell.u1, cell.vBottom};
  quad[3] = {right, top, 0.0f, cell.u1, cell.vTop};
}

void SetKindColour(QuadDraw& draw, int kind) {
  switch (kind) {
    case 0:
    case 1:
      draw.SetColor(1.0f, 1.0f, 1.0f, 1.0f);
      break;
    case 2:
      draw.SetColor(1.0f, 0.0f, 0.0f, 1.0f);
      break;
    case 3:
      draw.SetColor(0.0f, 0.0f, 0.0f, 1.0f);
      break;
    default:
      break;  // the colour of the line before
  }
}

// The slide of one frame: direction * speed * elapsed, truncated; a speed that would
// jump past any screen (or NaN) is held, so the sum cannot overflow.
int SlideStep(int direction, float speed, uint32_t elapsedMs) {
  const double step = static_cast<double>(direction) * static_cast<double>(speed) * static_cast<double>(elapsedMs);
  if (!(step > -1.0e6)) return step != step ? 0 : -1000000;
  if (step > 1.0e6) return 1000000;
  return static_cast<int>(step);
}

}  // namespace

void Console::LoadDisplayResources(QuadDraw& draw) {
  hasDisplayResources = true;
  backTexture = draw.LoadTexture("con_back");
  fixedFont = draw.LoadTexture("con_font");
  propFont = draw.LoadTexture("microtech");
  (void)ReadGlyphWidths("microtech.dat", glyphWidths);
}

void Console::Begin2D(QuadDraw& draw) {
  draw.Begin2D();
  if (!hasDisplayResources) LoadDisplayResources(draw);
  draw.BindTexture(fixedFont);
}

// One fixed-width glyph of size s at cell (column, row): its top edge at row * s + 4.
void Console::DrawFixedGlyph(QuadDraw& draw, unsigned char c, float column, float row, float size, float offsetY) {
  const float s = size < 0.0f ? static_cast<float>(lineHeight) : size;
  const float x = column * s / 2.0f + 4.0f;
  const float y = row * s + 4.0f + offsetY;
  TexVertex quad[4];
  PutQuad(quad, x, y - s, x + s / 2.0f, y, CellOf(c));
  draw.DrawQuads(quad, 4);
}

void Console::DrawString(QuadDraw& draw, float column, float row, float size, const char* text) {
  if (!text) return;
  const float s = size < 0.0f ? static_cast<float>(lineHeight) : size;
  if (s == 0.0f) return;
  draw.BindTexture(fixedFont);
  const float n = static_cast<float>(std::strlen(text));
  const float firstColumn = 16.0f * column / s - n * (s - 16.0f) / s;
  const float cellRow = 16.0f * row / s;
  for (size_t i = 0; text[i]; ++i) {
    DrawFixedGlyph(draw, static_cast<unsigned char>(text[i]), static_cast<float>(i) + firstColumn, cellRow, s, 0.0f);
  }
}

int Console::DrawText(QuadDraw& draw, float x, float y, float size, const char* text, int align, float wrap,
                      int maxLines) {
  draw.SetTexturing(true);
  draw.SetBlending(true);
  draw.BindTexture(propFont);
  if (!text) return 1;
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  const int length = static_cast<int>(std::strlen(text));
  // In half-width units: m * size / 16 is the width in units.
  const auto half = [&](int i) { return static_cast<float>(glyphWidths[bytes[i]]) / 2.0f; };
  const float blankHalf = static_cast<float>(glyphWidths[static_cast<unsigned char>(' ')]) / 2.0f;
  const bool isWrapping = wrap > 0.0f;
  int lines = 1;
  float pen = x;
  int lineEnd = -1;  // the index that ends the current centred line; -1 none

  if (align != 0) {
    float m = 0.0f;
    int blankIndex = -1;
    float blankM = 0.0f;
    for (int i = 0; i <= length; ++i) {
      if (isWrapping && size * m / 16.0f > wrap) {
        lineEnd = blankIndex >= 0 ? blankIndex : i;
        if (blankIndex >= 0) m = blankM;
        if (bytes[lineEnd] != 0) m -= blankHalf;
        break;
      }
      if (bytes[i] == ' ' || bytes[i] == 0) {
        blankIndex = i;
        blankM = m;
      }
      m += half(i);
    }
    pen = x - (align == 1 ? 1.0f : 0.5f) * m * size / 16.0f;
  }
  const bool isCentredWrap = align == 2 && isWrapping;
  const bool isLeftWrap = align == 0 && isWrapping;
  const auto isLineLimit = [&] { return maxLines > 0 && lines >= maxLines; };

  for (int i = 0; i < length; ++i) {
    if (isCentredWrap && i == lineEnd) {
      if (isLineLimit()) break;
      // The next line starts behind the blank that ended this one (a word cut without a
      // blank goes on with its character).
      const int start = bytes[i] == ' ' ? i + 1 : i;
      float m = 0.0f;
      int remembered = -1;
      float rememberedM = 0.0f;
      lineEnd = -1;
      bool isOverflow = false;
      for (int j = start; j <= length; ++j) {
        if (bytes[j] == ' ' || bytes[j] == 0) {
          if (size * m / 16.0f > wrap) {
            lineEnd = remembered >= 0 ? remembered : j;
            if (remembered >= 0) m = rememberedM;
            m -= 4.0f;
            isOverflow = true;
            break;
          }
          remembered = j;
          rememberedM = m;
        }
        m += half(j);
      }
      if (!isOverflow) m -= 16.0f;
      pen = x - m * size / 32.0f;
      y -= size;
      ++lines;
      if (start > i) continue;  // the blank itself is not drawn
    }
    TexVertex quad[4];
    PutQuad(quad, pen, y, pen + size, y + size, CellOf(bytes[i]));
    draw.DrawQuads(quad, 4);
    pen += static_cast<float>(glyphWidths[bytes[i]]) * size / 32.0f;
    if (isLeftWrap && bytes[i] == ' ') {
      float wordWidth = 0.0f;
      for (int j = i + 1; j < length && bytes[j] != ' '; ++j) {
        wordWidth += static_cast<float>(glyphWidths[bytes[j]]) * size / 32.0f;
      }
      if (pen + wordWidth > x + wrap) {
        if (isLineLimit()) break;
        pen = x;
        y -= size;
        ++lines;
      }
    }
  }
  return lines;
}

void Console::Notify(int kind, const char* format, ...) {
  char buffer[kConsolePrintfSize];
  va_list args;
  va_start(args, format);
  VFormatC(buffer, sizeof buffer, format ? format : "", args);
  va_end(args);
  notifyLines.push_back(NotifyLine{buffer, platform::Milliseconds(), kind});
}

void Console::DrawNotifyLines(QuadDraw& draw, uint32_t nowMs) {
  int k = 1;
  for (auto it = notifyLines.begin(); it != notifyLines.end() && k <= kNotifyShownCount; ++k) {
    SetKindColour(draw, it->kind);
    (void)DrawText(draw, 4.0f, kScreenHeight - 20.0f * static_cast<float>(k), 20.0f, it->text.c_str(), 0, -1.0f, -1);
    if (nowMs - it->createdMs > kNotifyLifeMs) {
      it = notifyLines.erase(it);
    } else {
      ++it;
    }
  }
}

// Rows 0 .. L from the top, L = 388 / h; row r at cell row L + 1 - r. The line at the
// view position sits in row L - 1 (L - 2 when the view is scrolled back, row L - 1 then
// saying so), earlier lines above it; row L is the input line.
void Console::DrawRows(QuadDraw& draw, float offsetY) {
  const int h = lineHeight > 0 ? lineHeight : 16;
  const int rowCount = kConsoleHeight / h;
  const float size = static_cast<float>(h);
  const auto drawRow = [&](std::string_view text, int row) {
    const float cellRow = static_cast<float>(rowCount + 1 - row);
    for (size_t i = 0; i < text.size(); ++i) {
      DrawFixedGlyph(draw, static_cast<unsigned char>(text[i]), static_cast<float>(i), cellRow, size, offsetY);
    }
  };
  int row = rowCount - 1;
  if (viewPosition < LineCount()) {
    draw.SetColor(0.0f, 0.0f, 1.0f, 1.0f);
    drawRow(std::string_view(kScrolledMark, kScrolledMarkCount), row);
    draw.SetColor(1.0f, 1.0f, 1.0f, 1.0f);
    --row;
  }
  if (viewPosition >= 1 && viewPosition <= LineCount()) {
    auto it = lines.begin();
    std::advance(it, viewPosition - 1);
    for (;; --it, --row) {
      if (row < 0) break;
      drawRow(it->text, row);
      if (it == lines.begin()) break;
    }
  }
  drawRow(inputLine, rowCount);
  // The cursor follows the input line, in its row L (cell row 1).
  if (isCursorOn) DrawFixedGlyph(draw, kCursorGlyph, static_cast<float>(inputLine.size()), 1.0f, size, offsetY);
}

void Console::Draw(QuadDraw& draw, uint32_t nowMs, uint32_t frameMs, bool isPlayerView) {
  if (KeyPressed(Action::Screenshot)) {
    if (!isScreenshotLatched) isScreenshotRequested = true;
    isScreenshotLatched = !isScreenshotLatched;
  }
  if (isPlayerView) DrawNotifyLines(draw, nowMs);
  draw.SetColor(1.0f, 1.0f, 1.0f, 1.0f);
  if (nowMs - blinkChangedMs > kCursorBlinkMs) {
    isCursorOn = !isCursorOn;
    blinkChangedMs = nowMs;
  }
  const float speed = cvar::con_speed ? cvar::con_speed->Float() : 1.0f;
  const int step = SlideStep(slideDirection, speed, frameMs == 0 ? 1 : frameMs);
  slidePosition = step > 0 && slidePosition > kConsoleHeight - step ? kConsoleHeight + 1
                                                                     : slidePosition + step;
  if (slidePosition < 1) {
    slidePosition = 0;
    slideDirection = 0;
    isOpen = false;
    return;
  }
  if (slidePosition > kConsoleHeight) {
    slidePosition = kConsoleHeight;
    slideDirection = 0;
  }
  isOpen = true;
  const float offsetY = kScreenHeight - static_cast<float>(slidePosition);
  draw.SetBlending(false);
  draw.BindTexture(backTexture);
  const TexVertex background[4] = {{0.0f, offsetY + kConsoleHeight, 0.0f, 0.0f, 1.0f},
                                   {0.0f, offsetY, 0.0f, 0.0f, 0.0f},
                                   {kScreenWidth, offsetY, 0.0f, 1.0f, 0.0f},
                                   {kScreenWidth, offsetY + kConsoleHeight, 0.0f, 1.0f, 1.0f}};
  draw.DrawQuads(background, 4);
  draw.SetBlending(true);
  draw.BindTexture(fixedFont);
  DrawRows(draw, offsetY);
  draw.ResetModelView();
}

}  // namespace core
