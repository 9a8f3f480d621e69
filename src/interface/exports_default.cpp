// The 54 plain exports: each is its handle twin on the process's default
// engine, so that both forms share one implementation.  FreqFunction and
// TraceFunction, whose callbacks take no user data, are in
// exports_frequency.cpp.
#include "interface/guard.h"
#include "rfsym.h"

using rfsym::interface::defaultHandle;

extern "C" {

int openSymbols(const char* fileName, int* setIndex) {
  return rfsym_openSymbols(defaultHandle(), fileName, setIndex);
}
int newSymbols(int* setIndex) { return rfsym_newSymbols(defaultHandle(), setIndex); }
int closeSymbols(int set) { return rfsym_closeSymbols(defaultHandle(), set); }
int reloadSymbols(int set) { return rfsym_reloadSymbols(defaultHandle(), set); }
int clearSymbols(int set) { return rfsym_clearSymbols(defaultHandle(), set); }
int saveSymbols(int set) { return rfsym_saveSymbols(defaultHandle(), set); }
int saveAsSymbols(int set, const char* fileName) {
  return rfsym_saveAsSymbols(defaultHandle(), set, fileName);
}
int recalculateSymbols(int set) { return rfsym_recalculateSymbols(defaultHandle(), set); }
int getSymbolsCount(int set, int* count) {
  return rfsym_getSymbolsCount(defaultHandle(), set, count);
}
int getLastErrorMsg(char* buffer, int size) {
  return rfsym_getLastErrorMsg(defaultHandle(), buffer, size);
}
int getSymbolValue(int set, const char* name, double* value) {
  return rfsym_getSymbolValue(defaultHandle(), set, name, value);
}
int getSymbolValueX(int set, int position, double* value) {
  return rfsym_getSymbolValueX(defaultHandle(), set, position, value);
}
int setSymbolValue(int set, const char* name, double value) {
  return rfsym_setSymbolValue(defaultHandle(), set, name, value);
}
int setSymbolValueX(int set, int position, double value) {
  return rfsym_setSymbolValueX(defaultHandle(), set, position, value);
}
int getSymbolExpression(int set, const char* name, char* buffer, unsigned size) {
  return rfsym_getSymbolExpression(defaultHandle(), set, name, buffer, size);
}
int getSymbolExpressionX(int set, int position, char* buffer, unsigned size) {
  return rfsym_getSymbolExpressionX(defaultHandle(), set, position, buffer, size);
}
int setSymbolExpression(int set, const char* name, const char* expression) {
  return rfsym_setSymbolExpression(defaultHandle(), set, name, expression);
}
int setSymbolExpressionX(int set, int position, const char* expression) {
  return rfsym_setSymbolExpressionX(defaultHandle(), set, position, expression);
}
int getSymbolIndex(int set, const char* name, int* position) {
  return rfsym_getSymbolIndex(defaultHandle(), set, name, position);
}
int getSymbolName(int set, int position, char* buffer, int size) {
  return rfsym_getSymbolName(defaultHandle(), set, position, buffer, size);
}
int isSymbol(int set, const char* name) { return rfsym_isSymbol(defaultHandle(), set, name); }
int isBasicSymbol(int set, const char* name) {
  return rfsym_isBasicSymbol(defaultHandle(), set, name);
}
int firstCurrentSymbol(int set) { return rfsym_firstCurrentSymbol(defaultHandle(), set); }
int lastCurrentSymbol(int set) { return rfsym_lastCurrentSymbol(defaultHandle(), set); }
int findCurrentSymbol(int set, const char* name) {
  return rfsym_findCurrentSymbol(defaultHandle(), set, name);
}
int findCurrentSymbolX(int set, int position) {
  return rfsym_findCurrentSymbolX(defaultHandle(), set, position);
}
int prevCurrentSymbol(int set) { return rfsym_prevCurrentSymbol(defaultHandle(), set); }
int nextCurrentSymbol(int set) { return rfsym_nextCurrentSymbol(defaultHandle(), set); }
int setCurrentSymbol(int set, const char* definition) {
  return rfsym_setCurrentSymbol(defaultHandle(), set, definition);
}
int clearCurrentSymbol(int set) { return rfsym_clearCurrentSymbol(defaultHandle(), set); }
int getCurrentSymbolName(int set, char* buffer, int size) {
  return rfsym_getCurrentSymbolName(defaultHandle(), set, buffer, size);
}
int getCurrentSymbolIndex(int set, int* position) {
  return rfsym_getCurrentSymbolIndex(defaultHandle(), set, position);
}
int getCurrentSymbolValue(int set, double* value) {
  return rfsym_getCurrentSymbolValue(defaultHandle(), set, value);
}
int getCurrentSymbolExpression(int set, char* buffer, unsigned size) {
  return rfsym_getCurrentSymbolExpression(defaultHandle(), set, buffer, size);
}
int addSymbol(int set, const char* name, const char* expression) {
  return rfsym_addSymbol(defaultHandle(), set, name, expression);
}
int newSymbolBeforeCurrent(int set) { return rfsym_newSymbolBeforeCurrent(defaultHandle(), set); }
int newSymbolAfterCurrent(int set) { return rfsym_newSymbolAfterCurrent(defaultHandle(), set); }
int insertSymbolBeforeCurrent(int set, const char* name, const char* expression) {
  return rfsym_insertSymbolBeforeCurrent(defaultHandle(), set, name, expression);
}
int insertSymbolAfterCurrent(int set, const char* name, const char* expression) {
  return rfsym_insertSymbolAfterCurrent(defaultHandle(), set, name, expression);
}
int insertSymbolBefore(int set, int position, const char* name, const char* expression) {
  return rfsym_insertSymbolBefore(defaultHandle(), set, position, name, expression);
}
int insertSymbolAfter(int set, int position, const char* name, const char* expression) {
  return rfsym_insertSymbolAfter(defaultHandle(), set, position, name, expression);
}
int deleteCurrentSymbol(int set) { return rfsym_deleteCurrentSymbol(defaultHandle(), set); }
int getSymbolUnit(int set, int* units) { return rfsym_getSymbolUnit(defaultHandle(), set, units); }
int setSymbolUnit(int set, const int* units) {
  return rfsym_setSymbolUnit(defaultHandle(), set, units);
}
int calculateExpression(int set, const char* expression, double* result) {
  return rfsym_calculateExpression(defaultHandle(), set, expression, result);
}
int evaluateExpression(int set, const char* expression, const char* name, double value,
                       double* result) {
  return rfsym_evaluateExpression(defaultHandle(), set, expression, name, value, result);
}
int evaluateExpressionMP(int set, const char* expression, int count, const char* const* names,
                         const double* values, double* result) {
  return rfsym_evaluateExpressionMP(defaultHandle(), set, expression, count, names, values, result);
}
int typeExpression(int set, const char* expression, int* type) {
  return rfsym_typeExpression(defaultHandle(), set, expression, type);
}
int inExpression(int set, const char* name, const char* expression) {
  return rfsym_inExpression(defaultHandle(), set, name, expression);
}
int replaceExpression(int set, const char* oldName, const char* newName, const char* expression,
                      char* buffer, int size) {
  return rfsym_replaceExpression(defaultHandle(), set, oldName, newName, expression, buffer, size);
}
int getSymbolDependency(int set, const char* name, char* buffer, int length, int* count) {
  return rfsym_getSymbolDependency(defaultHandle(), set, name, buffer, length, count);
}
int reduceExpression(int set, const char* expression, char* buffer, int size) {
  return rfsym_reduceExpression(defaultHandle(), set, expression, buffer, size);
}

}  // extern "C"
