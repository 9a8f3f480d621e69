// An expression that is one number, written so that it reads back as
// exactly the double it stands for, with the comment of the expression it
// replaces.
#pragma once

#include <string>
#include <string_view>

#include "language/limits.h"
#include "language/number.h"

namespace rfsym::interface {

// The part of a stored expression before its ";" comment.
inline std::string_view withoutComment(std::string_view expression) {
  return expression.substr(0, expression.find(';'));
}

// The shortest text that reads back as value, followed by the ";" comment
// of the stored expression it replaces.  A comment that would take the text past the longest expression is cut
// there.
inline std::string numberKeepingComment(std::string_view expression, double value) {
  std::string text = exactValueText(value);
  text.append(expression.substr(withoutComment(expression).size()));
  if (text.size() > kMaxExpressionLength) text.resize(kMaxExpressionLength);
  return text;
}

}  // namespace rfsym::interface
