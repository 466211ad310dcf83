#include "app/Application.h"
#include "board/Board.h"
#include "platform/Gl.h"
#include "resources/Texture.h"
#include "scene/Camera.h"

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

const Vec3 black{0.0f, 0.0f, 0.0f};

unsigned atlasTextureId() {
    return atlasTexture != nullptr ? atlasTexture->textureId : 0;
}

void setProjectionAndView(const Camera& camera, int framebufferWidth, int framebufferHeight) {
    const float top = Camera::frustumTop();
    const float right = Camera::frustumRight(framebufferWidth, framebufferHeight);
    const std::array<float, 16> view = camera.viewMatrix();

    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glShadeModel(GL_SMOOTH);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glFrustum(-right, right, -top, top, Camera::nearPlane, Camera::farPlane);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // The boxes are built in world coordinates: the view is the only transform.
    glMultMatrixf(view.data());
}

void drawUnrevealed(const Box& box) {
    glPolygonMode(GL_FRONT, GL_FILL);
    glBindTexture(GL_TEXTURE_2D, atlasTextureId());
    box.drawCube(box.color);
    glBindTexture(GL_TEXTURE_2D, 0);
}

void drawLabel(const Box& box) {
    glPolygonMode(GL_FRONT, GL_FILL);
    glBindTexture(GL_TEXTURE_2D, atlasTextureId());
    glBegin(GL_QUADS);
    glColor3f(box.color.x, box.color.y, box.color.z);
    for (int k = 0; k < 4; ++k) {
        glTexCoord2f(box.texCoords[k].u, box.texCoords[k].v);
        glVertex3fv(box.labelCorners[k].data());
    }
    glEnd();
    glBindTexture(GL_TEXTURE_2D, 0);
}

// A revealed box: an optional black outline and, for a number or a bomb, the label.
void drawRevealed(Box& box, const Settings& settings, const Camera& camera) {
    const bool saturated =
        settings.hideSaturatedIndicators && box.markedNeighbours == box.bombNeighbours && !box.bomb;
    const bool indicator = (box.bombNeighbours > 0 || box.bomb) && !saturated;

    if (settings.wireframeMode == 2 || (settings.wireframeMode == 1 && indicator)) {
        glPolygonMode(GL_FRONT, GL_LINE);
        box.drawCube(black);
    }
    if (box.bomb || indicator) {
        if (box.labelDirty) {
            box.updateLabel(camera);
            box.labelDirty = false;
        }
        drawLabel(box);
    }
}

} // namespace

void Board::render() {
    const int width = app->framebufferWidth;
    const int height = app->framebufferHeight;
    if (width <= 0 || height <= 0) {
        // A minimised window has no aspect ratio and no viewport to pick through: clear and
        // keep any ray request for when the window has a size again.
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        return;
    }
    setProjectionAndView(*camera, width, height);
    for (Box& box : boxes) {
        if (box.revealed) {
            drawRevealed(box, *app->settings, *camera);
        } else {
            drawUnrevealed(box);
        }
    }
    // Right after drawing, while this frame's matrices and viewport are still set.
    if (rayDirty) {
        refreshRay();
    }
}

void Box::drawCube(const Vec3& colour) const {
    glBegin(GL_QUADS);
    glColor3f(colour.x, colour.y, colour.z);
    for (const auto& face : faceCorners) {
        for (int k = 0; k < 4; ++k) {
            glTexCoord2f(texCoords[k].u, texCoords[k].v);
            glVertex3fv(cubeCorners[face[k]].data());
        }
    }
    glEnd();
}

void Box::updateLabel(const Camera& camera) {
    // A number is as large as a face of the box, a bomb half as large.
    const float h = bomb ? size * 0.25f : size * 0.5f;
    const Vec3 up = normalized(camera.up);
    // The viewer's left, so the quad stays parallel to the screen whatever the box's position.
    const Vec3 left = normalized(cross(camera.eye, camera.up));
    const Vec3 m = center;
    labelCorners[0] = m + h * left - h * up;
    labelCorners[1] = m - h * left - h * up;
    labelCorners[2] = m - h * left + h * up;
    labelCorners[3] = m + h * left + h * up;
}
