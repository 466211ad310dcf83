#include "app/Application.h"
#include "board/Board.h"
#include "platform/Gl.h"
#include "resources/Texture.h"
#include "scene/Camera.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// Corner numbers of each face, counter-clockwise seen from outside the box, so back-face
// culling keeps the faces that look at the camera. Corner k of a face takes texture
// coordinate k, which shows the whole tile on every face, upright on the four sides.
constexpr int faceCorners[6][4] = {
    {4, 5, 6, 7}, // +z
    {5, 1, 2, 6}, // +x
    {1, 0, 3, 2}, // -z
    {0, 4, 7, 3}, // -x
    {7, 6, 2, 3}, // +y
    {0, 1, 5, 4}, // -y
};

// Rows of faceCorners.
constexpr int plusYFace = 4;
constexpr int plusZFace = 0;

const Vec3 black{0.0f, 0.0f, 0.0f};

unsigned atlasTextureId() {
    return atlasTexture != nullptr ? atlasTexture->textureId : 0;
}

void setProjectionAndView(const DrawnView& drawn) {
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glShadeModel(GL_SMOOTH);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glFrustum(-drawn.frustumRight, drawn.frustumRight, -drawn.frustumTop, drawn.frustumTop, drawn.nearPlane,
              drawn.farPlane);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // The game draws nothing with the stencil buffer; clearing it with the depth buffer lets
    // a combined depth-stencil buffer be filled whole instead of word by word around it.
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    // The boxes are built in world coordinates: the view is the only transform.
    glMultMatrixf(drawn.view.data());
}

// The faces a box's tile shows on come from tile columns 0 to 3. When every texel of them
// is fully opaque, blending and the alpha test change no cube pixel, and a face that lies on
// a face of a touching hidden box can only ever be seen through the box in front of it.
bool cubeTilesOpaque() {
    constexpr unsigned cubeTiles = 0xFu;
    return atlasTexture != nullptr && (atlasTexture->opaqueTopRowTiles & cubeTiles) == cubeTiles;
}

// Whether the face of `low` towards +axis is exactly the face of `high` towards -axis: the
// same plane and the same square, to the last bit.
bool sharesFace(const Box& low, const Box& high, int axis) {
    const Vec3& lowMin = low.cubeCorners[0];
    const Vec3& lowMax = low.cubeCorners[6];
    const Vec3& highMin = high.cubeCorners[0];
    const Vec3& highMax = high.cubeCorners[6];
    if (lowMax[axis] != highMin[axis]) {
        return false;
    }
    for (int other = 0; other < 3; ++other) {
        if (other != axis && (lowMin[other] != highMin[other] || lowMax[other] != highMax[other])) {
            return false;
        }
    }
    return true;
}

// The faces given by the mask as quads of the batch being drawn, in one colour.
void emitFaces(const Box& box, unsigned faces, const Vec3& colour) {
    for (int f = 0; f < 6; ++f) {
        if ((faces & (1u << f)) == 0) {
            continue;
        }
        for (int k = 0; k < 4; ++k) {
            colouredCorner(colour.data(), box.texCoords[k].u, box.texCoords[k].v,
                           box.cubeCorners[faceCorners[f][k]].data());
        }
    }
}

// Runs of hidden boxes drawn as quad batches with the atlas bound once. With opaque cube tiles
// the cubes are drawn without blending: a fully opaque texel blends to itself, so no cube
// pixel changes, and the rasteriser need not read back and mix every pixel a cube covers. On
// a board that draws nothing but cubes, boxes of one colour whose channels are all 0 or 1
// share a batch and the alpha test is off too. Anywhere else every box is a draw of its own
// and the alpha test stays on, as in the main loop's state: llvmpipe can round a tinted texel
// differently once several boxes reach it in one draw or once the alpha test is off, and next
// to labels and outlines such pixels would not stay single ones on a colour edge. Anything
// else drawn first ends the run and gives back the main loop's state, so cubes, outlines and
// labels keep their order.
class CubeRun {
public:
    CubeRun(bool opaque, bool cubesOnly) : opaque(opaque), cubesOnly(cubesOnly) {}
    ~CubeRun() { end(); }
    CubeRun(const CubeRun&) = delete;
    CubeRun& operator=(const CubeRun&) = delete;

