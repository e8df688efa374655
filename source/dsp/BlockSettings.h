#pragma once

namespace plinker
{
// Values derived once per block from the cached parameter values. Toy, Bit and Mix take
// effect at block boundaries only: nothing in the chain smooths a parameter change.
struct BlockSettings
{
    float mix;
    bool toyOn;
    float bias;
    bool bitOn;
    bool quantise;
    float levels;
    int holdCount;
};

BlockSettings makeBlockSettings (float toyPercent, float bitPercent, float mixPercent);
} // namespace plinker
