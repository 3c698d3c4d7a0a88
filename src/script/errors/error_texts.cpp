// Error texts: the error-text file of the game, the built-in texts that win over it, and the
// internal-error text for codes that neither knows.
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "platform/text_sjis.h"
#include "script/data/le_bytes.h"
#include "script/data/named_file.h"
#include "script/errors/error_report.h"

namespace {

// Turns an error code into the format text that the raisers fill with arguments. Lookup goes
// through the built-in rows, converted on first use, then the rows of the installed image, then
// one fallback, so it yields a text even before an image is loaded. Installing an image stores
// pointers into its buffer instead of copying the strings, so the table and the buffer are
// replaced and released together. No function here takes a lock; the raisers and the reset in
// error_raise.cpp call in while holding theirs.
constexpr uint32_t kErrorTextSlots = 256;

// The text isn't owned: it points into the kept image and dies with it.
struct ErrorTextRecord {
  int32_t code;
  const char* text;
};

struct ErrorTextTableRecord {
  ErrorTextRecord rows[kErrorTextSlots];
  uint32_t count;
  uint8_t* image;  // the kept file image the texts point into
};

// Zeroed at start, so with count 0 a lookup skips the rows and a first install frees a null image,
// which does nothing.
ErrorTextTableRecord ErrorTextTable = {};

struct BuiltInText {
  int32_t code;
  const char* utf8;
};

// The licence notice of the libraries the engine uses (code 100000).
constexpr char kLicenceNotice[] =
    "This program uses the following libraries.\n\n"
    "zlib\nCopyright (C) 1995-2022 Jean-loup Gailly and Mark Adler\n"
    "This software is provided 'as-is', without any express or implied warranty. In no event will the authors be "
    "held liable for any damages arising from the use of this software. Permission is granted to anyone to use this "
    "software for any purpose, including commercial applications, and to alter it and redistribute it freely, "
    "subject to the following restrictions: 1. The origin of this software must not be misrepresented; you must not "
    "claim that you wrote the original software. 2. Altered source versions must be plainly marked as such, and must "
    "not be misrepresented as being the original software. 3. This notice may not be removed or altered from any "
    "source distribution.\n\n"
    "libpng\nCopyright (c) 1995-2022 The PNG Reference Library Authors. Copyright (c) 2018-2022 Cosmin Truta. "
    "Copyright (c) 2000-2002, 2004, 2006-2018 Glenn Randers-Pehrson. Copyright (c) 1996-1997 Andreas Dilger. "
    "Copyright (c) 1995-1996 Guy Eric Schalnat, Group 42, Inc.\n"
    "The software is supplied \"as is\", without warranty of any kind. Permission is hereby granted to use, copy, "
    "modify, and distribute this software, or portions hereof, for any purpose, without fee, subject to the "
    "following restrictions: 1. The origin of this software must not be misrepresented. 2. Altered versions must be "
    "plainly marked as such and must not be misrepresented as being the original software. 3. This Copyright notice "
    "may not be removed or altered from any source or altered source distribution.\n\n"
    "libjpeg\nThis software is based in part on the work of the Independent JPEG Group.\n\n"
    "Ogg Vorbis (libogg, libvorbis)\nCopyright (c) 2002-2020 Xiph.org Foundation\n"
    "Redistribution and use in source and binary forms, with or without modification, are permitted provided that "
    "the following conditions are met: Redistributions of source code must retain the above copyright notice, this "
    "list of conditions and the following disclaimer. Redistributions in binary form must reproduce the above "
    "copyright notice, this list of conditions and the following disclaimer in the documentation and/or other "
    "materials provided with the distribution. Neither the name of the Xiph.org Foundation nor the names of its "
    "contributors may be used to endorse or promote products derived from this software without specific prior "
    "written permission.\n"
    "THIS SOFTWARE IS PROVIDED BY THE COPYRIGHT HOLDERS AND CONTRIBUTORS \"AS IS\" AND ANY EXPRESS OR IMPLIED "
    "WARRANTIES, INCLUDING, BUT NOT LIMITED TO, THE IMPLIED WARRANTIES OF MERCHANTABILITY AND FITNESS FOR A "
    "PARTICULAR PURPOSE ARE DISCLAIMED. IN NO EVENT SHALL THE FOUNDATION OR CONTRIBUTORS BE LIABLE FOR ANY DIRECT, "
    "INDIRECT, INCIDENTAL, SPECIAL, EXEMPLARY, OR CONSEQUENTIAL DAMAGES (INCLUDING, BUT NOT LIMITED TO, PROCUREMENT "
    "OF SUBSTITUTE GOODS OR SERVICES; LOSS OF USE, DATA, OR PROFITS; OR BUSINESS INTERRUPTION) HOWEVER CAUSED AND ON "
    "ANY THEORY OF LIABILITY, WHETHER IN CONTRACT, STRICT LIABILITY, OR TORT (INCLUDING NEGLIGENCE OR OTHERWISE) "
    "ARISING IN ANY WAY OUT OF THE USE OF THIS SOFTWARE, EVEN IF ADVISED OF THE POSSIBILITY OF SUCH DAMAGE.";

// Built-in texts, kept as UTF-8 and converted to Shift-JIS once. They serve before the error-text
// file is loaded, so the pack and file errors can always be shown. 100243 is the engine's own code
// for an object path too long for the path buffers.
const BuiltInText kBuiltIn[] = {
    {100000, kLicenceNotice},
    {100010, "メモリ不足です。"},
    {100243, "パスが長すぎます。\n[%s]"},
    {104010, "[%s]ファイルを\n読み込めませんでした。"},
    {104030, "メモリ不足のため[%s]ファイルを\n読み込めませんでした。"},
    {104060, "[%s]ファイルが\n存在しません。"},
    {104100, "パックファイル中に破損ファイルが見つかりました。\n\nPacFile = %s\nFile = %s"},
    {104110, "フォルダの数が多すぎます。"},
    {104111, "フォルダの階層が深すぎます。"},
    {104120, "パックファイル仕様が現在の仕様と一致しません。\n\n[%s]"},
    {104130, "パックファイルを同時に扱えるのは %d 個までです。"},
    {104140, "パックファイル内に含まれるファイルが、合計 %d 個を超えました。"},
    {104150, "パックファイル内のファイル\n[%s]が\n重複しています。"},
    {106010, "メモリ不足により\n[%s]ファイルを展開出来ませんでした。"},
    {900040, "[内部エラー]\n\nバッファ不足により\n[%s]ファイルを展開出来ませんでした。"},
    {901040, "[内部エラー]\n\nパックファイル[%s]が\nオープンできませんでした。"},
};
// Derived from the array, so a new row in kBuiltIn also sizes the converted array and extends both
// loops.
constexpr size_t kBuiltInCount = sizeof kBuiltIn / sizeof kBuiltIn[0];
constexpr char kUnknownCodeUtf8[] =
    "[内部エラー]\n\nエラー文字列の指定ミスです。\nシステム開発者までお問い合わせください。";

// Entry i of built_in is the converted text of kBuiltIn[i]; the lookup relies on the two sharing
// an index.
struct ConvertedTexts {
  std::string built_in[kBuiltInCount];
  std::string unknown;
};

const ConvertedTexts& Converted() {
  // A function-local static is built once, on the first call, even when several threads arrive
  // together. It is const and never rebuilt, so the c_str() pointers handed out stay valid while
  // the program runs.
  static const ConvertedTexts texts = [] {
    ConvertedTexts t;
    for (size_t i = 0; i < kBuiltInCount; ++i) t.built_in[i] = Utf8ToCp932(kBuiltIn[i].utf8);
    t.unknown = Utf8ToCp932(kUnknownCodeUtf8);
    return t;
  }();
  return texts;
}

}  // namespace

