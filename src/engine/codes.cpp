#include "engine/codes.h"

#include <cstring>

#include "language/limits.h"

namespace rfsym::engine {

namespace {

// Codes with a message of their own; every other code reads "Syntax error".
constexpr CodeText kMessages[] = {
    {0, ""},
    {7, "Symbol '%s' is not defined"},
    {13, "Symbol can not be defined again"},
    {16, "Symbol can not be deleted"},
    {17, "Symbol '%s' can not be renamed"},
    {23, "Argument out of range"},
    {24, "Symbol name error"},
    {25, "Symbol file can not be written"},
    {26, "Symbol file can not be read"},
    {27, "Not allowed during an evaluation"},
    {28, "Symbol file can not be replaced whole"},
    {29, "Frequency callbacks nested too deeply"},
    {34, "Invalid argument"},
    {35, "Frequency callback failed"},
    {36, "Function '%s' failed"},
    {37, "A built-in function has that name"},
    {40, "Target not reached inside the bounds"},
    {41, "Solution not found within the iterations"},
    {42, "Symbol '%s' can not be varied"},
    {101, "Read frequency file - No File "},
    {102, "Read frequency file - No Structure"},
    {103, "Read frequency file - Cannot copy file"},
    {104, "Read frequency file - Bad file format"},
    {105, "Read frequency file - Empty file"},
    {106, "Read frequency file - Negative frequency"},
    {107, "Read frequency file - Frequency array non-increasing"},
};

}  // namespace

const char* messageTemplate(int code) { return textOf(kMessages, code, "Syntax error"); }

void composeMessage(int code, const char* name, char* out, std::size_t outSize) {
  char composed[kMessageLength + 1];
  std::size_t n = 0;
  auto put = [&](char c) {
    if (n < kMessageLength) composed[n++] = c;
  };
  for (const char* t = messageTemplate(code); *t; ++t) {
    if (t[0] == '%' && t[1] == 's') {  // the recorded name, copied as text
      for (const char* s = name ? name : ""; *s; ++s) put(*s);
      ++t;
    } else {
      put(*t);
    }
  }
  std::size_t copy = n < outSize - 1 ? n : outSize - 1;
  std::memcpy(out, composed, copy);
  out[copy] = '\0';
}

}  // namespace rfsym::engine
