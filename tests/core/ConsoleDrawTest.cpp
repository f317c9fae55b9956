// The console's display, recorded instead of drawn: the slide on a stepped clock, the
// background, log rows and input line, the notify lines with their colours, lifetime
// and 48-line window, and the two text drawers against hand-computed quads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RecordingDraw.h"
#include "SdlInputEvents.h"
#include "TestFolder.h"
#include "core/Console.h"
#include "core/Input.h"
#include "core/KeyBindings.h"
#include "core/Log.h"
#include "platform/Clock.h"

namespace {

using core::TexVertex;

// The console is tested through the quads it hands to draw, with y growing upwards on a screen of
// 1024 x 768 units. The constructor already calls Begin2D once, so textures are loaded before a
// test starts. The clock is shared by the process; the destructor sets it back, which also happens
// when an ASSERT ends a test early.
class ConsoleDrawTest : public ::testing::Test {
 protected:
  ConsoleDrawTest() : console("/korvel/game") {
    core::OpenLog(folder.path.c_str());
    core::ClearKeyBindings();
    console.Begin2D(draw);
  }
  ~ConsoleDrawTest() override { platform::SetFixedStep(0); }

  // One frame on the stepped clock: its reading and the time since the last one.
  void Frame(bool isPlayerView = true) {
    // On a stepped clock the reading itself advances the time: after StartSteppedClock(16, 1000)
    // the first Frame sees 1016. lastMs must hold the start value by then, or the first frame
    // would span all the time since 0 and slide the console too far.
    const uint32_t now = platform::Milliseconds();
    console.Draw(draw, now, now - lastMs, isPlayerView);
    lastMs = now;
  }

  // Every glyph quad's top-left corner and its texture cell, of one texture.
  struct Glyph {
    float left, top, right, bottom, u0, vTop;
  };
  // Four vertices make a quad: top left, bottom left, bottom right, top right. Vertices i and i +
  // 2 therefore give both corners of the glyph. Testing i + 3 < size() keeps out an incomplete
  // quad and, unlike size() - 3, cannot wrap when nothing was recorded.
  std::vector<Glyph> Glyphs(const char* textureName) const {
    std::vector<Glyph> glyphs;
    const std::vector<TexVertex> vertices = draw.VerticesOf(draw.IdOf(textureName));
    for (size_t i = 0; i + 3 < vertices.size(); i += 4) {
      glyphs.push_back({vertices[i].x, vertices[i].y, vertices[i + 2].x, vertices[i + 2].y, vertices[i].u,
                        vertices[i].v});
    }
    return glyphs;
  }

