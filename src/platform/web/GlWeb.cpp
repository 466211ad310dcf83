#define QUORVEL_GL_WEB_LAYER
#define GL_GLEXT_PROTOTYPES
#include "platform/web/GlWeb.h"

#include <emscripten/html5_webgl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

// WebGL's names for what desktop GL 1.x calls glClearDepth and glDepthRange.
extern "C" {
void glClearDepthf(GLclampf depth);
void glDepthRangef(GLclampf zNear, GLclampf zFar);
}

namespace GlWeb {
namespace {

using Matrix = std::array<float, 16>; // column-major, as GL takes it

// The diagonal sits at 0, 5, 10 and 15, and a translation would sit at 12, 13 and 14.
constexpr Matrix identity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Gives a times b, so a corner is transformed by b first and then by a. The result is built in its
// own matrix, which lets a caller assign it back to one of the operands.
Matrix product(const Matrix& a, const Matrix& b) {
    Matrix m{};
    for (int column = 0; column < 4; ++column) {
        for (int row = 0; row < 4; ++row) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) {
                // Element (row, column) is at column * 4 + row: for row 1, column 2 this sums
                // a[1], a[5], a[9], a[13] times b[8] to b[11].
                sum += a[k * 4 + row] * b[column * 4 + k];
            }
            m[column * 4 + row] = sum;
        }
    }
    return m;
}

// One corner as the buffer holds it. A corner drawn without a texture has a texture
// coordinate of -1, which no texture coordinate of the game's reaches: the shader leaves the
// texture out there, so such corners share a draw with textured ones.
struct Vertex {
    // The three arrays are nine floats, 36 bytes a corner. setUp describes this layout to GL with
    // offsetof, so a new field needs an attribute there and an input in the vertex shader.
    float position[3];
    float texCoord[2];
    float colour[4];
};

// The shader compares the x coordinate with -0.5. All corners of an untextured shape carry -1, so
// the interpolated value stays -1 across the whole shape.
constexpr float untextured = -1.0f;

// What a draw is drawn with, besides its corners.
struct DrawState {
    GLuint texture = 0; // 0: none of the draw's corners samples a texture
    bool blend = false;
    bool alphaTest = false;
    bool depthTest = false;
    bool cullFace = false;
    int matrix = 0; // index into Layer::matrices
};

// A run of neighbouring corners drawn by one GL call. Because first and count are in indices for
// quads and in corners otherwise, two draws can be compared or joined only when their indexed
// flags agree.
struct Draw {
    GLenum mode;   // GL_TRIANGLES for quads, drawn through the quad indices
    GLsizei first; // the first corner, or for quads the first index
    GLsizei count; // corners, or for quads indices
    bool indexed;
    DrawState state;
};

// Quads become two triangles each, (0, 1, 3) and (1, 2, 3), through a fixed index buffer:
// quad q's corners are 4q to 4q + 3 of the vertex buffer. 16-bit indices reach 65,536
// corners; a frame with more is drawn in parts, each uploaded and drawn in turn.
constexpr std::size_t maxCorners = 65536;

const char* const vertexShader = R"(
attribute vec3 position;
attribute vec2 texCoord;
attribute vec4 colour;
uniform mat4 transform;
varying vec2 fragmentTexCoord;
varying vec4 fragmentColour;
void main() {
    fragmentTexCoord = texCoord;
    fragmentColour = colour;
    gl_Position = transform * vec4(position, 1.0);
}
)";

// The alpha test keeps a fragment whose alpha is at least alphaReference (GL_GEQUAL), or
// above it (GL_GREATER); with the test off the reference is below any alpha.
const char* const fragmentShader = R"(
#ifdef GL_FRAGMENT_PRECISION_HIGH
precision highp float;
#else
precision mediump float;
#endif
uniform sampler2D texture;
uniform float alphaReference;
uniform float alphaStrict;
varying vec2 fragmentTexCoord;
varying vec4 fragmentColour;
void main() {
    vec4 colour = fragmentColour;
    if (fragmentTexCoord.x > -0.5) {
        colour *= texture2D(texture, fragmentTexCoord);
    }
    if (colour.a < alphaReference || (alphaStrict > 0.5 && colour.a == alphaReference)) {
        discard;
    }
    gl_FragColor = colour;
}
)";

