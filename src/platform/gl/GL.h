#pragma once
// OpenGL 3.3 core entry points. The system GL library exports the core functions, so they are
// declared through the extension header's prototypes instead of a loader.
#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <GL/gl.h>
#include <GL/glext.h>
