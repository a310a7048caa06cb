// The command letters' rules over a settings record: pure, no windowing, so
// that the keyboard and the exporter's replay share one definition.
#include "input/commands.h"

bool hStepAccepted(float h, float delta)
{
    double sum = static_cast<double>(h) + delta;
    float t = static_cast<float>(sum);
    return sum > 0.01 && t < 1.99;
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
