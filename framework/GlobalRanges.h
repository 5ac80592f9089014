#pragma once

#include "framework/ParameterRangeKinds.h"

// Ready-made ranges for common parameters, built once when the library loads
// (in this order) and only read afterwards, from any thread.
namespace qrel::pr
{
extern ParameterRangeOnOff onOff;
extern ParameterRange zeroToOne;
extern ParameterRange minusOneToOne;
extern ParameterRange percent0To100;
extern ParameterRange percentMinus100To100;
extern ParameterRange percent0To200;
extern ParameterRange percentMinus200To200;
extern ParameterRange decibelsMinus40To40;
extern ParameterRange levelMinus40To40;
extern ParameterRangePower octaves0To8;
extern ParameterRange gainDecibels;
extern ParameterRangeInt int1To16;
extern ParameterRangeEvenInt evenInt1To16;
extern ParameterRangeInt int1To17;
extern ParameterRangeEvenInt evenInt2To18;
extern ParameterRangePower power0p1To150;
extern ParameterRange decibelsMinus24To24;
extern ParameterRangePower octaves0To4;
extern ParameterRangeInt int1To16Default8;
extern ParameterRange linear1To100;
extern ParameterRange decibelsMinus120To30;
extern ParameterRangeInt int0To16;
extern ParameterRange centsMinus50To50;
extern ParameterRangePowerSym factorMinus4To4;
extern ParameterRange zeroToTen;
extern ParameterRangeMidiNote midiNote;
} // namespace qrel::pr