struct Layer {
    bool ready = false;
    GLuint program = 0;
    GLuint vertexBuffer = 0;
    GLuint indexBuffer = 0;
    std::size_t vertexBufferBytes = 0;
    GLint transformLocation = -1;
    GLint alphaReferenceLocation = -1;
    GLint alphaStrictLocation = -1;

    // What the game has set.
    GLenum matrixMode = GL_MODELVIEW;
    // Each stack starts with one identity matrix and popMatrix keeps the last one, so back() is
    // valid at any time.
    std::vector<Matrix> projection{identity};
    std::vector<Matrix> modelView{identity};
    // Set by whatever alters the top of a stack, and cleared by end once it has multiplied the two
    // tops.
    bool matricesChanged = true;
    GLuint boundTexture = 0;
    bool texturing = false;
    bool blend = false;
    bool alphaTest = false;
    bool depthTest = false;
    bool cullFace = false;
    GLenum alphaFunction = GL_ALWAYS;
    float alphaReference = 0.0f;
    float colour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float texCoord[2] = {0.0f, 0.0f};

    // The batch being given.
    GLenum batchMode = 0;
    bool batchOpen = false;
    // Fixed by begin for the whole batch, since it decides which texture coordinates addVertex
    // stores.
    bool batchTextured = false;
    // Index in vertices of the batch's first corner; end subtracts it from the size to count the
    // corners.
    std::size_t batchStart = 0;

    // What is kept until the next flush.
    std::vector<Vertex> vertices;
    std::vector<Draw> draws;
    // Projection times model view, one entry per change. Draws refer to entries by index, so this
    // list and draws have to be emptied together.
    std::vector<Matrix> matrices;

    // The game's texture names: entry n is name n's WebGL texture on the context of now (0
    // until it is first needed there), or deleted. The names stay the game's when WebGL's
    // textures are lost with their context: each gets a new WebGL texture the next time it is
    // bound for an upload or a draw.
    struct TextureName {
        bool live = false;
        GLuint webGl = 0;
    };
    std::vector<TextureName> textureNames{TextureName{}};

    // What WebGL has been given (textures by the game's names).
    GLuint glTexture = 0;
    // These start as false because blending, depth test and culling are off in a new GL context.
    bool glBlend = false;
    bool glDepthTest = false;
    bool glCullFace = false;
    Matrix glTransform{};
    // The uniforms have no value from this layer until the first draw, so this flag and glAlphaSet
    // force the first upload whatever the cached values are.
    bool glTransformSet = false;
    float glAlphaReference = 0.0f;
    float glAlphaStrict = 0.0f;
    bool glAlphaSet = false;
};

Layer layer;

bool contextLost() {
    return emscripten_is_webgl_context_lost(emscripten_webgl_get_current_context()) != EM_FALSE;
}

// Takes every error WebGL has recorded; true when there was one. WebGL reports a lost context
// once, so this ends.
bool takeErrors() {
    bool any = false;
    for (int i = 0; i < 64 && glGetError() != GL_NO_ERROR; ++i) {
        any = true;
    }
    return any;
}

GLuint compile(GLenum type, const char* source) {
    const GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    return shader;
}

