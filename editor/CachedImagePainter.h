#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <memory>

// Renders a paint routine once into an image at the screen's physical pixel
// resolution, then only draws that image until the pixel size or the state
// key changes.
class CachedImagePainter
{
public:
    // Draws the area of the component (all of it when the area is empty)
    // through the cache; the routine paints in component coordinates.
    template <typename Routine>
    void draw (juce::Component& component, juce::Graphics& g, Routine&& routine, int stateKey,
               juce::Rectangle<int> area)
    {
        if (area.getWidth() < 1)
            area = component.getLocalBounds();

        const float s = g.getInternalContext().getPhysicalPixelScaleFactor();

        // Pixel alignment is judged in the editor's coordinates.
        const juce::Component* reference = component.findParentComponentOfClass<juce::AudioProcessorEditor>();
        if (reference == nullptr)
            reference = component.getTopLevelComponent();
        const auto r = reference == &component ? area.toFloat() : reference->getLocalArea (&component, area.toFloat());

        const float left = std::floor (r.getX() * s), top = std::floor (r.getY() * s);
        const float right = std::ceil (r.getRight() * s), bottom = std::ceil (r.getBottom() * s);
        const int w = (int) (right - left), h = (int) (bottom - top);
        const float fx = r.getX() * s - left, fy = r.getY() * s - top;

        // JUCE asserts on empty images; an area below one pixel draws nothing.
        if (w < 1 || h < 1)
            return;

        const auto areaX = (float) area.getX(), areaY = (float) area.getY();

        if (image == nullptr || image->getWidth() != w || image->getHeight() != h || stateKey != key)
        {
            image = std::make_unique<juce::Image> (juce::Image::ARGB, w, h, clearImage, juce::NativeImageType());
            juce::Graphics ig (*image);
            ig.addTransform (juce::AffineTransform (s, 0.0f, fx - areaX * s, 0.0f, s, fy - areaY * s));
            routine (ig);
            key = stateKey;
        }

        if (g.isClipEmpty())
            return;

        juce::Graphics::ScopedSaveState state (g);
        g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
        g.drawImageTransformed (*image, juce::AffineTransform (1.0f / s, 0.0f, areaX, 0.0f, 1.0f / s, areaY));
    }

    // Draws a sprite of the given logical size at topLeft through the cache;
    // the routine paints in sprite coordinates. Only a size change re-renders.
    template <typename Routine>
    void drawAt (juce::Graphics& g, juce::Point<float> size, juce::Point<float> topLeft, Routine&& routine)
    {
        const float s = g.getInternalContext().getPhysicalPixelScaleFactor();
        const int w = (int) std::ceil (size.x * s), h = (int) std::ceil (size.y * s);
        if (w < 1 || h < 1)
            return;

        if (image == nullptr || image->getWidth() != w || image->getHeight() != h || key != 0)
        {
            image = std::make_unique<juce::Image> (juce::Image::ARGB, w, h, true, juce::NativeImageType());
            juce::Graphics ig (*image);
            ig.addTransform (juce::AffineTransform::scale (s));
            routine (ig);
            key = 0;
        }

        g.drawImageTransformed (*image, juce::AffineTransform (1.0f / s, 0.0f, topLeft.x, 0.0f, 1.0f / s, topLeft.y));
    }

    int key = 0;
    bool clearImage = false;
    std::unique_ptr<juce::Image> image;
};
