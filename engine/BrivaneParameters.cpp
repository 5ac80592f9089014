#include "engine/BrivaneParameters.h"

namespace brivane
{
qrel::ParameterRangeMixerSoftkneeLevel makeHarmonicLevelRange()
{
    qrel::ParameterRangeMixerSoftkneeLevel r ({ -80.0f, 12.0f }, "dB");
    r.kneeNormalised = 0.4f;
    r.kneeDecibels = -20.0f;
    r.kneeWidth = 0.1f;
    r.significantDigits = 2;
    r.setSnapPoints (false,
                     { -80.0f, 0.0f, 12.0f },
                     { -60.0f, -48.0f, -24.0f, -12.0f, -6.0f, 6.0f },
                     { -36.0f, -18.0f, -3.0f, 3.0f });
    // After the knee is set, so the entry's position uses the final mapping.
    r.setValueText (-80.0f, juce::String::fromUTF8 ("-\xe2\x88\x9e"));
    return r;
}

qrel::ParameterRangePower makeBandwidthRange()
{
    qrel::ParameterRangePower r ({ 1.0f / 6.0f, 12.0f }, "oct");
    r.exponent = 2.0f;
    r.defaultValue = 1.0f;
    // 0.01 lies below the range; it stays in the list all the same.
    r.setSnapPoints (false, { 0.01f, 1.0f, 4.0f }, { 0.1f, 0.25f, 0.5f, 2.0f }, { 0.02f, 0.05f, 0.2f, 0.5f });
    return r;
}

qrel::ParameterRangePowerSym makeDriveRange()
{
    qrel::ParameterRangePowerSym r ({ -30.0f, 30.0f }, "dB");
    r.centre = 0.0f;
    r.exponent = 2.0f;
    r.setSnapPoints (true, { 30.0f, 6.0f }, { 3.0f, 12.0f, 18.0f, 24.0f }, {});
    return r;
}

qrel::ParameterRange makeBandGainRange()
{
    qrel::ParameterRange r ({ -20.0f, 20.0f }, "dB");
    r.setSnapPoints (true, { 0.0f, 20.0f }, { 6.0f, 12.0f, 18.0f }, { 3.0f, 9.0f, 15.0f });
    return r;
}

qrel::ParameterRangeStrings makePhaseModeRange()
{
    return qrel::ParameterRangeStrings ({ "minimal", "match" });
}
} // namespace brivane
