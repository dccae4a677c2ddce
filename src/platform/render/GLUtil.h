#pragma once
// Small GL helpers shared by the renderer's passes.
#include <cstdint>
#include <string>

#include "platform/gl/GL.h"

namespace eng::gl {

// Compiles and links a vertex + fragment program; logs the compiler's text and returns 0 on error.
// `fragmentPrefix` (functions the fragment shader calls) goes in front of its source, and
// `defines` (#define lines: shaders::Defines) in front of both.
GLuint Program(const char* name, const char* vertexSource, const char* fragmentSource, const char* fragmentPrefix = nullptr,
               const char* defines = nullptr);
// Uploads a one-channel coverage picture (glyphs) to the bound 2D texture so that it samples as
// white with the coverage as alpha: the whole level when `allocate`, else the given rows.
void UploadCoverage(int x, int y, int w, int h, const uint8_t* coverage, bool allocate);

// A float RGB format that filters linearly on every back end (WebGL2 filters 32-bit floats
// only with an extension).
#if defined(DUEL_GLES)
constexpr GLenum kFilterableFloatRGB = GL_RGB16F;
#else
constexpr GLenum kFilterableFloatRGB = GL_RGB32F;
#endif

// Logs pending GL errors with a context label; true if there were none.
bool CheckErrors(const char* where);

}  // namespace eng::gl
