/*
 * Checks the 32 host-facing parameters, both on an instance loaded through the test host and on a
 * processor built directly. The first test compares each slot's name, default position, live
 * value, value text, unit label and automation flag against a table whose positions are recomputed
 * in double from the ranges' formulas. It then probes texts at other positions and parses texts
 * back. The other tests check the names given when the host allows only seven or eight characters,
 * read the factory values straight from the params tree, and follow band 2's mode from a tree
 * write to the engine slot and from host writes.
 */
#include "engine/BrivaneAudioProcessor.h"
#include "engine/BrivaneParameters.h"

#include "tests/host/TestHost.h"
#include "tests/support/SoftKneeModel.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace brivane::test;

namespace
{
// Normalised positions worked out from the ranges' definitions, in double.
double levelPosition (double db) { return softKneeLevelPosition (db); }
// Logarithmic from 20 Hz: 20 Hz gives 0, 20 kHz gives 1, and 1 kHz gives log2(50)/log2(1000) ≈
// 0.566.
double frequencyPosition (double hz) { return std::log2 (hz / 20.0) / std::log2 (1000.0); }
// Inverse of a square law over 1/6 to 12 octaves: 0.5 octave gives sqrt(0.3333/11.8333) ≈ 0.168,
// and 12 octaves gives 1.
double widthPosition (double octaves) { return std::sqrt ((octaves - 1.0 / 6.0) / (12.0 - 1.0 / 6.0)); }

// One expected slot; rows[i] describes parameters[i], so the table order must be the host order.
struct Row
{
    const char* name;
    // Normalised 0..1 position, compared within 1e-5.
    double defaultPosition;
    const char* text;  // value text of the default, as the host shows it
    // Unit reported apart from the text; empty for switches, unitless values and frequencies,
    // whose text carries its own unit.
    const char* label;
};

// Text expected for the level parameter at the bottom of its travel.
const juce::String minusInfinity = juce::String::fromUTF8 ("-\xe2\x88\x9e");
} // namespace

