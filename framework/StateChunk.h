#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <utility>
#include <vector>

// The state chunk: the "plugindata" tree as the host and preset files store it
// (read and written in StateChunk.cpp), and the tree utilities that merge and
// tag it (StateTree.cpp). Needs only juce_core and juce_data_structures, so
// the chunk reader can be fuzzed on its own.
namespace qrel
{
// Tags written into every chunk.
extern const char* const stateMagic;         // "Brivane", the product name
extern const char* const stateVersion;       // "0.9.0"
extern const char* const statePluginVersion; // "1.1.2"

// Chunks larger than this are not read at all: no state comes near it, and it
// keeps a hostile file from costing more than a bounded amount of memory.
constexpr size_t maxStateChunkBytes = size_t (16) << 20;

// Deepest node nesting a chunk may hold (the product's trees are two levels deep).
constexpr int maxStateChunkDepth = 64;

// Most nodes and most properties (all nodes together) a chunk may hold. A state
// holds a handful of nodes and a few hundred properties; the caps keep a hostile
// chunk from holding the message thread for long.
constexpr int maxStateChunkNodes = 1024;
constexpr int maxStateChunkProperties = 16384;

// Position of a node below the root: (type, index among same-type siblings) per level,
// the root first with index 0.
using NodePath = std::vector<std::pair<juce::String, int>>;

// True when the tree is valid and its "magic" is exactly the product name.
bool checkStateMagic (const juce::ValueTree& state);

// Adds and overwrites properties and children of source in target, never removes.
// Nodes are matched by type and index among same-type siblings; linear in size.
void mergeStateInto (juce::ValueTree& target, const juce::ValueTree& source, juce::UndoManager* undoManager);

// Removes from target each property that the node of saved at the same place
// has and the node of expected at that place lacks; nodes are matched as the
// merge matches them, and nodes that expected lacks are left alone. saved is
// the part of target a save keeps, so unsaved values stay.
void removePropertiesNotIn (juce::ValueTree& target, const juce::ValueTree& saved, const juce::ValueTree& expected,
                            juce::UndoManager* undoManager);

// A copy of state (same root type) holding only the nodes that shape has at the
// same place, matched as the merge matches them, each with all its properties.
// What a state never had does not enter the live tree through a chunk.
juce::ValueTree keepKnownNodes (const juce::ValueTree& state, const juce::ValueTree& shape);

// Fills path with the position of node relative to root; cursor ends at the top node.
void buildNodePath (NodePath& path, juce::ValueTree& cursor, const juce::ValueTree& node, const juce::ValueTree& root);

// Sets result to the node at path in root's tree, or to an invalid tree.
void findNodeByPath (const NodePath& path, juce::ValueTree& result, const juce::ValueTree& root);

// Removes every subtree of the given type within tree (tree itself too when it has a parent).
void removeChildrenOfTypeRecursive (juce::ValueTree tree, juce::Identifier type, juce::UndoManager* undoManager);

// Removes the property from tree and all its descendants.
void removePropertyRecursive (juce::ValueTree tree, juce::Identifier property, juce::UndoManager* undoManager);

// Turns numeric-looking string properties into numbers, at every node. Properties
// named in keepAsText stay as they are (free texts such as program names).
void convertNumericStrings (juce::ValueTree& tree, const juce::Array<juce::Identifier>& keepAsText = {});

// major * 65536 + minor * 256 + patch of a dotted version text.
int parseVersionNumber (const juce::String& text);

// Removes what a chunk never carries, at the root and below: the command channel,
// the settings mirror, display data, range and string tables and undo stamps.
// Applied to the copy that is saved and to every tree that is read.
void stripUnsavedState (juce::ValueTree& state);

// Reads a chunk: XML text when it starts with "<?xml", else JUCE's binary value-tree
// form. Anything truncated, malformed, too large, too deep or holding more nodes or
// properties than the caps gives an invalid tree.
juce::ValueTree readStateChunk (const void* data, size_t numBytes);

// Writes the tree as the chunk: XML text or JUCE's binary value-tree form.
void writeStateChunk (const juce::ValueTree& state, bool asXml, juce::MemoryBlock& destination);
} // namespace qrel
