// A chart drawn as an SVG document, rendered to PNG bytes.
#pragma once

#include <string>

namespace rfsym::tool {

// The PNG image of svg at its own size; throws ToolError when the document
// cannot be rendered.
std::string renderPng(const std::string& svg);

}  // namespace rfsym::tool