    // `alone`: the box reaches past the edge of the view. Mesa then sends the whole draw
    // through its clipping path, which places every corner in the draw a little differently,
    // so such a box never shares a draw, neither with the boxes before it nor after it.
    void begin(const Vec3& colour, bool alone) {
        const bool joins =
            open && cubesOnly && !alone && !lastAlone && colour == runColour && mergeable(colour);
        lastAlone = alone;
        if (joins) {
            return;
        }
        runColour = colour;
        if (open) {
            glEnd();
            endDrawsHere();
            glBegin(GL_QUADS);
            return;
        }
        if (!cubeState) {
            if (opaque) {
                glDisable(GL_BLEND);
            }
            if (cubesOnly) {
                glDisable(GL_ALPHA_TEST);
            }
            glPolygonMode(GL_FRONT, GL_FILL);
            cubeState = true;
        }
        glBindTexture(GL_TEXTURE_2D, atlasTextureId());
        glBegin(GL_QUADS);
        open = true;
    }

    void add(const Box& box, unsigned faces) { emitFaces(box, faces, runColour); }

    // Back to the state every label, outline and the 2D pass are drawn with.
    void end() {
        if (open) {
            glEnd();
            open = false;
        }
        lastAlone = false;
        if (!cubeState) {
            return;
        }
        glBindTexture(GL_TEXTURE_2D, 0);
        if (cubesOnly) {
            glEnable(GL_ALPHA_TEST);
        }
        if (opaque) {
            glEnable(GL_BLEND);
        }
        cubeState = false;
    }

private:
    static bool mergeable(const Vec3& c) {
        const auto exact = [](float v) { return v == 0.0f || v == 1.0f; };
        return exact(c.x) && exact(c.y) && exact(c.z);
    }

    bool opaque;
    bool cubesOnly;
    bool open = false;
    bool cubeState = false;
    bool lastAlone = false;
    Vec3 runColour;
};

void drawLabel(const Box& box) {
    glPolygonMode(GL_FRONT, GL_FILL);
    glBindTexture(GL_TEXTURE_2D, atlasTextureId());
    glBegin(GL_QUADS);
    for (int k = 0; k < 4; ++k) {
        colouredCorner(box.color.data(), box.texCoords[k].u, box.texCoords[k].v, box.labelCorners[k].data());
    }
    glEnd();
    glBindTexture(GL_TEXTURE_2D, 0);
}

// What a revealed box shows: an optional black outline and, for a number or a bomb, the label.
struct RevealedLook {
    bool outline = false;
    bool label = false;
};

RevealedLook revealedLook(const Box& box, const Settings& settings) {
    const bool saturated =
        settings.hideSaturatedIndicators && box.markedNeighbours == box.bombNeighbours && !box.bomb;
    const bool indicator = (box.bombNeighbours > 0 || box.bomb) && !saturated;
    const bool outline = settings.wireframeMode == WireframeMode::AllFields ||
                         (settings.wireframeMode == WireframeMode::IndicatorFields && indicator);
    return {outline, box.bomb || indicator};
}

// The edges of the cube's faces that turn towards the eye, as lines: what GL_LINE polygon
// mode draws with back faces culled, for where polygon modes do not work. A face turns
// towards the eye when the eye lies on the outer side of its plane; the corners of a face go
// counter-clockwise seen from outside, as GL's front faces do.
void drawFrontFaceEdges(const Box& box, const Vec3& eye) {
    glBegin(GL_LINES);
    for (const auto& face : faceCorners) {
        const Vec3& first = box.cubeCorners[face[0]];
        const Vec3 normal = cross(box.cubeCorners[face[1]] - first, box.cubeCorners[face[2]] - first);
        if (dot(normal, eye - first) <= 0.0f) {
            continue;
        }
        for (int k = 0; k < 4; ++k) {
            colouredCorner(black.data(), box.cubeCorners[face[k]].data());
            colouredCorner(black.data(), box.cubeCorners[face[(k + 1) % 4]].data());
        }
    }
    glEnd();
}

void drawRevealed(Box& box, RevealedLook look, const Camera& camera) {
    if (look.outline) {
        if (glPolygonModeWorks) {
            glPolygonMode(GL_FRONT, GL_LINE);
            box.drawCube(black);
        } else {
            drawFrontFaceEdges(box, camera.eye);
        }
    }
    if (look.label) {
        if (box.labelDirty) {
            box.updateLabel(camera);
            box.labelDirty = false;
        }
        drawLabel(box);
    }
}

bool drawsOnlyCubes(const std::vector<Box>& boxes, const Settings& settings) {
    for (const Box& box : boxes) {
        if (box.revealed) {
            const RevealedLook look = revealedLook(box, settings);
            if (look.outline || look.label) {
                return false;
            }
        }
    }
    return true;
}