TEST (ProductParameterTable, AsAHostSeesIt)
{
    // Band 1 spans 15 to 300 Hz, so its default centre is the geometric mean sqrt(4500) ≈ 67.08 Hz
    // and its width log2(20) ≈ 4.32 octaves; the level defaults match the floats read from the
    // tree in FactoryStateInTheTree.
    const Row rows[32] = {
        { "Bypass", 0.0, "off", "" },
        { "Level H1", levelPosition (0.0), "0", "dB" },
        { "Level H2", levelPosition (-12.041), "-12", "dB" },
        { "Level H3", levelPosition (-19.084), "-19", "dB" },
        { "Level H4", levelPosition (-24.082), "-24", "dB" },
        { "Level H5", levelPosition (-27.959), "-28", "dB" },
        { "Solo H1", 0.0, "off", "" },
        { "Solo H2", 0.0, "off", "" },
        { "Solo H3", 0.0, "off", "" },
        { "Solo H4", 0.0, "off", "" },
        { "Solo H5", 0.0, "off", "" },
        { "Dynamics", 0.0, "0", "" },
        { "Drive", 0.5, "0", "dB" },
        { "Spread", 0.5, "0", "" },
        { "Strength", 0.5, "100", "%" },
        { "Phase Mode", 0.0, "minimal", "" },
        { "Band1 Mode", 1.0, "on", "" },
        { "Band1 Freq", frequencyPosition (std::sqrt (15.0 * 300.0)), "67.1 Hz", "" },
        { "Band1 BW", widthPosition (std::log2 (300.0 / 15.0)), "4.32", "oct" },
        { "Band1 Gain", 0.5, "0", "dB" },
        { "Band2 Mode", 0.0, "off", "" },
        { "Band2 Freq", frequencyPosition (1000.0), "1 kHz", "" },
        { "Band2 BW", widthPosition (0.5), "0.5", "oct" },
        { "Band2 Gain", 0.5, "0", "dB" },
        { "Band3 Mode", 0.0, "off", "" },
        { "Band3 Freq", frequencyPosition (1500.0), "1.5 kHz", "" },
        { "Band3 BW", widthPosition (0.5), "0.5", "oct" },
        { "Band3 Gain", 0.5, "0", "dB" },
        { "Band4 Mode", 0.0, "off", "" },
        { "Band4 Freq", frequencyPosition (2000.0), "2 kHz", "" },
        { "Band4 BW", widthPosition (0.5), "0.5", "oct" },
        { "Band4 Gain", 0.5, "0", "dB" },
    };

    juce::String error;
    // Loads at 48 kHz with 512-sample blocks; on failure error holds the reason, which the
    // assertion prints.
    auto plugin = loadBrivane (48000.0, 512, &error);
    ASSERT_NE (plugin, nullptr) << error;
    const auto& parameters = plugin->getParameters();
    // Only the first 32 parameters are compared, so the loaded instance may expose more.
    ASSERT_GE (parameters.size(), 32);

    for (int i = 0; i < 32; ++i)
    {
        const auto& row = rows[i];
        auto* p = parameters[i];
        EXPECT_EQ (p->getName (128), row.name) << i;
        // The declared default and the live value must both match, since a fresh instance has not
        // been moved off its defaults.
        EXPECT_NEAR (p->getDefaultValue(), row.defaultPosition, 1e-5) << row.name;
        EXPECT_NEAR (p->getValue(), row.defaultPosition, 1e-5) << row.name;
        EXPECT_EQ (p->getCurrentValueAsText(), row.text) << row.name;
        EXPECT_EQ (p->getLabel(), row.label) << row.name;
        EXPECT_TRUE (p->isAutomatable()) << row.name;
    }

    // Texts at other values, and texts read back by the host.
    EXPECT_EQ (parameters[1]->getText (0.0f, 128), minusInfinity);
    // Strength at position 0 reads off, while its default at 0.5 reads 100.
    EXPECT_EQ (parameters[14]->getText (0.0f, 128), "off");
    EXPECT_EQ (parameters[15]->getText (1.0f, 128), "match");
    EXPECT_EQ (parameters[17]->getText (1.0f, 128), "20 kHz");
    // Parsing accepts a kHz suffix and a bare number taken as Hz; both land on frequencyPosition
    // of the value.
    EXPECT_NEAR (parameters[17]->getValueForText ("1.5 kHz"), frequencyPosition (1500.0), 1e-5);
    EXPECT_NEAR (parameters[17]->getValueForText ("440"), frequencyPosition (440.0), 1e-5);
    // Drive text 7.5 parses to three quarters of the travel, with 0 dB at the middle.
    EXPECT_NEAR (parameters[12]->getValueForText ("7.5"), 0.75, 1e-5);
    EXPECT_NEAR (parameters[15]->getValueForText ("match"), 1.0, 1e-6);
}

TEST (ProductParameterTable, ShortNamesWhenTheHostAllowsFewCharacters)
{
    // Built directly, without the host, the processor must expose exactly 32 parameters.
    BrivaneAudioProcessor processor;
    const auto& parameters = processor.getParameters();
    ASSERT_EQ (parameters.size(), 32);

    // Names longer than the limit give way to the short id, cut to the limit.
    const char* seven[32] = { "Bypass", "levh1", "levh2", "levh3", "levh4", "levh5",
                              "Solo H1", "Solo H2", "Solo H3", "Solo H4", "Solo H5",
                              "dynmcs", "Drive", "Spread", "strengt", "phsemod",
                              "b1mode", "b1freq", "b1bw", "b1gain", "b2mode", "b2freq", "b2bw", "b2gain",
                              "b3mode", "b3freq", "b3bw", "b3gain", "b4mode", "b4freq", "b4bw", "b4gain" };
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ (parameters[i]->getName (7), seven[i]) << i;

    // With eight characters, names that fit are kept (Level H1, Dynamics, Strength, Band1 BW),
    // while at seven they gave way to levh1, dynmcs, strengt and b1bw; Phase Mode gives its whole
    // short id phsemode instead of phsemod.
    const std::pair<int, const char*> eight[] = { { 1, "Level H1" }, { 11, "Dynamics" }, { 14, "Strength" },
                                                  { 15, "phsemode" }, { 16, "b1mode" }, { 17, "b1freq" },
                                                  { 18, "Band1 BW" }, { 19, "b1gain" } };
    for (auto [i, name] : eight)
        EXPECT_EQ (parameters[i]->getName (8), name) << i;
}

