#pragma once
// Small GL helpers shared by the renderer's passes.
#include <string>

#include "platform/gl/GL.h"

namespace eng::gl {

// Compiles and links a vertex + fragment program; logs the compiler's text and returns 0 on error.
GLuint Program(const char* name, const char* vertexSource, const char* fragmentSource);
// Logs pending GL errors with a context label; true if there were none.
bool CheckErrors(const char* where);

}  // namespace eng::gl
