#pragma once

// The page's own fixed-function GL on WebGL 1: the immediate-mode calls the game makes
// (batches, colours, texture coordinates, vertices, matrices, texture binds, the enables it
// uses) are kept in the page's memory, and every batch goes into one vertex buffer that is
// uploaded once and drawn with as few WebGL draws as the state allows when the frame is
// shown (or earlier, before a call that WebGL has to see in order). A draw begins only where
// the primitive, the texture actually sampled, blending, the alpha test, the depth test,
// face culling or the matrices change; a batch drawn without a texture goes into the draw
// around it whatever texture is bound. The game's code calls the GL names as on the desktop;
// Gl.h maps them onto these functions in the page's build.
//
// All of the GL state the game relies on is held here (the program, the buffers, the
// enables, the matrices, the bindings), so that it is made again on the new context the
// browser gives after taking the old one away (remake). Texture names are the layer's own,
// so the names the game holds stay valid on the new context; the textures' pixels are the
// game's, which uploads them again.
//
// What WebGL cannot do is left out: polygon modes (the game draws outlines as lines in a
// page), the perspective hint and shade models (WebGL always interpolates perspective-correct
// and smooth).

#include <GLFW/glfw3.h>

namespace GlWeb {

void begin(GLenum mode);
void end();
void vertex2i(GLint x, GLint y);
void vertex2f(GLfloat x, GLfloat y);
void vertex2fv(const GLfloat* v);
void vertex3f(GLfloat x, GLfloat y, GLfloat z);
void vertex3fv(const GLfloat* v);
void texCoord2f(GLfloat u, GLfloat v);
void texCoord2fv(const GLfloat* v);
void color3f(GLfloat r, GLfloat g, GLfloat b);
void color3fv(const GLfloat* v);
void color4f(GLfloat r, GLfloat g, GLfloat b, GLfloat a);
void color4fv(const GLfloat* v);

void enable(GLenum cap);
void disable(GLenum cap);
void bindTexture(GLenum target, GLuint texture);
void texParameteri(GLenum target, GLenum name, GLint value);
void texImage2D(GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height, GLint border,
                GLenum format, GLenum type, const void* pixels);
void genTextures(GLsizei n, GLuint* textures);
void deleteTextures(GLsizei n, const GLuint* textures);

void matrixMode(GLenum mode);
void loadIdentity();
void pushMatrix();
void popMatrix();
void loadMatrixf(const GLfloat* m);
void multMatrixf(const GLfloat* m);
void ortho(GLdouble left, GLdouble right, GLdouble bottom, GLdouble top, GLdouble zNear, GLdouble zFar);
void frustum(GLdouble left, GLdouble right, GLdouble bottom, GLdouble top, GLdouble zNear, GLdouble zFar);

void alphaFunc(GLenum func, GLclampf ref);
void blendFunc(GLenum source, GLenum destination);
void cullFace(GLenum face);
void depthFunc(GLenum func);
void depthMask(GLboolean flag);
void depthRange(GLclampd zNear, GLclampd zFar);
void clearColor(GLclampf r, GLclampf g, GLclampf b, GLclampf a);
void clearDepth(GLclampd depth);
void clear(GLbitfield mask);
void viewport(GLint x, GLint y, GLsizei width, GLsizei height);
void polygonMode(GLenum face, GLenum mode);

// Draws what the frame has kept: the page calls it at the end of each page frame, before the
// browser shows the canvas.
void finishFrame();

// Draws what the frame has kept, then shows the frame.
void swapBuffers(GLFWwindow* window);

// After the browser has given the canvas a new context in place of the one it took away:
// makes the program, the buffers and their state again on it and forgets the old context's
// textures (each of the game's texture names gets a new one when next bound), keeping every
// setting the game has made in the layer. The GL state the game set on WebGL itself (the
// viewport, blending, depth, clear values) and the textures' pixels are the game's to give
// again. False when WebGL reports a fault or the context is gone again.
bool remake();

// Draws what is kept and takes WebGL's error flags: true when none was set and the context
// is there, false after any fault since the last look.
bool faultless();

} // namespace GlWeb

#ifndef QUORVEL_GL_WEB_LAYER
#define glBegin GlWeb::begin
#define glEnd GlWeb::end
#define glVertex2i GlWeb::vertex2i
#define glVertex2f GlWeb::vertex2f
#define glVertex2fv GlWeb::vertex2fv
#define glVertex3f GlWeb::vertex3f
#define glVertex3fv GlWeb::vertex3fv
#define glTexCoord2f GlWeb::texCoord2f
#define glTexCoord2fv GlWeb::texCoord2fv
#define glColor3f GlWeb::color3f
#define glColor3fv GlWeb::color3fv
#define glColor4f GlWeb::color4f
#define glColor4fv GlWeb::color4fv
#define glEnable GlWeb::enable
#define glDisable GlWeb::disable
#define glBindTexture GlWeb::bindTexture
#define glTexParameteri GlWeb::texParameteri
#define glTexImage2D GlWeb::texImage2D
#define glGenTextures GlWeb::genTextures
#define glDeleteTextures GlWeb::deleteTextures
#define glMatrixMode GlWeb::matrixMode
#define glLoadIdentity GlWeb::loadIdentity
#define glPushMatrix GlWeb::pushMatrix
#define glPopMatrix GlWeb::popMatrix
#define glLoadMatrixf GlWeb::loadMatrixf
#define glMultMatrixf GlWeb::multMatrixf
#define glOrtho GlWeb::ortho
#define glFrustum GlWeb::frustum
#define glAlphaFunc GlWeb::alphaFunc
#define glBlendFunc GlWeb::blendFunc
#define glCullFace GlWeb::cullFace
#define glDepthFunc GlWeb::depthFunc
#define glDepthMask GlWeb::depthMask
#define glDepthRange GlWeb::depthRange
#define glClearColor GlWeb::clearColor
#define glClearDepth GlWeb::clearDepth
#define glClear GlWeb::clear
#define glViewport GlWeb::viewport
#define glPolygonMode GlWeb::polygonMode
#define glfwSwapBuffers GlWeb::swapBuffers
#endif