bool drawsLabel(const Box& box, const Settings& settings) {
    return box.revealed && revealedLook(box, settings).label;
}

// The label quad of a box as the camera shows it: as large as a face of the box for a number,
// half as large for a bomb, parallel to the screen.
void labelQuad(const Box& box, const Camera& camera, std::array<Vec3, 4>& corners) {
    const float h = box.bomb ? box.size * 0.25f : box.size * 0.5f;
    const Vec3 up = normalized(camera.up);
    // The viewer's left, so the quad stays parallel to the screen whatever the box's position.
    const Vec3 left = normalized(cross(camera.eye, camera.up));
    const Vec3 m = box.center;
    corners[0] = m + h * left - h * up;
    corners[1] = m - h * left - h * up;
    corners[2] = m - h * left + h * up;
    corners[3] = m + h * left + h * up;
}

// The pixels a polygon can cover, as a rectangle on the screen that holds the projections of
// its corners, one pixel wider on every side than they reach. A corner at or behind the eye's
// near plane makes it the whole screen.
struct ScreenRect {
    float left = 0.0f;
    float bottom = 0.0f;
    float right = 0.0f;
    float top = 0.0f;
    bool whole = false;

    bool overlaps(const ScreenRect& other) const {
        return whole || other.whole ||
               (left < other.right && other.left < right && bottom < other.top && other.bottom < top);
    }
};

template <std::size_t N>
ScreenRect screenRect(const DrawnView& drawn, const std::array<const Vec3*, N>& points) {
    ScreenRect rect{1e30f, 1e30f, -1e30f, -1e30f, false};
    const auto& v = drawn.view;
    for (const Vec3* p : points) {
        const float x = v[0] * p->x + v[4] * p->y + v[8] * p->z + v[12];
        const float y = v[1] * p->x + v[5] * p->y + v[9] * p->z + v[13];
        const float depth = -(v[2] * p->x + v[6] * p->y + v[10] * p->z + v[14]);
        if (depth <= drawn.nearPlane) {
            return ScreenRect{0.0f, 0.0f, 0.0f, 0.0f, true};
        }
        const float sx = (x * drawn.nearPlane / depth / drawn.frustumRight + 1.0f) * 0.5f *
                         static_cast<float>(drawn.framebufferWidth);
        const float sy = (y * drawn.nearPlane / depth / drawn.frustumTop + 1.0f) * 0.5f *
                         static_cast<float>(drawn.framebufferHeight);
        rect.left = std::min(rect.left, sx);
        rect.right = std::max(rect.right, sx);
        rect.bottom = std::min(rect.bottom, sy);
        rect.top = std::max(rect.top, sy);
    }
    constexpr float margin = 1.0f;
    rect.left -= margin;
    rect.bottom -= margin;
    rect.right += margin;
    rect.top += margin;
    return rect;
}

ScreenRect faceRect(const DrawnView& drawn, const Box& box, int face) {
    const auto& c = faceCorners[face];
    return screenRect<4>(drawn, {&box.cubeCorners[c[0]], &box.cubeCorners[c[1]], &box.cubeCorners[c[2]],
                                 &box.cubeCorners[c[3]]});
}

// Where labels are drawn in index order and where on the screen. Asked in index order, as the
// boxes are drawn, the scan only moves forward: each box is looked at once per frame, and the
// screen rectangle of each label is worked out once, kept while a later question can ask
// for it.
class LabelScan {
public:
    LabelScan(const std::vector<Box>& boxes, const Settings& settings, const Camera& camera,
              const DrawnView& drawn)
        : boxes(boxes), settings(settings), camera(camera), drawn(drawn) {}

    // Whether a label drawn after box `first` and before box `last` can cover a pixel of
    // `area`. `first` never decreases from one question to the next, and `last - first` is at
    // most `window`.
    bool reaches(int first, int last, const ScreenRect& area) {
        if (last - first > window) {
            return true;
        }
        for (int j = first + 1; j < last; ++j) {
            if (!knownUpTo(j)) {
                continue;
            }
            const Slot& slot = slots[static_cast<std::size_t>(j % window)];
            if (slot.label && slot.rect.overlaps(area)) {
                return true;
            }
        }
        return false;
    }

    // Whether a label is drawn after box `first` and before box `last`, cheaply.
    bool between(int first, int last) {
        if (next <= first) {
            next = first + 1;
            while (next < static_cast<int>(boxes.size()) &&
                   !drawsLabel(boxes[static_cast<std::size_t>(next)], settings)) {
                ++next;
            }
        }
        return next < last;
    }