// Makes the program, the buffers and their bindings on the context of now. False when
// WebGL reports a fault (a shader or the program that would not build, any GL error) or the
// context is gone again.
bool setUp() {
    if (layer.ready) {
        return true;
    }
    layer.ready = true;
    const GLuint program = glCreateProgram();
    const GLuint vertex = compile(GL_VERTEX_SHADER, vertexShader);
    const GLuint fragment = compile(GL_FRAGMENT_SHADER, fragmentShader);
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    glBindAttribLocation(program, 0, "position");
    glBindAttribLocation(program, 1, "texCoord");
    glBindAttribLocation(program, 2, "colour");
    glLinkProgram(program);
    GLint vertexBuilt = GL_FALSE;
    GLint fragmentBuilt = GL_FALSE;
    GLint linked = GL_FALSE;
    glGetShaderiv(vertex, GL_COMPILE_STATUS, &vertexBuilt);
    glGetShaderiv(fragment, GL_COMPILE_STATUS, &fragmentBuilt);
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    glUseProgram(program);
    layer.program = program;
    layer.transformLocation = glGetUniformLocation(program, "transform");
    layer.alphaReferenceLocation = glGetUniformLocation(program, "alphaReference");
    layer.alphaStrictLocation = glGetUniformLocation(program, "alphaStrict");
    glUniform1i(glGetUniformLocation(program, "texture"), 0);

    std::vector<std::uint16_t> indices(maxCorners / 4 * 6);
    for (std::size_t q = 0; q < maxCorners / 4; ++q) {
        const auto first = static_cast<std::uint16_t>(4 * q);
        const std::uint16_t quad[6] = {first,
                                       static_cast<std::uint16_t>(first + 1),
                                       static_cast<std::uint16_t>(first + 3),
                                       static_cast<std::uint16_t>(first + 1),
                                       static_cast<std::uint16_t>(first + 2),
                                       static_cast<std::uint16_t>(first + 3)};
        std::copy(quad, quad + 6, indices.begin() + static_cast<std::ptrdiff_t>(6 * q));
    }
    glGenBuffers(1, &layer.indexBuffer);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, layer.indexBuffer);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(std::uint16_t)),
                 indices.data(), GL_STATIC_DRAW);

    glGenBuffers(1, &layer.vertexBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, layer.vertexBuffer);
    const auto stride = static_cast<GLsizei>(sizeof(Vertex));
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(Vertex, position)));
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(Vertex, texCoord)));
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(Vertex, colour)));

    layer.vertices.reserve(16384);
    layer.draws.reserve(1024);
    layer.matrices.reserve(16);
    const bool fault = takeErrors();
    return program != 0 && vertexBuilt == GL_TRUE && fragmentBuilt == GL_TRUE && linked == GL_TRUE &&
           !fault && !contextLost();
}

// The WebGL texture of the game's texture name, made on first need; 0 for no texture.
GLuint webGlTexture(GLuint name) {
    if (name == 0 || name >= layer.textureNames.size() || !layer.textureNames[name].live) {
        return 0;
    }
    Layer::TextureName& entry = layer.textureNames[name];
    if (entry.webGl == 0) {
        glGenTextures(1, &entry.webGl);
    }
    return entry.webGl;
}

// current is the cached WebGL state and is updated along with the call. Switching one of these
// capabilities elsewhere would leave the cache wrong and later changes could be skipped.
void setCapability(bool& current, bool wanted, GLenum cap) {
    if (current != wanted) {
        current = wanted;
        if (wanted) {
            glEnable(cap);
        } else {
            glDisable(cap);
        }
    }
}

void bindForGl(GLuint texture) {
    if (layer.glTexture != texture) {
        layer.glTexture = texture;
        glBindTexture(GL_TEXTURE_2D, webGlTexture(texture));
    }
}