  TestFolder folder{"korvel-console-draw"};
  core::Console console;
  test::RecordingDraw draw;
  uint32_t lastMs = 0;
};

TEST_F(ConsoleDrawTest, Begin2DLoadsTheThreeTexturesOnceAndBindsTheFixedFont) {
  console.Begin2D(draw);
  EXPECT_EQ(draw.begin2DCount, 2);
  for (const char* name : {"con_back", "con_font", "microtech"}) EXPECT_EQ(draw.loadCount[name], 1) << name;
  EXPECT_EQ(draw.bound, draw.IdOf("con_font"));
  for (int c = 0; c < 256; ++c) ASSERT_EQ(console.glyphWidths[c], 0) << "no microtech.dat: widths stay 0";
}

// A frame moves the slide by con_speed times its milliseconds and stops at 388. At speed 1 that is
// 16 units: 24 frames reach 384 and the 25th is cut from 400 to 388. The three rows all stand at
// 384 one frame before the end, so a frame too many or too few is noticed.
TEST_F(ConsoleDrawTest, TheConsoleSlidesOpenAndClosedBySpeedAndFrameTime) {
  const struct {
    float speed;
    int frames;  // 16 ms frames to open fully (388 units)
    const char* reason;
  } cases[] = {
      {1.0f, 25, "16 units a frame: 24 frames leave 384"},
      {2.0f, 13, "32 a frame"},
      {0.25f, 97, "4 a frame: 96 frames leave 384"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.reason);
    console.FindEntry("con_speed")->floatValue = row.speed;
    platform::StartSteppedClock(16, 1000);
    lastMs = 1000;
    console.Toggle();
    for (int frame = 1; frame < row.frames; ++frame) {
      Frame();
      ASSERT_LT(console.SlidePosition(), core::kConsoleHeight) << "frame " << frame;
      ASSERT_TRUE(console.IsOpen());
    }
    Frame();
    EXPECT_EQ(console.SlidePosition(), core::kConsoleHeight);
    // Closing takes as long; below 1 it is closed and nothing of it is drawn.
    console.Toggle();
    // The same number of frames less one leaves 388 - 384 = 4 units, which still counts as open.
    // The next frame would go to 0 or below and ends at 0.
    for (int frame = 1; frame < row.frames; ++frame) Frame();
    EXPECT_TRUE(console.IsOpen());
    Frame();
    EXPECT_FALSE(console.IsOpen());
    EXPECT_EQ(console.SlidePosition(), 0);
    draw.Clear();
    Frame();
    EXPECT_TRUE(draw.batches.empty());
  }
}

TEST_F(ConsoleDrawTest, AFrameOfZeroMillisecondsCountsOne) {
  console.FindEntry("con_speed")->floatValue = 5.0f;
  console.Toggle();
  console.Draw(draw, 100, 0, true);
  EXPECT_EQ(console.SlidePosition(), 5);
  console.FindEntry("con_speed")->floatValue = 1.0e30f;  // a config's nonsense jumps, never overflows
  console.Draw(draw, 116, 16, true);
  EXPECT_EQ(console.SlidePosition(), core::kConsoleHeight);
}

TEST_F(ConsoleDrawTest, TheOpenConsoleDrawsItsBackgroundLogRowsAndInputLine) {
  console.Printf("AB");
  console.Toggle();
  for (char c : std::string("xy")) console.OnKey(c, false);
  console.Draw(draw, 1000, 1000, true);  // fully open at once; the cursor blinks on
  ASSERT_EQ(console.SlidePosition(), 388);

  const std::vector<TexVertex> back = draw.VerticesOf(draw.IdOf("con_back"));
  ASSERT_EQ(back.size(), 4u);
  EXPECT_EQ(back[1].x, 0.0f);
  EXPECT_EQ(back[1].y, 380.0f) << "768 - 388";
  EXPECT_EQ(back[3].x, 1024.0f);
  EXPECT_EQ(back[3].y, 768.0f);
  EXPECT_FALSE(draw.batches.front().isBlending) << "the background is drawn without blending";

  // h = 16, L = 24: the log's last line in row 23 (top 2 * 16 + 4 above the bottom),
  // the input line in row 24 (top 16 + 4), glyphs 8 wide from x = 4.
  const std::vector<Glyph> glyphs = Glyphs("con_font");
  ASSERT_EQ(glyphs.size(), 5u) << "\"AB\", \"xy\" and the cursor";
  // Font cells lie in a 16 x 16 grid, the low four bits of the character giving the column and the
  // high four the row, counted from the top while v runs from the bottom. A is 0x41: u0 = 1 / 16
  // and vTop = 1 - 4 / 16 = 12 / 16. x is 0x78: 8 / 16 and 1 - 7 / 16 = 9 / 16.
  const struct {
    float left, top, u0, vTop;
    const char* what;
  } expected[] = {
      {4, 380 + 36, 1 / 16.0f, 12 / 16.0f, "A: cell (1, 4)"},
      {12, 380 + 36, 2 / 16.0f, 12 / 16.0f, "B"},
      {4, 380 + 20, 8 / 16.0f, 9 / 16.0f, "x: cell (8, 7)"},
      {12, 380 + 20, 9 / 16.0f, 9 / 16.0f, "y"},
      {20, 380 + 20, 4 / 16.0f, 1.0f, "the cursor, glyph 4"},
  };
  for (size_t i = 0; i < glyphs.size(); ++i) {
    SCOPED_TRACE(expected[i].what);
    EXPECT_FLOAT_EQ(glyphs[i].left, expected[i].left);
    EXPECT_FLOAT_EQ(glyphs[i].top, expected[i].top);
    EXPECT_FLOAT_EQ(glyphs[i].right, expected[i].left + 8);
    EXPECT_FLOAT_EQ(glyphs[i].bottom, expected[i].top - 16);
    EXPECT_FLOAT_EQ(glyphs[i].u0, expected[i].u0);
    EXPECT_FLOAT_EQ(glyphs[i].vTop, expected[i].vTop);
  }
  EXPECT_EQ(draw.resetCount, 1);

  // 501 ms later the cursor is off.
  draw.Clear();
  console.Draw(draw, 1501, 500, true);
  EXPECT_EQ(Glyphs("con_font").size(), 4u);
}

TEST_F(ConsoleDrawTest, AScrolledViewShowsARowOfBlueVAboveTheInputLine) {
  for (int i = 0; i < 3; ++i) console.Printf("%d", i);
  console.Toggle();
  ASSERT_TRUE(console.OnKey(0x21, true));  // Page Up: the view shows line 2
  console.Draw(draw, 1000, 1000, true);
  std::vector<float> blueTops;
  std::vector<float> whiteTops;
  for (const test::RecordedBatch& batch : draw.batches) {
    if (batch.texture != draw.IdOf("con_font")) continue;
    // Glyphs are recorded as one batch apiece, so counting batches of a colour counts characters.
    const bool isBlue = batch.colour[0] == 0 && batch.colour[1] == 0 && batch.colour[2] == 1;
    (isBlue ? blueTops : whiteTops).push_back(batch.vertices[0].y);
  }
  EXPECT_EQ(blueTops, std::vector<float>(15, 380 + 36)) << "row 23";
  // "1" in row 22, "0" in row 21, the input line empty (the cursor blinked on).
  EXPECT_EQ(whiteTops, (std::vector<float>{380 + 52, 380 + 68, 380 + 20}));
}

TEST_F(ConsoleDrawTest, NotifyLinesTakeTheirKindsColourAndExpireAfterTwoSeconds) {
  for (int i = 0; i < 256; ++i) console.glyphWidths[i] = 16;
  platform::StartSteppedClock(1, 0);
  const struct {
    int kind;
    float colour[3];
  } kinds[] = {{0, {1, 1, 1}}, {2, {1, 0, 0}}, {7, {1, 0, 0}}, {3, {0, 0, 0}}, {1, {1, 1, 1}}};
  // Notify reads the stepped clock once per call, hence the stamps. Draw gets its time by hand and
  // compares it with them: at 2001 the first line is 2000 ms old and stays, at 2002 it is 2001 ms
  // old and is dropped, while the second has just reached 2000.
  for (const auto& each : kinds) console.Notify(each.kind, "k%d", each.kind);  // stamped 1 .. 5
  console.Draw(draw, 2001, 16, true);
  const std::vector<TexVertex> glyphs = draw.VerticesOf(draw.IdOf("microtech"));
  ASSERT_EQ(glyphs.size(), 5u * 2 * 4);
  size_t batchIndex = 0;
  for (size_t line = 0; line < 5; ++line) {
    SCOPED_TRACE(line);
    const test::RecordedBatch& batch = draw.batches[batchIndex];
    batchIndex += 2;
    EXPECT_EQ(batch.vertices[1].y, 768.0f - 20.0f * static_cast<float>(line + 1)) << "k-th line at 768 - 20 k";
    EXPECT_EQ(batch.vertices[1].x, 4.0f);
    for (int c = 0; c < 3; ++c) EXPECT_EQ(batch.colour[c], kinds[line].colour[c]) << "kind " << kinds[line].kind;
  }
  EXPECT_EQ(console.NotifyLines().size(), 5u) << "2000 ms old: still shown";
  console.Draw(draw, 2002, 1, false);
  EXPECT_EQ(console.NotifyLines().size(), 5u) << "outside the player's view nothing is drawn or expired";
  console.Draw(draw, 2002, 1, true);
  EXPECT_EQ(console.NotifyLines().size(), 4u) << "the first one is 2001 ms old now: drawn a last time, then gone";
}

TEST_F(ConsoleDrawTest, OnlyTheFirstFortyEightNotifyLinesAreDrawnAndExpired) {
  platform::StartSteppedClock(1, 0);
  for (int i = 0; i < 50; ++i) console.Notify(0, "%d", i);  // stamped 1 .. 50
  console.Draw(draw, 5000, 16, true);
  const std::vector<TexVertex> glyphs = draw.VerticesOf(draw.IdOf("microtech"));
  // Numbers 0 to 9 have one digit and 10 to 47 two: 10 + 76 = 86 quads, or 344 vertices.
  EXPECT_EQ(glyphs.size(), (10u * 1 + 38u * 2) * 4) << "lines 0 .. 47 only";
  EXPECT_EQ(glyphs[glyphs.size() - 3].y, 768.0f - 20.0f * 48) << "the 48th line is the lowest";
  ASSERT_EQ(console.NotifyLines().size(), 2u) << "lines 48 and 49 wait";
  EXPECT_EQ(console.NotifyLines().front().text, "48");
  // Both remaining lines were past their age in the first call already, yet only lines within the
  // window of 48 are removed. They move up and go in the next call.
  console.Draw(draw, 5000, 16, true);
  EXPECT_TRUE(console.NotifyLines().empty());
}

TEST_F(ConsoleDrawTest, DrawStringPlacesFixedWidthGlyphsByCell) {
  // The left edge is column * 8 + 4 + 16 - size, the top row * 16 + 4, and a glyph is half as wide
  // as it is high. Column 10 at size 32 gives 80 + 20 - 32 = 68, and the second glyph starts 16
  // further, at 84.
  const struct {
    float column, row, size;
    std::vector<float> lefts;
    float top, width, height;
    const char* reason;
  } cases[] = {
      {10, 2, 16, {84, 92}, 36, 8, 16, "16-unit glyphs: 8 a column, 16 a row, 4 units in"},
      {10, 2, 32, {68, 84}, 36, 16, 32, "32-unit glyphs end where 16-unit ones would: 84 + 16 - 32"},
      {10, 2, -1, {84, 92}, 36, 8, 16, "-1 is the line height"},
      {0, 0, 8, {12, 16}, 4, 4, 8, "small glyphs start later, so the text still ends at 20"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.reason);
    draw.Clear();
    console.DrawString(draw, row.column, row.row, row.size, "ab");
    const std::vector<Glyph> glyphs = Glyphs("con_font");
    ASSERT_EQ(glyphs.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
      EXPECT_FLOAT_EQ(glyphs[i].left, row.lefts[i]);
      EXPECT_FLOAT_EQ(glyphs[i].right - glyphs[i].left, row.width);
      EXPECT_FLOAT_EQ(glyphs[i].top, row.top);
      EXPECT_FLOAT_EQ(glyphs[i].top - glyphs[i].bottom, row.height);
    }
    EXPECT_FLOAT_EQ(glyphs[0].u0, 1 / 16.0f) << "a: column 1";
    EXPECT_FLOAT_EQ(glyphs[0].vTop, 10 / 16.0f) << "a: row 6";
  }
  // A Windows-1251 byte takes the cell of the unsigned byte: "Я" (0xDF) is (15, 13).
  draw.Clear();
  // Where plain char is signed this byte reads as -33, and a cell taken from that would lie
  // outside the grid; it must be turned into 223 first, which is 13 * 16 + 15.
  console.DrawString(draw, 0, 0, 16, "\xDF");
  ASSERT_EQ(Glyphs("con_font").size(), 1u);
  EXPECT_FLOAT_EQ(Glyphs("con_font")[0].u0, 15 / 16.0f);
  EXPECT_FLOAT_EQ(Glyphs("con_font")[0].vTop, 3 / 16.0f);
}

TEST_F(ConsoleDrawTest, DrawTextAlignsWrapsAndLimitsLines) {
  // Every glyph 16/32 of the size: 10 units at size 20, blanks too.
  for (int i = 1; i < 256; ++i) console.glyphWidths[i] = 16;
  // x is 100 and y 200, the bottom of the first line; a further line lies 20 lower. With ten units
  // a glyph, "ab" is 20 wide and starts at 80 when right aligned, at 90 when centred. In the left
  // wrap "aa bb" would end at 150, past 100 + 45, so bb moves to the next line, while the blank
  // before it is still drawn at 120.
  const struct {
    const char* text;
    int align;
    float wrap;
    int maxLines;
    int lines;
    std::vector<float> lefts;  // glyph by glyph, blanks included
    std::vector<float> bottoms;
    const char* reason;
  } cases[] = {
      {"ab", 0, -1, -1, 1, {100, 110}, {200, 200}, "left from x"},
      {"ab", 1, -1, -1, 1, {80, 90}, {200, 200}, "right: the text ends at x"},
      {"ab", 5, -1, -1, 1, {90, 100}, {200, 200}, "any other align centres on x"},
      {"aa bb cc", 0, 45, -1, 3, {100, 110, 120, 100, 110, 120, 100, 110}, {200, 200, 200, 180, 180, 180, 160, 160},
       "left wrap: the word behind a blank that would pass x + 45 starts a line"},
      {"aa bb cc", 0, 45, 2, 2, {100, 110, 120, 100, 110, 120}, {200, 200, 200, 180, 180, 180},
       "two lines at most: the third is not drawn"},
      {"aa bb cc", 2, 45, -1, 3, {95, 105, 92.5f, 102.5f, 100, 110}, {200, 200, 180, 180, 160, 160},
       "centred wrap: each line measured from the blank that ended the last; the blanks are not drawn"},
      {"aa bb cc", 2, 45, 1, 1, {95, 105}, {200, 200}, "centred, one line at most"},
      {"aa bb cc", 1, 45, -1, 1, {90, 100, 110, 120, 130, 140, 150, 160},
       {200, 200, 200, 200, 200, 200, 200, 200},
       "right: aligned by the width of its first line (\"aa\", less half a blank), never wrapped"},
      {"", 0, 45, -1, 1, {}, {}, "an empty text is one line of nothing"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.reason);
    draw.Clear();
    EXPECT_EQ(console.DrawText(draw, 100, 200, 20, row.text, row.align, row.wrap, row.maxLines), row.lines);
    const std::vector<Glyph> glyphs = Glyphs("microtech");
    ASSERT_EQ(glyphs.size(), row.lefts.size());
    for (size_t i = 0; i < glyphs.size(); ++i) {
      EXPECT_FLOAT_EQ(glyphs[i].left, row.lefts[i]) << "glyph " << i;
      EXPECT_FLOAT_EQ(glyphs[i].bottom, row.bottoms[i]) << "glyph " << i;
      EXPECT_FLOAT_EQ(glyphs[i].right - glyphs[i].left, 20.0f) << "a quad is size x size";
    }
  }
  EXPECT_TRUE(draw.isBlending);
  EXPECT_TRUE(draw.isTexturing);
}

// A latch alternates while the key is held: clear, the frame makes a request and sets it; set, the
// frame clears it without a request. Three held frames give true, false, true. The frame after the
// release leaves the latch set, so the new press first gives false, then true.
TEST_F(ConsoleDrawTest, AHeldScreenshotKeyRequestsAPictureEverySecondFrame) {
  SdlInputEnvironment sdl;
  ASSERT_TRUE(core::InitInput());
  ASSERT_TRUE(core::SetKeyBinding(88, static_cast<int>(core::Action::Screenshot)));  // F12
  SdlInputEnvironment::Key(SDL_SCANCODE_F12, true);
  std::vector<bool> requests;
  const auto frame = [&] {
    core::PollInput();
    console.Draw(draw, 100, 16, true);
    requests.push_back(console.isScreenshotRequested);
    console.isScreenshotRequested = false;
  };
  for (int i = 0; i < 3; ++i) frame();
  SdlInputEnvironment::Key(SDL_SCANCODE_F12, false);
  frame();
  // The latch stays set over the release, so the next press starts with no request.
  SdlInputEnvironment::Key(SDL_SCANCODE_F12, true);
  frame();
  frame();
  // Input has to be released while sdl is still alive; that object is destroyed at the end of the
  // scope.
  core::ReleaseInput();
  EXPECT_EQ(requests, (std::vector<bool>{true, false, true, false, false, true}));
}

}  // namespace