// Never returns null. A built-in text outlives any reset, but a pointer to an image text is good
// only until the next install or reset; RaiseErrorArgs formats it into its own buffer at once.
const char* GetErrorText(int32_t code) {
  const ConvertedTexts& t = Converted();
  for (size_t i = 0; i < kBuiltInCount; ++i) {
    if (kBuiltIn[i].code == code) return t.built_in[i].c_str();
  }
  // Stops at count, so the blank slots with code 0 can't match. If the file repeats a code, its
  // first record wins.
  for (uint32_t i = 0; i < ErrorTextTable.count; ++i) {
    if (ErrorTextTable.rows[i].code == code) return ErrorTextTable.rows[i].text;
  }
  return t.unknown.c_str();
}

// Parses into a local array first, so the old table stays complete until the new rows are ready.
// The buffer is taken over even on failure: a too short image is freed here, and the caller must
// not free it again.
int InstallErrorTextImage(uint8_t* data, uint32_t size) {
  // Header: 8 bytes, the record count, 4 bytes; then code + NUL-terminated text per record.
  if (!data || size < 16) {
    std::free(data);
    return -1;
  }
  uint32_t declared = LoadU32(data + 8);
  ErrorTextRecord rows[kErrorTextSlots];
  uint32_t count = 0;
  size_t pos = 16;
  for (uint32_t i = 0; i < declared; ++i) {
    // A file that ends before the records it announces keeps the records that are whole.
    if (size - pos < 5) break;
    int32_t code = static_cast<int32_t>(LoadU32(data + pos));
    const uint8_t* text = data + pos + 4;
    const void* nul = std::memchr(text, 0, size - pos - 4);
    if (!nul) break;
    // Records beyond the table's room are skipped, not stored.
    if (count < kErrorTextSlots) rows[count++] = {code, reinterpret_cast<const char*>(text)};
    pos = static_cast<size_t>(static_cast<const uint8_t*>(nul) - data) + 1;
  }
  std::free(ErrorTextTable.image);
  ErrorTextTable.image = data;
  // Every slot is overwritten, so none keeps a pointer into the image just freed.
  for (uint32_t i = 0; i < kErrorTextSlots; ++i) ErrorTextTable.rows[i] = {0, ""};
  for (uint32_t i = 0; i < count; ++i) ErrorTextTable.rows[i] = rows[i];
  ErrorTextTable.count = count;
  return 0;
}

int LoadErrorTextFile() {
  FileSource src{};
  if (ReadNamedFile(&src, "chbin\\kxe.kxb", 1, 1) != 0) return -1;
  // Code 104010 has a built-in text, so this error can be shown though no image was installed.
  // Severity 1 sets StopFlag, and the raiser's -1 is passed on.
  if (InstallErrorTextImage(src.data, src.size) != 0) return RaiseErrorF(104010, 1, "chbin\\kxe.kxb");
  return 0;
}

// Mustn't take the raisers' lock: ResetErrorReporting already holds it. Clearing the table also
// nulls image, so a later install or reset doesn't free the buffer twice.
void ResetErrorTexts() {
  std::free(ErrorTextTable.image);
  ErrorTextTable = {};
}