// Draws everything kept so far, in the order given, and starts an empty frame part.
void flush() {
    // Corners can be left without a draw, for instance one corner of an unfinished line. They are
    // dropped here so that the next part starts at corner 0.
    if (layer.draws.empty()) {
        layer.vertices.clear();
        layer.matrices.clear();
        return;
    }
    setUp();
    const std::size_t bytes = layer.vertices.size() * sizeof(Vertex);
    // The buffer grows to at least twice its size, so slowly growing frames do not reallocate each
    // time: with 1,000 bytes held, a need for 1,200 allocates 2,000. It never shrinks.
    if (bytes > layer.vertexBufferBytes) {
        layer.vertexBufferBytes = std::max(bytes, layer.vertexBufferBytes * 2);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(layer.vertexBufferBytes), nullptr,
                     GL_STREAM_DRAW);
    }
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), layer.vertices.data());
    for (const Draw& draw : layer.draws) {
        const DrawState& state = draw.state;
        // A draw without a texture leaves the earlier binding alone, as its corners make the
        // shader skip the sample.
        if (state.texture != 0) {
            bindForGl(state.texture);
        }
        setCapability(layer.glBlend, state.blend, GL_BLEND);
        setCapability(layer.glDepthTest, state.depthTest, GL_DEPTH_TEST);
        setCapability(layer.glCullFace, state.cullFace, GL_CULL_FACE);
        const Matrix& transform = layer.matrices[static_cast<std::size_t>(state.matrix)];
        // Consecutive draws often share a matrix, even across flushes, so the sixteen floats are
        // compared before they are sent.
        if (!layer.glTransformSet || transform != layer.glTransform) {
            layer.glTransform = transform;
            layer.glTransformSet = true;
            glUniformMatrix4fv(layer.transformLocation, 1, GL_FALSE, transform.data());
        }
        float reference = -1.0f;
        float strict = 0.0f;
        // The draw knows only whether the test is on. Function and reference come from the layer
        // as it is now, which is right because alphaFunc flushes before changing them. GL_ALWAYS
        // counts as the test being off.
        if (state.alphaTest && layer.alphaFunction != GL_ALWAYS) {
            reference = layer.alphaReference;
            strict = layer.alphaFunction == GL_GREATER ? 1.0f : 0.0f;
        }
        if (!layer.glAlphaSet || reference != layer.glAlphaReference) {
            glUniform1f(layer.alphaReferenceLocation, reference);
            layer.glAlphaReference = reference;
        }
        if (!layer.glAlphaSet || strict != layer.glAlphaStrict) {
            glUniform1f(layer.alphaStrictLocation, strict);
            layer.glAlphaStrict = strict;
        }
        layer.glAlphaSet = true;
        if (draw.indexed) {
            // With a bound index buffer the last argument is a byte offset: indices are two bytes
            // each, so first = 12 becomes offset 24.
            glDrawElements(GL_TRIANGLES, draw.count, GL_UNSIGNED_SHORT,
                           reinterpret_cast<const void*>(static_cast<std::uintptr_t>(draw.first) * 2));
        } else {
            glDrawArrays(draw.mode, draw.first, draw.count);
        }
    }
    layer.vertices.clear();
    layer.draws.clear();
    layer.matrices.clear();
}

// The reference points into a stack and is lost when that stack grows. Callers that write through
// it must set matricesChanged themselves.
Matrix& currentMatrix() {
    return layer.matrixMode == GL_PROJECTION ? layer.projection.back() : layer.modelView.back();
}

// Multiplies on the right, as GL does, so the newest transformation is the first to act on a
// corner.
void changeMatrix(const Matrix& by) {
    Matrix& m = currentMatrix();
    m = product(m, by);
    layer.matricesChanged = true;
}

// The shared end of all the vertex calls. It copies the current colour and texture coordinate into
// the corner, so these have to be set before the vertex; a vertex outside begin and end is
// ignored.
void addVertex(float x, float y, float z) {
    if (!layer.batchOpen) {
        return;
    }
    // Only quads are drawn through the 16-bit indices, so only they are split here. The batch is
    // closed before the flush, because flush draws recorded draws and would otherwise discard
    // these corners.
    if (layer.batchMode == GL_QUADS && layer.vertices.size() == maxCorners) {
        // The quad indices end here (a whole number of quads): the batch goes on in a new
        // part of the frame.
        end();
        flush();
        begin(GL_QUADS);
    }
    Vertex v;
    v.position[0] = x;
    v.position[1] = y;
    v.position[2] = z;
    if (layer.batchTextured) {
        v.texCoord[0] = layer.texCoord[0];
        v.texCoord[1] = layer.texCoord[1];
    } else {
        v.texCoord[0] = untextured;
        v.texCoord[1] = untextured;
    }
    std::memcpy(v.colour, layer.colour, sizeof v.colour);
    layer.vertices.push_back(v);
}