    static constexpr int window = 64;

private:
    struct Slot {
        bool label = false;
        ScreenRect rect;
    };

    // Fills the slots up to box `j`; false past the last box.
    bool knownUpTo(int j) {
        if (j >= static_cast<int>(boxes.size())) {
            return false;
        }
        while (known <= j) {
            Slot& slot = slots[static_cast<std::size_t>(known % window)];
            const Box& box = boxes[static_cast<std::size_t>(known)];
            slot.label = drawsLabel(box, settings);
            if (slot.label) {
                std::array<Vec3, 4> quad;
                labelQuad(box, camera, quad);
                slot.rect = screenRect<4>(drawn, {&quad[0], &quad[1], &quad[2], &quad[3]});
            }
            ++known;
        }
        return true;
    }

    const std::vector<Box>& boxes;
    const Settings& settings;
    const Camera& camera;
    const DrawnView& drawn;
    int next = -1; // the first box drawing a label after the last `first` asked, or the count
    int known = 0; // the slots hold boxes below this one, the last `window` of them
    std::array<Slot, window> slots{};
};

// The corners of the box (bit k for corner k) that lie outside one of the six planes of the
// frame's frustum, near and far included: 0 when the box is inside the view. A corner within a
// hair of a plane counts as outside, so the answer never hangs on how GL rounds there.
unsigned cornersPastView(const DrawnView& drawn, const Box& box) {
    constexpr float hair = 1e-4f;
    const auto& v = drawn.view;
    const float xScale = drawn.nearPlane / drawn.frustumRight;
    const float yScale = drawn.nearPlane / drawn.frustumTop;
    unsigned outside = 0;
    for (int k = 0; k < 8; ++k) {
        const Vec3& p = box.cubeCorners[static_cast<std::size_t>(k)];
        const float x = v[0] * p.x + v[4] * p.y + v[8] * p.z + v[12];
        const float y = v[1] * p.x + v[5] * p.y + v[9] * p.z + v[13];
        const float depth = -(v[2] * p.x + v[6] * p.y + v[10] * p.z + v[14]);
        const float inner = depth * (1.0f - hair);
        if (depth < drawn.nearPlane * (1.0f + hair) || depth > drawn.farPlane * (1.0f - hair) ||
            std::abs(x * xScale) > inner || std::abs(y * yScale) > inner) {
            outside |= 1u << k;
        }
    }
    return outside;
}

bool reachesPastView(const DrawnView& drawn, const Box& box) {
    return cornersPastView(drawn, box) != 0;
}

// Mesa sends a draw holding a corner past the edge of the view through its clipping path, which
// places every corner of the draw a little differently from the path of a draw inside the view.
// A box reaching past the edge keeps a face with such a corner, so that its draw takes the
// clipping path as the whole box would; a face turned away from the eye is taken where one
// will do, as it draws nothing.
unsigned keepingACornerPastView(unsigned faces, unsigned outside, const Box& box, const Vec3& eye) {
    const auto cornersOf = [](int f) {
        unsigned corners = 0;
        for (int k = 0; k < 4; ++k) {
            corners |= 1u << faceCorners[f][k];
        }
        return corners;
    };
    int fallback = -1;
    for (int f = 0; f < 6; ++f) {
        if ((cornersOf(f) & outside) == 0) {
            continue;
        }
        if ((faces & (1u << f)) != 0) {
            return faces;
        }
        const Vec3& first = box.cubeCorners[faceCorners[f][0]];
        const Vec3 normal =
            cross(box.cubeCorners[faceCorners[f][1]] - first, box.cubeCorners[faceCorners[f][2]] - first);
        if (fallback < 0 || dot(normal, eye - first) < 0.0f) {
            fallback = f;
        }
    }
    return fallback < 0 ? faces : faces | (1u << fallback);
}

bool sameTile(const Box& a, const Box& b) {
    return a.texCoords[0].u == b.texCoords[0].u && a.texCoords[0].v == b.texCoords[0].v &&
           a.texCoords[2].u == b.texCoords[2].u && a.texCoords[2].v == b.texCoords[2].v;
}