TEST (ProductParameterTable, FactoryStateInTheTree)
{
    BrivaneAudioProcessor processor;
    // Values here are raw tree values in natural units, not normalised positions.
    const auto& params = processor.params;
    namespace id = brivane::id;

    // Band 1 on from 15 Hz to 300 Hz.
    const double f1 = params[id::bandfreq[0]], w1 = params[id::bandbw[0]];
    // Band edges follow from centre and width: f1 / 2^(w1/2) = sqrt(4500) / sqrt(20) = 15 Hz, and
    // f1 * 2^(w1/2) = 300 Hz.
    EXPECT_NEAR (f1 * std::exp2 (-w1 / 2), 15.0, 1e-5);
    EXPECT_NEAR (f1 * std::exp2 (w1 / 2), 300.0, 1e-4);
    // The mode is stored as an int, not a double or bool.
    EXPECT_TRUE (params[id::bandmode[0]].isInt());
    EXPECT_EQ ((int) params[id::bandmode[0]], 1);

    for (int band = 1; band < 4; ++band)
    {
        EXPECT_EQ ((int) params[id::bandmode[band]], 0);
        // Bands 2 to 4 sit at 1000, 1500 and 2000 Hz, half an octave wide, all off.
        EXPECT_EQ ((double) params[id::bandfreq[band]], 500.0 * (band + 1));
        EXPECT_EQ ((double) params[id::bandbw[band]], 0.5);
    }
    for (int band = 0; band < 4; ++band)
        EXPECT_EQ ((double) params[id::bandgain[band]], 0.0);

    const float levels[5] = { 0.0f, -12.041f, -19.084f, -24.082f, -27.959f };
    for (int n = 0; n < 5; ++n)
    {
        EXPECT_TRUE (params[id::level_h[n]].isDouble());
        // The tree holds doubles equal to the float literals widened, so the comparison is exact
        // rather than against the decimal values.
        EXPECT_EQ ((double) params[id::level_h[n]], (double) levels[n]) << n;
        EXPECT_FALSE ((bool) params[id::solo_h[n]]);
    }

    EXPECT_EQ ((double) params[id::strength], 100.0);
    EXPECT_EQ ((double) params[id::dynamics], 0.0);
    EXPECT_EQ ((double) params[qrel::id::drive], 0.0);
    EXPECT_EQ ((double) params[id::stereospread], 0.0);
    EXPECT_TRUE (params[id::phasemode].isInt());
    EXPECT_EQ ((int) params[id::phasemode], 0);
    EXPECT_FALSE ((bool) params[qrel::id::bypass]);
    EXPECT_EQ (params[qrel::id::progname].toString(), "Init");
    EXPECT_EQ (params[qrel::id::presetdesc].toString(), "Click to edit this preset description.");
    EXPECT_EQ ((double) params[qrel::id::timestamp], 0.0);
    // The instance GUI scale starts at the global guiscale value after a round trip through float.
    EXPECT_EQ ((double) params[qrel::id::guiscaleinst],
               (double) (float) (double) processor.globalParams[qrel::id::guiscale]);

    // Display data lives in a vd child of pluginData, not in params, and must already hold a curve
    // set child.
    const auto display = processor.pluginData.getChildWithName (qrel::id::vd);
    ASSERT_TRUE (display.isValid());
    EXPECT_TRUE (display.getChildWithName (id::acurvesetdata).isValid());
}

TEST (ProductParameterTable, TrackModeReachesTheEngineAndShowsAsOn)
{
    BrivaneAudioProcessor processor;
    auto& params = processor.params;
    // Slot for band 2 (index 1), the band the tree write below targets.
    auto* mode = processor.hostParams[(size_t) brivane::slot::bandMode (1)];

    // The editor writes track mode (2) into the tree; the slot keeps 2 for the
    // engine and shows the host "on".
    params.setProperty (brivane::id::bandmode[1], 2, nullptr);
    // The engine value stays 2 while the host-facing position is 1.
    EXPECT_EQ (mode->get(), 2.0f);
    EXPECT_EQ (mode->getValue(), 1.0f);
    EXPECT_EQ (mode->getCurrentValueAsText(), "on");
    EXPECT_TRUE (mode->isBoolean());

    // A host write replaces track by on or off.
    mode->setValue (0.7f);
    // A host position of 0.7 gives on (1), not track; 0 gives off.
    EXPECT_EQ (mode->get(), 1.0f);
    mode->setValue (0.0f);
    EXPECT_EQ (mode->get(), 0.0f);
}