float clamped(float c) {
    return std::min(std::max(c, 0.0f), 1.0f);
}

// Whether a draw of `later`'s state can be added to a draw of `earlier`'s: the same state,
// where a draw without a texture takes the other's.
bool sameState(DrawState& earlier, const DrawState& later) {
    if (earlier.blend != later.blend || earlier.alphaTest != later.alphaTest ||
        earlier.depthTest != later.depthTest || earlier.cullFace != later.cullFace ||
        earlier.matrix != later.matrix) {
        return false;
    }
    // Two different textures keep draws apart, but 0 matches either side. The caller must then
    // copy the later texture into the joined draw if the earlier one had none.
    if (earlier.texture != 0 && later.texture != 0 && earlier.texture != later.texture) {
        return false;
    }
    return true;
}

} // namespace

// A begin inside an open batch is ignored, and the first batch goes on with its own mode.
void begin(GLenum mode) {
    if (layer.batchOpen) {
        return;
    }
    // Room for at least one quad is made before padding: at 65,534 corners a quad would end beyond
    // the index range, so the part is drawn and the list restarts at 0.
    if (mode == GL_QUADS && layer.vertices.size() + 4 > maxCorners) {
        flush();
    }
    layer.batchMode = mode;
    layer.batchOpen = true;
    layer.batchTextured = layer.texturing && layer.boundTexture != 0;
    // With 6 corners in the list, two blank ones are added and the quad starts at corner 8. No
    // draw covers the blank corners.
    if (mode == GL_QUADS) {
        // A quad's corners start at a multiple of 4, where the quad indices expect them.
        while (layer.vertices.size() % 4 != 0) {
            layer.vertices.push_back(Vertex{});
        }
    }
    layer.batchStart = layer.vertices.size();
}

// Turns the corners since begin into a draw. Blend, alpha test, depth test, culling and matrix are
// taken as they stand at this point, not at begin.
void end() {
    if (!layer.batchOpen) {
        return;
    }
    layer.batchOpen = false;
    const std::size_t corners = layer.vertices.size() - layer.batchStart;
    // An empty list needs an entry even when no matrix changed, because flush has emptied it and
    // the draw needs an index.
    if (layer.matricesChanged || layer.matrices.empty()) {
        const Matrix transform = product(layer.projection.back(), layer.modelView.back());
        // A matrix that was changed and then restored gives the same product, so it keeps the same
        // index and the draws can still join.
        if (layer.matrices.empty() || layer.matrices.back() != transform) {
            layer.matrices.push_back(transform);
        }
        layer.matricesChanged = false;
    }
    DrawState state;
    state.texture = layer.batchTextured ? layer.boundTexture : 0;
    state.blend = layer.blend;
    state.alphaTest = layer.alphaTest;
    state.depthTest = layer.depthTest;
    state.cullFace = layer.cullFace;
    state.matrix = static_cast<int>(layer.matrices.size()) - 1;

    Draw draw{};
    draw.state = state;
    switch (layer.batchMode) {
    case GL_QUADS:
        draw.mode = GL_TRIANGLES;
        draw.indexed = true;
        // Four corners use six indices, so a batch starting at corner 8 starts at index 12. Nine
        // corners give a count of 12: the division drops the corner that completes no quad.
        draw.first = static_cast<GLsizei>(layer.batchStart / 4 * 6);
        draw.count = static_cast<GLsizei>(corners / 4 * 6);
        break;
    case GL_LINES:
        draw.mode = GL_LINES;
        draw.first = static_cast<GLsizei>(layer.batchStart);
        // Rounding down to whole lines keeps a stray corner from pairing with the next batch's
        // first one after a join: 5 corners draw 2 lines.
        draw.count = static_cast<GLsizei>(corners / 2 * 2);
        break;
    case GL_TRIANGLES:
        draw.mode = GL_TRIANGLES;
        draw.first = static_cast<GLsizei>(layer.batchStart);
        draw.count = static_cast<GLsizei>(corners / 3 * 3);
        break;
    default:
        // Strips, fans, loops and points are drawn as given, a draw each.
        draw.mode = layer.batchMode == GL_POLYGON ? GL_TRIANGLE_FAN : layer.batchMode;
        draw.first = static_cast<GLsizei>(layer.batchStart);
        draw.count = static_cast<GLsizei>(corners);
        break;
    }
    if (draw.count == 0) {
        return;
    }
    // Separate lines, triangles and quads can follow one another in a single draw. Joined strips
    // or fans would be connected to each other, so they are kept apart.
    const bool joinable =
        layer.batchMode == GL_QUADS || layer.batchMode == GL_LINES || layer.batchMode == GL_TRIANGLES;
    if (joinable && !layer.draws.empty()) {
        Draw& last = layer.draws.back();
        // The new draw has to start exactly where the last one stops. Quads at corners 0 and 4
        // have first 0 and 6 with count 6 each, so they become one draw of 12; a gap left by
        // padding or dropped corners prevents the join.
        if (last.mode == draw.mode && last.indexed == draw.indexed && last.first + last.count == draw.first &&
            sameState(last.state, state)) {
            if (last.state.texture == 0) {
                last.state.texture = state.texture;
            }
            last.count += draw.count;
            return;
        }
    }
    layer.draws.push_back(draw);
}

