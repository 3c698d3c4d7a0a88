/*
 * Writes the script commands that place a text layer and run a looping thread of two pages, and
 * builds the layer's blank picture. StartMessageWindow starts the thread by label and
 * WriteMessageThread puts that label down, so a script needs both. The thread sets window and font
 * once, ahead of its loop, and Page then emits the text.
 */
#include "demo_text.h"

#include "platform/text_sjis.h"
#include "support/writer/command_schema_cg.h"
#include "support/writer/command_schema_runtime.h"
#include "support/writer/command_schema_text.h"
#include "support/writer/image_png_builder.h"

namespace demo {

namespace {

namespace cmd = kxw::cmd;
namespace kw = kxw::kw;
using kxw::IntArg;
using kxw::StrArg;

constexpr const char* kTextLabel = "MESSAGE_WINDOW";

// Both lines come in as UTF-8 and are converted to CP932 before they enter the script.
void Page(kxw::ScriptWriter& s, const char* first_line, const char* second_line) {
  s.Cmd(cmd::kTextAppend, {kxw::TextArg(Utf8ToCp932(first_line))});
  s.Cmd(cmd::kMessageWindow, {IntArg(kw::kMsgNewLine, 1)});
  s.Cmd(cmd::kTextAppend, {kxw::TextArg(Utf8ToCp932(second_line))});
  // The end of the message waits for a click or Enter, then clears the page.
  s.Cmd(cmd::kTextEnd);
}

}  // namespace

void StartMessageWindow(kxw::ScriptWriter& s) {
  s.Cmd(cmd::kCgSet, {StrArg(kw::kCgPath, "text"), StrArg(kw::kCgFile, "demo_text"), IntArg(kw::kCgOrder, 4),
                      IntArg(kw::kCgX, kTextX), IntArg(kw::kCgY, kTextY)});
  s.Cmd(cmd::kThreadStart, {StrArg(0, "message"), IntArg(3, 1), StrArg(34, kTextLabel)});
}

void WriteMessageThread(kxw::ScriptWriter& s) {
  s.Label(kTextLabel);
  s.Cmd(cmd::kMessageWindow, {StrArg(kw::kMsgLayer, "text"), IntArg(kw::kMsgDelay, 40)});
  // White letters fading to a light blue, one pixel of room between the lines.
  s.Cmd(cmd::kFontSet, {IntArg(kw::kFontColour, 0xFFFFFF), IntArg(kw::kFontColour2, 0xB0D0FF),
                        IntArg(kw::kFontSize, 20), IntArg(kw::kFontLineAdvance, 22)});
  s.Loop(kxw::Bytecode().Int(-1));
  Page(s, "矢印キーで光を動かし、Ｓで保存、Escで終わります。", "クリックかEnterで次へ進みます。");
  Page(s, "Arrow keys steer the light, S saves, Esc quits.", "Click or press Enter to go on.");
  s.EndLoop();
}

std::vector<uint8_t> TextLayerPng() {
  kxw::PngFixture f;
  f.width = kTextW;
  f.height = kTextH;
  f.colour_type = 6;
  // Colour type 6 is RGBA, four samples a pixel: 600 * 56 * 4 = 134400 zeros, and zero alpha
  // leaves every pixel transparent.
  f.samples.assign(static_cast<size_t>(kTextW) * kTextH * 4, 0);
  return kxw::BuildPng(f);
}

}  // namespace demo
