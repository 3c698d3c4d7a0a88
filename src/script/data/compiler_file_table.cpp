/*
 * Holds the compiler file table and empties it on request.
 */
#include "script/data/compiler_file_table.h"

CompilerFileTableRecord CompilerFileTable;

void ResetCompilerFileTable() { CompilerFileTable = CompilerFileTableRecord{}; }