void vertex2i(GLint x, GLint y) {
    addVertex(static_cast<float>(x), static_cast<float>(y), 0.0f);
}
void vertex2f(GLfloat x, GLfloat y) {
    addVertex(x, y, 0.0f);
}
void vertex2fv(const GLfloat* v) {
    addVertex(v[0], v[1], 0.0f);
}
void vertex3f(GLfloat x, GLfloat y, GLfloat z) {
    addVertex(x, y, z);
}
void vertex3fv(const GLfloat* v) {
    addVertex(v[0], v[1], v[2]);
}
// Kept until the next call, so several corners can share one coordinate. It is stored in a corner
// only when the batch is textured.
void texCoord2f(GLfloat u, GLfloat v) {
    layer.texCoord[0] = u;
    layer.texCoord[1] = v;
}
void texCoord2fv(const GLfloat* v) {
    texCoord2f(v[0], v[1]);
}
// Clamping to 0 to 1 is needed here because colours are stored as floats, and it also keeps alpha
// above the -1 that stands for no alpha test.
void color4f(GLfloat r, GLfloat g, GLfloat b, GLfloat a) {
    layer.colour[0] = clamped(r);
    layer.colour[1] = clamped(g);
    layer.colour[2] = clamped(b);
    layer.colour[3] = clamped(a);
}
void color3f(GLfloat r, GLfloat g, GLfloat b) {
    color4f(r, g, b, 1.0f);
}
void color3fv(const GLfloat* v) {
    color4f(v[0], v[1], v[2], 1.0f);
}
void color4fv(const GLfloat* v) {
    color4f(v[0], v[1], v[2], v[3]);
}

// The named capabilities are recorded per draw and cost no flush. Texturing and the alpha test are
// not WebGL capabilities at all; the shader does their work.
void enable(GLenum cap) {
    switch (cap) {
    case GL_TEXTURE_2D:
        layer.texturing = true;
        break;
    case GL_BLEND:
        layer.blend = true;
        break;
    case GL_ALPHA_TEST:
        layer.alphaTest = true;
        break;
    case GL_DEPTH_TEST:
        layer.depthTest = true;
        break;
    case GL_CULL_FACE:
        layer.cullFace = true;
        break;
    default:
        // Other capabilities are not part of a draw's state, so the draws already given must go
        // out before the switch.
        flush();
        glEnable(cap);
        break;
    }
}

