// OpenGL 3.3 core entry points, called through the system's OpenGL library
// (which dispatches to whichever context is current, EGL's or the window's).
#pragma once

#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <GL/glcorearb.h>