// Whether every box that meets the face `low` shares with its neighbour towards +axis, at a
// side or only at a corner, draws nothing or is a hidden box drawn as `low` is (the same
// colour, the same tile, the same size), and that tile's outermost ring of texels is one value.
//
// Why that makes the shared face safe to leave out (facesToDraw adds that both boxes lie inside
// the view and show no face almost edge-on). Of the two faces on the shared square, the one
// that turns towards the eye lies on the far side of the other box, so that box's front faces
// cover it, with the same corners to the last bit and so the same pixels, and lie nearer
// everywhere but on the square's sides. Only there can the two depths, rounded, tie
// the other way and let the face show. At such a pixel the point the face shows and the point
// the box in front shows lie on perpendicular faces less than a rounding of depth apart along
// the ray, so both lie that close to the square's side: at most d r * r / near, with d the
// depths' rounding, r the eye's distance (under 35 boxes) and near 0.1, so well within half a
// texel of a face (1/126 of a box) unless the two depths were rounded more than 11 steps of a
// 24-bit depth apart. Both samples are then texels of the tile's outermost ring: one value,
// tinted by one colour, so the pixel is the same whichever face wins. What is drawn later
// meets the two depths differently only if it passes within that rounding of the square's
// sides: that is a face of a box meeting the square (alike, so again the same colour), an
// outline of one (none here), or a label of one, whose corners can just reach a side (none
// here); every other box's cube and label stay farther away than that.
bool seamAlike(const Board& board, int low, int axis, const Settings& settings) {
    const Box& model = board.boxes[static_cast<std::size_t>(low)];
    const int tile = static_cast<int>(model.texCoords[0].u * 16.0f);
    if (atlasTexture == nullptr || tile < 0 || tile > 15 ||
        (atlasTexture->uniformRimTopRowTiles & (1u << tile)) == 0) {
        return false;
    }
    int p[3] = {0, 0, 0};
    board.coordinatesOf(low, p[0], p[1], p[2]);
    const int count[3] = {board.countX, board.countY, board.countZ};
    int from[3] = {0, 0, 0};
    int to[3] = {0, 0, 0};
    for (int a = 0; a < 3; ++a) {
        from[a] = a == axis ? p[a] : std::max(0, p[a] - 1);
        to[a] = a == axis ? p[a] + 1 : std::min(count[a] - 1, p[a] + 1);
    }
    const float side = model.cubeCorners[6].x - model.cubeCorners[0].x;
    for (int z = from[2]; z <= to[2]; ++z) {
        for (int y = from[1]; y <= to[1]; ++y) {
            for (int x = from[0]; x <= to[0]; ++x) {
                const Box& other = board.boxes[static_cast<std::size_t>(board.indexOf(x, y, z))];
                if (other.revealed) {
                    const RevealedLook look = revealedLook(other, settings);
                    if (look.outline || look.label) {
                        return false;
                    }
                } else if (!(other.color == model.color) || !sameTile(other, model) ||
                           other.cubeCorners[6].x - other.cubeCorners[0].x != side) {
                    return false;
                }
            }
        }
    }
    return true;
}

// Whether the eye lies within `edgeOn` of the plane of a face of the box, so that the face is
// seen almost edge-on: a sliver that GL may take as turned either way once its corners are
// rounded, and whose two halves may then cover other pixels than a neighbour's face on the
// same square. A shared face is left out only between boxes with no such face.
bool seenEdgeOn(const Box& box, const Vec3& eye, float edgeOn) {
    for (int axis = 0; axis < 3; ++axis) {
        if (std::abs(eye[axis] - box.cubeCorners[0][axis]) < edgeOn ||
            std::abs(eye[axis] - box.cubeCorners[6][axis]) < edgeOn) {
            return true;
        }
    }
    return false;
}