void disable(GLenum cap) {
    switch (cap) {
    case GL_TEXTURE_2D:
        layer.texturing = false;
        break;
    case GL_BLEND:
        layer.blend = false;
        break;
    case GL_ALPHA_TEST:
        layer.alphaTest = false;
        break;
    case GL_DEPTH_TEST:
        layer.depthTest = false;
        break;
    case GL_CULL_FACE:
        layer.cullFace = false;
        break;
    default:
        flush();
        glDisable(cap);
        break;
    }
}

// Only noted here: WebGL hears of it when a draw samples the texture or a texture call needs it.
void bindTexture(GLenum target, GLuint texture) {
    if (target == GL_TEXTURE_2D) {
        layer.boundTexture = texture;
    }
}

// Draws already given must still sample with the old parameters, hence the flush. The noted
// texture may not be bound in WebGL yet, so it is bound before the call.
void texParameteri(GLenum target, GLenum name, GLint value) {
    flush();
    bindForGl(layer.boundTexture);
    glTexParameteri(target, name, value);
}

void texImage2D(GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height, GLint border,
                GLenum format, GLenum type, const void* pixels) {
    // Kept draws may use the texture's present image, so they are drawn before it is replaced.
    flush();
    bindForGl(layer.boundTexture);
    glTexImage2D(target, level, internalFormat, width, height, border, format, type, pixels);
}

void genTextures(GLsizei n, GLuint* textures) {
    for (GLsizei i = 0; i < n; ++i) {
        textures[i] = static_cast<GLuint>(layer.textureNames.size());
        layer.textureNames.push_back(Layer::TextureName{true, 0});
    }
}

void deleteTextures(GLsizei n, const GLuint* textures) {
    flush();
    for (GLsizei i = 0; i < n; ++i) {
        const GLuint name = textures[i];
        if (name == layer.glTexture) {
            layer.glTexture = 0;
        }
        if (name == layer.boundTexture) {
            layer.boundTexture = 0;
        }
        if (name != 0 && name < layer.textureNames.size() && layer.textureNames[name].live) {
            Layer::TextureName& entry = layer.textureNames[name];
            if (entry.webGl != 0) {
                glDeleteTextures(1, &entry.webGl);
            }
            entry = Layer::TextureName{};
        }
    }
}

void matrixMode(GLenum mode) {
    layer.matrixMode = mode;
}

void loadIdentity() {
    currentMatrix() = identity;
    layer.matricesChanged = true;
}

void pushMatrix() {
    std::vector<Matrix>& stack = layer.matrixMode == GL_PROJECTION ? layer.projection : layer.modelView;
    // The copy equals the old top, so the combined matrix is unchanged and matricesChanged is left
    // as it is.
    stack.push_back(stack.back());
}

void popMatrix() {
    std::vector<Matrix>& stack = layer.matrixMode == GL_PROJECTION ? layer.projection : layer.modelView;
    // A pop too many is ignored, which keeps the stack from becoming empty.
    if (stack.size() > 1) {
        stack.pop_back();
        layer.matricesChanged = true;
    }
}

void loadMatrixf(const GLfloat* m) {
    std::copy(m, m + 16, currentMatrix().begin());
    layer.matricesChanged = true;
}

void multMatrixf(const GLfloat* m) {
    Matrix by;
    std::copy(m, m + 16, by.begin());
    changeMatrix(by);
}

// Maps the box to -1 to 1 on each axis. With left 0, right 800, bottom 600 and top 0, x = 800
// gives 0.0025 * 800 - 1 = 1 and y = 0 gives 1, the top edge. Opposite sides must differ, as their
// differences are divisors.
void ortho(GLdouble left, GLdouble right, GLdouble bottom, GLdouble top, GLdouble zNear, GLdouble zFar) {
    Matrix m = identity;
    m[0] = static_cast<float>(2.0 / (right - left));
    m[5] = static_cast<float>(2.0 / (top - bottom));
    m[10] = static_cast<float>(-2.0 / (zFar - zNear));
    m[12] = static_cast<float>(-(right + left) / (right - left));
    m[13] = static_cast<float>(-(top + bottom) / (top - bottom));
    m[14] = static_cast<float>(-(zFar + zNear) / (zFar - zNear));
    changeMatrix(m);
}

