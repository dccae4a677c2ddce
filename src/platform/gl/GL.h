#pragma once
// The GL entry points: OpenGL 3.3 core on the desktop (the system GL library exports the core
// functions, so they are declared through the extension header's prototypes instead of a
// loader), OpenGL ES 3.0 in the browser (WebGL2).
#if defined(__EMSCRIPTEN__)
#include <GLES3/gl3.h>
#define DUEL_GLES 1
#else
#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <GL/gl.h>
#include <GL/glext.h>
#endif