// The faces of hidden box `index` to draw when the cube tiles are opaque; `alone`: the box
// reaches past the edge of the view. Of a face lying exactly on a face of a touching hidden
// box, each of the two goes when it turns away from the eye by a clear margin (culled, it
// would draw nothing). The one that turns towards the eye goes only when both boxes lie
// inside the view (a face cut at the view's edge gets corners of its own, which need not meet
// the neighbour's to the last bit), neither shows a face almost edge-on (seenEdgeOn), and the
// boxes about the shared square show the same along its sides (seamAlike). The earlier box's
// face stays besides when a label drawn between the two boxes can reach it on the screen:
// such a label could blend with it and keep that colour, the later box failing the depth test
// behind the label. Along x the two boxes follow each other directly.
unsigned facesToDraw(const Board& board, int index, bool alone, LabelScan& labels, const Settings& settings,
                     const Vec3& eye, float edgeOn) {
    const Box& box = board.boxes[static_cast<std::size_t>(index)];
    const DrawnView& drawn = board.drawnView;
    int p[3] = {0, 0, 0};
    board.coordinatesOf(index, p[0], p[1], p[2]);
    const int stride[3] = {1, board.countX, board.countX * board.countY};
    const int count[3] = {board.countX, board.countY, board.countZ};
    constexpr unsigned plusFace[3] = {Box::PlusX, Box::PlusY, Box::PlusZ};
    constexpr unsigned minusFace[3] = {Box::MinusX, Box::MinusY, Box::MinusZ};
    constexpr int plusFaceRow[3] = {1, plusYFace, plusZFace};
    const bool edgeOnBox = seenEdgeOn(box, eye, edgeOn);
    unsigned faces = Box::AllFaces;
    for (int axis = 0; axis < 3; ++axis) {
        if (p[axis] + 1 < count[axis]) {
            const int j = index + stride[axis];
            const Box& next = board.boxes[static_cast<std::size_t>(j)];
            if (!next.revealed && sharesFace(box, next, axis)) {
                const bool turnedAway = eye[axis] < box.cubeCorners[6][axis] - edgeOn;
                const bool labelBetween = axis > 0 && labels.between(index, j) &&
                                          labels.reaches(index, j, faceRect(drawn, box, plusFaceRow[axis]));
                if (turnedAway ||
                    (!labelBetween && !alone && !edgeOnBox && !reachesPastView(drawn, next) &&
                     !seenEdgeOn(next, eye, edgeOn) && seamAlike(board, index, axis, settings))) {
                    faces &= ~plusFace[axis];
                }
            }
        }
        if (p[axis] > 0) {
            const int j = index - stride[axis];
            const Box& previous = board.boxes[static_cast<std::size_t>(j)];
            if (!previous.revealed && sharesFace(previous, box, axis)) {
                const bool turnedAway = eye[axis] > box.cubeCorners[0][axis] + edgeOn;
                if (turnedAway ||
                    (!alone && !edgeOnBox && !reachesPastView(drawn, previous) &&
                     !seenEdgeOn(previous, eye, edgeOn) && seamAlike(board, j, axis, settings))) {
                    faces &= ~minusFace[axis];
                }
            }
        }
    }
    return faces;
}

} // namespace

void Board::render() {
    const int width = app->framebufferWidth;
    const int height = app->framebufferHeight;
    if (width <= 0 || height <= 0) {
        // A minimised window has no aspect ratio and no viewport to pick through: clear and
        // keep any ray request for when the window has a size again.
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        return;
    }
    // Kept until the next frame: every pick ray until then goes through what this one shows.
    drawnView = DrawnView{Camera::frustumRight(width, height),
                          Camera::frustumTop(),
                          Camera::nearPlane,
                          Camera::farPlane,
                          camera->viewMatrix(),
                          width,
                          height};
    setProjectionAndView(drawnView);
    const bool opaque = cubeTilesOpaque();
    LabelScan labels(boxes, *app->settings, *camera, drawnView);
    CubeRun run(opaque, opaque && drawsOnlyCubes(boxes, *app->settings));
    // A face turned away from the eye by less than this may still be drawn, as GL decides
    // from the rounded corners which way it turns.
    const float edgeOn = 0.01f * length(camera->eye);
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        Box& box = boxes[i];
        if (box.revealed) {
            const RevealedLook look = revealedLook(box, *app->settings);
            if (look.outline || look.label) {
                run.end();
                drawRevealed(box, look, *camera);
            }
            continue;
        }
        const unsigned outside = cornersPastView(drawnView, box);
        const bool alone = outside != 0;
        // With see-through texels every face may show through another, so all are drawn.
        unsigned faces = Box::AllFaces;
        if (opaque) {
            faces =
                facesToDraw(*this, static_cast<int>(i), alone, labels, *app->settings, camera->eye, edgeOn);
            if (alone) {
                faces = keepingACornerPastView(faces, outside, box, camera->eye);
            }
        }
        if (faces != 0) {
            run.begin(box.color, alone);
            run.add(box, faces);
        }
    }
    run.end();
    // The ray follows what this frame shows.
    if (rayDirty) {
        refreshRay();
    }
}

void Box::drawCube(const Vec3& colour, unsigned faces) const {
    glBegin(GL_QUADS);
    emitFaces(*this, faces, colour);
    glEnd();
}

void Box::updateLabel(const Camera& camera) {
    labelQuad(*this, camera, labelCorners);
}
