// The browser GL's lighting equation for one light without a specular
// part, and its colours as 8-bit framebuffer values.
#include "web/gl/fixed_function.h"

#include <cmath>

static float clamp01(float v)
{
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

FfRgba ffLitColor(const FfLighting &l, const float eye[3], const float normal[3], FfRgba ambient, FfRgba diffuse)
{
    float vp[3];
    const float *p = l.lightPosition;
    // The caller has already divided eye by its w, so the light is too: (2, 4, 6, 2) stands at (1,
    // 2, 3).
    if (p[3] != 0.0f) {
        for (int k = 0; k < 3; k++)
            vp[k] = p[k] / p[3] - eye[k];
    } else {
        for (int k = 0; k < 3; k++)
            vp[k] = p[k];
    }
    float len = std::sqrt(vp[0] * vp[0] + vp[1] * vp[1] + vp[2] * vp[2]);
    float nDotVp = 0.0f;
    // Only vp is normalized here, so normal must arrive at unit length. A light exactly at the
    // vertex has no direction and adds no diffuse.
    if (len > 0.0f)
        nDotVp = (normal[0] * vp[0] + normal[1] * vp[1] + normal[2] * vp[2]) / len;
    if (nDotVp < 0.0f)
        nDotVp = 0.0f;
    FfRgba c;
    // Clamped once, after the whole sum.
    c.r =
        clamp01(ambient.r * l.sceneAmbient.r + (ambient.r * l.lightAmbient.r + nDotVp * diffuse.r * l.lightDiffuse.r));
    c.g =
        clamp01(ambient.g * l.sceneAmbient.g + (ambient.g * l.lightAmbient.g + nDotVp * diffuse.g * l.lightDiffuse.g));
    c.b =
        clamp01(ambient.b * l.sceneAmbient.b + (ambient.b * l.lightAmbient.b + nDotVp * diffuse.b * l.lightDiffuse.b));
    c.a = clamp01(diffuse.a);
    return c;
}

std::uint8_t ffToByte(float c)
{
    // Adding 0.5 makes the truncating cast round to nearest: 0.5 gives 128, and 1 gives 255.5, cut
    // to 255.
    return static_cast<std::uint8_t>(clamp01(c) * 255.0f + 0.5f);
}
