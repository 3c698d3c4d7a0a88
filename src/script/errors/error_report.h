// Numbered errors: a six-digit code, a severity (0 go on, 1 stop) and typed arguments.
//
// Texts come from the error-text file (chbin\kxe.kxb) or from the built-in table and may hold printf
// conversions; they are formatted by FormatErrorText, never handed to the C library's printf.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

// One argument of an error text. Integers are kept as 64-bit values; the conversion in the text
// decides how they print (%d signed, %u unsigned, %x hex, %c a byte).
struct ErrorArg {
  enum Kind : uint8_t { kInt, kStr } kind;
  int64_t i;
  const char* s;
};

template <class T>
inline ErrorArg MakeErrorArg(const T& v) {
  if constexpr (std::is_convertible_v<const T&, const char*>) {
    return ErrorArg{ErrorArg::kStr, 0, static_cast<const char*>(v)};
  } else if constexpr (std::is_same_v<T, std::string>) {
    return ErrorArg{ErrorArg::kStr, 0, v.c_str()};
  } else {
    static_assert(std::is_integral_v<T> || std::is_enum_v<T>, "error arguments are integers or strings");
    return ErrorArg{ErrorArg::kInt, static_cast<int64_t>(v), nullptr};
  }
}

// Formats `fmt` with `args` into `out` (capacity `cap`, always NUL-terminated when cap > 0).
// Conversions: %d %i %u %x %X %c %s %% with flags '-', '0', ' ', '+', '#', a width and a precision,
// and the length forms h, hh, l, ll, I64, z, j, t (all arguments are 64-bit already). A conversion
// without an argument left, or one of another kind, is copied as it stands. Returns the length written.
size_t FormatErrorText(char* out, size_t cap, const char* fmt, const ErrorArg* args, size_t nargs);

// The four raisers. Each stores the severity into StopFlag and shows the first error of a run in
// the error dialog. They return -1 so that a handler can write `return RaiseError(...)`.
int RaiseErrorArgs(int32_t code, int8_t severity, bool script_header, const ErrorArg* args, size_t nargs);

template <class... A>
inline int RaiseScriptErrorF(int32_t code, int8_t severity, const A&... a) {
  const ErrorArg args[] = {MakeErrorArg(a)..., ErrorArg{ErrorArg::kInt, 0, nullptr}};
  return RaiseErrorArgs(code, severity, true, args, sizeof...(A));
}
template <class... A>
inline int RaiseErrorF(int32_t code, int8_t severity, const A&... a) {
  const ErrorArg args[] = {MakeErrorArg(a)..., ErrorArg{ErrorArg::kInt, 0, nullptr}};
  return RaiseErrorArgs(code, severity, false, args, sizeof...(A));
}
inline int RaiseScriptError(int32_t code, int8_t severity) { return RaiseErrorArgs(code, severity, true, nullptr, 0); }
inline int RaiseError(int32_t code, int8_t severity) { return RaiseErrorArgs(code, severity, false, nullptr, 0); }

// The text for a code: a built-in text wins, then the error-text file, else the internal-error text.
const char* GetErrorText(int32_t code);

// Reads chbin\kxe.kxb through the named-file reader and keeps it for the run. 0, or -1 (reported).
int LoadErrorTextFile();
// Installs an error-text file image already in memory (takes ownership of the malloc'ed buffer).
// Records are read while they are whole; 0, or -1 when the image is too short for its header
// (nothing is changed then).
int InstallErrorTextImage(uint8_t* data, uint32_t size);

// Where the last headed error happened: the script's source file (null when unknown) and line.
struct ErrorLocationRecord {
  const char* file;
  int32_t line;
};
extern ErrorLocationRecord ErrorLocation;
extern std::atomic<uint8_t> ErrorDialogShown;
// Numbered errors of severity 1 raised in this run; the program's exit status reads it.
extern std::atomic<uint32_t> FatalErrorCount;
extern char ErrorDialogTitle[64];

// The script location that the header reports. The virtual machine installs a provider; without one
// (start-up, tests of other subsystems) errors carry no header.
struct ScriptLocation {
  const char* file;
  int32_t line;
};
using ScriptLocationProvider = bool (*)(ScriptLocation* out);
void SetScriptLocationProvider(ScriptLocationProvider provider);

// Builds the arguments (after argument 0) that start the text editor `editor_program` (a path or a
// file name) at `line` of `source_path`, by the table of known editors; `source_path` is always within
// one argument, as it is. Pure; used by the dialog.
std::vector<std::string> BuildEditorArguments(const char* editor_program, const char* source_path, int32_t line);

// Printf-style notice box (system-modal, OK only) for notices that are not numbered errors.
template <class... A>
inline void ErrorBox(const char* caption, const char* format, const A&... a);
void ErrorBoxArgs(const char* caption, const char* format, const ErrorArg* args, size_t nargs);
template <class... A>
inline void ErrorBox(const char* caption, const char* format, const A&... a) {
  const ErrorArg args[] = {MakeErrorArg(a)..., ErrorArg{ErrorArg::kInt, 0, nullptr}};
  ErrorBoxArgs(caption, format, args, sizeof...(A));
}

// Returns the error state to that of a fresh run (tests).
void ResetErrorReporting();
