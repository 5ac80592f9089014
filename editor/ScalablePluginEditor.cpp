/*
 * Wraps the product editor and sizes it by the "guiscaleinst" percent in the params tree.
 * applyScale turns the percent into a factor and setScaledSize sizes the outer window from the
 * base size. resized then derives the inner editor's scale factor from the actual window size,
 * hands it to the look-and-feel, and pins the size limits for hosts that need that. A single-shot
 * timer 100 ms after construction sets the scaled size once more.
 */
#include "editor/ScalablePluginEditor.h"

#include "editor/LookNFeel.h"
#include "framework/Identifiers.h"
#include "framework/PluginProcessor.h"

#include <cmath>

namespace qrel
{
namespace
{
bool isPinnedSizeHost (int hostType)
{
    using H = juce::PluginHostType;
    // Pinning applies only to VST3 builds running in one of these three hosts.
    return juce::PluginHostType::getPluginLoadedAs() == juce::AudioProcessor::wrapperType_VST3
           && (hostType == H::MagixSamplitude || hostType == H::MagixSequoia || hostType == H::MergingPyramix);
}
} // namespace

std::function<bool (int)> ScalablePluginEditor::hostNeedsPinnedSize = isPinnedSizeHost;

ScalablePluginEditor::ScalablePluginEditor (PluginProcessor* owner, std::unique_ptr<juce::AudioProcessorEditor> inner)
    : juce::AudioProcessorEditor (owner)
{
    hostType = (int) juce::PluginHostType().type;
    paramsTree.setDeliverOnMessageThread (true);
    paramsTree.setTree (owner->pluginData.getChildWithName (id::params), nullptr);

    innerEditor = std::move (inner);
    baseWidth = innerEditor->getWidth();
    baseHeight = innerEditor->getHeight();
    // Starting at 0 makes the first valid percent always count as a change.
    scale = 0.0f;

    paramsTree.addPropertyCallback (id::guiscaleinst, [this] (const juce::var& v) { applyScale (v); });

    addAndMakeVisible (*innerEditor);
    startTimer (100);

    if (pinsSize())
        setResizable (true, false);
}

ScalablePluginEditor::~ScalablePluginEditor()
{
    innerEditor.reset();
}

bool ScalablePluginEditor::pinsSize() const
{
    return hostNeedsPinnedSize != nullptr && hostNeedsPinnedSize (hostType);
}

void ScalablePluginEditor::applyScale (const juce::var& percent)
{
    // Examples: 150 gives 1.5; 0 or NaN counts as 100 and gives 1.0; 1000 gives 10, which is
    // outside 0.25 to 8 and becomes 1.0.
    float s = (float) (double) percent;
    if (s == 0.0f || std::isnan (s))
        s = 100.0f;
    s *= 0.01f;
    if (s == scale)
        return;
    if (! (s >= 0.25f && s <= 8.0f))
        s = 1.0f;
    scale = s;
    setScaledSize();
}

void ScalablePluginEditor::setScaledSize()
{
    // Sizes are rounded to the nearest pixel: a base width of 333 at 1.5 gives 499.5 + 0.5, which
    // is 500.
    setBounds (getX(), getY(), (int) ((float) baseWidth * scale + 0.5f), (int) ((float) baseHeight * scale + 0.5f));
}

void ScalablePluginEditor::timerCallback()
{
    stopTimer();
    setScaledSize();
}

void ScalablePluginEditor::resized()
{
    if (innerEditor == nullptr || baseWidth <= 0 || baseHeight <= 0)
        return;

    // The larger of the two ratios wins. With a base of 800 x 600 and a window of 1000 x 700, f =
    // max(1.167, 1.25) = 1.25.
    const float f = juce::jmax ((float) getHeight() / (float) baseHeight, (float) getWidth() / (float) baseWidth);
    // A window of no size gives no usable scale: the last one stays.
    if (! (f > 0.0f && std::isfinite (f)))
        return;
    innerEditor->setScaleFactor (f);

    if (auto* lnf = dynamic_cast<LookNFeel*> (&juce::Desktop::getInstance().getDefaultLookAndFeel()))
        lnf->guiScale = f;

    if (pinsSize())
    {
        // Minimum and maximum are both set to the scaled size, so the host cannot resize the
        // window.
        const int w = (int) ((float) baseWidth * scale + 0.5f), h = (int) ((float) baseHeight * scale + 0.5f);
        setResizeLimits (w, h, w, h);
        setResizable (true, false);
    }
}

void ScalablePluginEditor::replaceInnerEditor (std::unique_ptr<juce::AudioProcessorEditor> inner)
{
    innerEditor = std::move (inner);
    addAndMakeVisible (*innerEditor);
    resized();
}

int ScalablePluginEditor::getControlParameterIndex (juce::Component& component)
{
    // Returns -1 when there is no inner editor to ask.
    return innerEditor != nullptr ? innerEditor->getControlParameterIndex (component) : -1;
}
} // namespace qrel
