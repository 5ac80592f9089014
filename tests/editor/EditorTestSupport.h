#pragma once

#include "editor/PluginEditor.h"
#include "editor/ScalablePluginEditor.h"
#include "engine/BrivaneAudioProcessor.h"
#include "framework/Identifiers.h"

#include <gtest/gtest.h>

#include <memory>

// A product processor built in-process, with a clean undo history, for
// tests of the editor classes.
struct WithProcessor : ::testing::Test
{
    std::unique_ptr<BrivaneAudioProcessor> processor = std::make_unique<BrivaneAudioProcessor>();

    juce::ValueTree params() const { return processor->params; }
    juce::ValueTree globals() const { return processor->globalParams; }
    juce::UndoManager& undo() const { return *processor->undoManager; }
    int editorsOpen() const { return (int) processor->params.getProperty (qrel::id::editorsopen, -99); }

    // The editor the host gets.
    std::unique_ptr<qrel::ScalablePluginEditor> openEditor()
    {
        auto* editor = dynamic_cast<qrel::ScalablePluginEditor*> (processor->createEditor());
        EXPECT_NE (editor, nullptr);
        return std::unique_ptr<qrel::ScalablePluginEditor> (editor);
    }
};
