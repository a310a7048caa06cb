// The command letters' rules over a settings record: pure, no windowing, so
// that the keyboard and the exporter's replay share one definition.
#include "input/commands.h"

#include <initializer_list>

bool hStepAccepted(float h, float delta)
{
    double sum = static_cast<double>(h) + delta;
    float t = static_cast<float>(sum);
    return sum > 0.01 && t < 1.99;
}

int reachableHValues(const float **values)
{
    // The walk from 0.6 by +-0.2 steps: nine floats, 0.2 to 1.8; a step back
    // need not land on the float it came from, so every one reached is tried.
    static float reached[32];
    static int count = 0;
    if (count == 0) {
        reached[count++] = 0.6f;
        for (int next = 0; next < count; next++)
            for (float delta : {0.2f, -0.2f}) {
                ViewerState s = INITIAL_VIEWER;
                s.hValue = reached[next];
                if (!stepHValue(&s, delta))
                    continue;
                bool seen = false;
                for (int k = 0; k < count; k++)
                    seen = seen || reached[k] == s.hValue;
                if (!seen && count < 32)
                    reached[count++] = s.hValue;
            }
        for (int i = 1; i < count; i++)  // lowest first
            for (int k = i; k > 0 && reached[k] < reached[k - 1]; k--) {
                float t = reached[k];
                reached[k] = reached[k - 1];
                reached[k - 1] = t;
            }
    }
    *values = reached;
    return count;
}

bool stepHValue(ViewerState *s, float delta)
{
    if (!hStepAccepted(s->hValue, delta))
        return false;
    s->hValue = static_cast<float>(static_cast<double>(s->hValue) + delta);
    return true;
}

bool applyCommand(ViewerState *s, char command)
{
    if (command >= '1' && command <= '6') {
        int n = command - '0';
        if (n == s->detailLevel)
            return false;
        s->detailLevel = n;
        return true;
    }
    switch (command) {
    case 'c':
        s->coloredMode = !s->coloredMode;
        return false;
    case 'm':
        s->mountainMode = !s->mountainMode;
        return true;
    case 'u':
        return stepHValue(s, 0.2f);
    case 'd':
        return stepHValue(s, -0.2f);
    default:
        return false;
    }
}