// The -1 at index 11 makes w equal to -z, so the later division by w shrinks distant things. With
// zNear 1 and zFar 3, m[10] is -2 and m[14] is -3: z = -1 gives -1 / 1 = -1, and z = -3 gives 3 /
// 3 = 1.
void frustum(GLdouble left, GLdouble right, GLdouble bottom, GLdouble top, GLdouble zNear, GLdouble zFar) {
    Matrix m{};
    m[0] = static_cast<float>(2.0 * zNear / (right - left));
    m[5] = static_cast<float>(2.0 * zNear / (top - bottom));
    m[8] = static_cast<float>((right + left) / (right - left));
    m[9] = static_cast<float>((top + bottom) / (top - bottom));
    m[10] = static_cast<float>(-(zFar + zNear) / (zFar - zNear));
    m[11] = -1.0f;
    m[14] = static_cast<float>(-2.0 * zFar * zNear / (zFar - zNear));
    changeMatrix(m);
}

void alphaFunc(GLenum func, GLclampf ref) {
    flush();
    layer.alphaFunction = func;
    layer.alphaReference = clamped(ref);
}

// Passed straight to WebGL and not recorded in draws, so what was given under the old function is
// drawn first. The same holds for culling face, depth function, depth mask, depth range and
// viewport below.
void blendFunc(GLenum source, GLenum destination) {
    flush();
    glBlendFunc(source, destination);
}

void cullFace(GLenum face) {
    flush();
    glCullFace(face);
}

void depthFunc(GLenum func) {
    flush();
    glDepthFunc(func);
}

void depthMask(GLboolean flag) {
    flush();
    glDepthMask(flag);
}

void depthRange(GLclampd zNear, GLclampd zFar) {
    flush();
    glDepthRangef(static_cast<GLclampf>(zNear), static_cast<GLclampf>(zFar));
}

void clearColor(GLclampf r, GLclampf g, GLclampf b, GLclampf a) {
    flush();
    glClearColor(r, g, b, a);
}

void clearDepth(GLclampd depth) {
    flush();
    glClearDepthf(static_cast<GLclampf>(depth));
}

// Draws given before the clear have to reach the canvas first; drawn later, they would appear on
// top of the cleared picture.
void clear(GLbitfield mask) {
    flush();
    glClear(mask);
}

void viewport(GLint x, GLint y, GLsizei width, GLsizei height) {
    flush();
    glViewport(x, y, width, height);
}

// WebGL has no polygon mode, so the call does nothing and polygons stay filled.
void polygonMode(GLenum, GLenum) {}

// Sends out what the frame still holds, without a swap: the browser shows the canvas after the
// page frame returns.
void finishFrame() {
    flush();
}

bool remake() {
    // Everything WebGL held went with the old context; what the game has set stays.
    layer.ready = false;
    layer.program = 0;
    layer.vertexBuffer = 0;
    layer.indexBuffer = 0;
    layer.vertexBufferBytes = 0;
    layer.transformLocation = -1;
    layer.alphaReferenceLocation = -1;
    layer.alphaStrictLocation = -1;
    for (Layer::TextureName& entry : layer.textureNames) {
        entry.webGl = 0;
    }
    layer.vertices.clear();
    layer.draws.clear();
    layer.matrices.clear();
    layer.matricesChanged = true;
    // A new context starts with WebGL's defaults: nothing bound, blending, depth test and
    // culling off.
    layer.glTexture = 0;
    layer.glBlend = false;
    layer.glDepthTest = false;
    layer.glCullFace = false;
    layer.glTransformSet = false;
    layer.glAlphaSet = false;
    // A fault of the old context is no fault of the new one.
    takeErrors();
    return setUp();
}

bool faultless() {
    flush();
    return !takeErrors() && !contextLost();
}

// The flush comes before the swap so that the remaining draws belong to the frame being shown.
void swapBuffers(GLFWwindow* window) {
    flush();
    glfwSwapBuffers(window);
}

} // namespace GlWeb
