// The compiled data files besides scripts, labels, the command table and error texts: the variable
// count, the script name list, the variable declarations and the engine configuration.
#pragma once
#include <cstdint>

// What chbin\kxcfg.kxb configures. The shell takes the window fields into window record 0 when it
// creates the window records.
struct EngineConfigRecord {
  int32_t main_width;  // logical size of the main window
  int32_t main_height;
  uint8_t show_at_first_frame;
  uint8_t frame_thread_mode;
  uint8_t sound_enabled;
  uint8_t resizable;
  uint8_t framed;
  uint8_t image_ext_order[8];
  uint8_t sound_ext_order[4];
  char game_title[129];         // Shift-JIS, NUL-terminated; a single space when the file's is empty
  int32_t frame_texture_width;  // 0 until set
  int32_t frame_texture_height;
};
extern EngineConfigRecord EngineConfig;

// The value at offset 12 of chbin\kxt.kxb, read by an integer system variable.
extern uint32_t VariableFileValue;
// chbin\kxv.kxb, kept whole for the run.
extern uint8_t* VariableInitFile;
extern uint32_t VariableInitFileSize;

int LoadVariableTable();
int LoadScriptNameList();
int LoadVariableFile();
// -1 applies the global declarations, a script number that script's. 0, or -1 (reported).
int InitScriptVariables(int32_t scope);
int LoadEngineConfig();

// The same parsers over images already in memory (the buffer stays the caller's); `name` names the
// file in error messages.
int InstallVariableTableImage(const uint8_t* data, uint32_t size, const char* name);
int InstallScriptNameListImage(const uint8_t* data, uint32_t size, const char* name);
int InstallVariableFileImage(const uint8_t* data, uint32_t size, const char* name);
int InstallEngineConfigImage(const uint8_t* data, uint32_t size, const char* name);

// Frees what the loaders above keep and clears the configuration (tests).
void ResetCompiledFiles();
void ResetScriptNameList();
void ResetVariableFile();
void ResetEngineConfig();
