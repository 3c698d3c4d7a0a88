// How the script runtime reads and writes system variables (ids below 1000). Their values live in the
// engine state of other subsystems; the system-variable code installs one table of functions here.
// Until it does, every read gives the neutral value and every write is ignored.
#pragma once
#include <cstdint>

struct SystemVarAccessTable {
  int64_t (*get_integer)(uint32_t var_id, int64_t element);
  double (*get_float)(uint32_t var_id, int64_t element);
  // Writes a NUL-terminated text into `buffer` (4096 bytes; set to "" first). 0.
  int (*get_string)(uint32_t var_id, int64_t element, char* buffer);
  // Writes of the assignment command (the operator is not applied). 0 stored (or ignored); -1 the id
  // cannot be written, which the command reports as 101150.
  int (*set_integer)(uint32_t var_id, int64_t element, int64_t value);
  int (*set_string)(uint32_t var_id, int64_t element, const char* text, uint32_t length);
};

inline int64_t SystemVarNeutralInteger(uint32_t, int64_t) { return 0; }
inline double SystemVarNeutralFloat(uint32_t, int64_t) { return 0.0; }
inline int SystemVarNeutralString(uint32_t, int64_t, char* buffer) {
  buffer[0] = '\0';
  return 0;
}
inline int SystemVarIgnoreInteger(uint32_t, int64_t, int64_t) { return 0; }
inline int SystemVarIgnoreString(uint32_t, int64_t, const char*, uint32_t) { return 0; }

inline constexpr SystemVarAccessTable kSystemVarNeutralAccess = {
    SystemVarNeutralInteger, SystemVarNeutralFloat, SystemVarNeutralString,
    SystemVarIgnoreInteger,  SystemVarIgnoreString,
};

inline SystemVarAccessTable SystemVarAccess = kSystemVarNeutralAccess;

// Installs the system-variable code's table; a null entry keeps the neutral function.
inline void InstallSystemVarAccess(const SystemVarAccessTable& table) {
  SystemVarAccess.get_integer = table.get_integer ? table.get_integer : SystemVarNeutralInteger;
  SystemVarAccess.get_float = table.get_float ? table.get_float : SystemVarNeutralFloat;
  SystemVarAccess.get_string = table.get_string ? table.get_string : SystemVarNeutralString;
  SystemVarAccess.set_integer = table.set_integer ? table.set_integer : SystemVarIgnoreInteger;
  SystemVarAccess.set_string = table.set_string ? table.set_string : SystemVarIgnoreString;
}
inline void ResetSystemVarAccess() { SystemVarAccess = kSystemVarNeutralAccess; }

// The three readers by type, used by the evaluator and the element readers.
inline int64_t GetSystemInteger(uint32_t var_id, int64_t element) {
  return SystemVarAccess.get_integer(var_id, element);
}
inline double GetSystemFloat(uint32_t var_id, int64_t element) { return SystemVarAccess.get_float(var_id, element); }
inline int GetSystemStringVariable(uint32_t var_id, int64_t element, char* buffer) {
  buffer[0] = '\0';
  return SystemVarAccess.get_string(var_id, element, buffer);
}
