/*
 * Finds, merges and prunes the nodes of the state tree by matching each node to a counterpart with
 * the same type and the same index among its same-type siblings. Path building, path lookup,
 * merging, stale-property removal and shape filtering all use this one rule. The recursive helpers
 * count the root as depth 1 and stop descending past maxStateChunkDepth, as the chunk reader does.
 * Each level's lookups go through ChildIndex and sameTypeIndices, keyed by an Identifier's pooled
 * string address, so matching one level costs time linear in its child count. parseVersionNumber
 * and checkStateMagic read the version and magic tags.
 */
#include "framework/StateChunk.h"

#include <cstdint>
#include <limits>
#include <unordered_map>
#include <vector>

// The tree utilities of the state chunk: paths, merging, removal and the
// version and magic tags. The chunk's reading and writing is in StateChunk.cpp.
namespace qrel
{
namespace
{
const juce::Identifier idMagic ("magic");
} // namespace

// A magic stored as a number is compared by its text form, so only the exact product name passes.
bool checkStateMagic (const juce::ValueTree& state)
{
    return state.isValid() && state.hasProperty (idMagic) && state[idMagic].toString() == stateMagic;
}

// Example: root "plugindata" with children of types A, B, A; the second A gets the path
// [("plugindata",0),("A",1)]. An invalid node gives one entry with an empty type, which
// findNodeByPath matches only against a root whose type text is empty.
void buildNodePath (NodePath& path, juce::ValueTree& cursor, const juce::ValueTree& node, const juce::ValueTree& root)
{
    path.clear();
    cursor = node;
    if (! node.isValid())
    {
        path.emplace_back (juce::String(), 0);
        return;
    }

    // The walk stops at root even when root has a parent, so the path is relative to root. A node
    // outside root's tree is walked to its own top node, and cursor ends there.
    for (auto parent = cursor.getParent(); parent.isValid() && cursor != root; parent = cursor.getParent())
    {
        const auto type = cursor.getType();
        int index = 0;
        for (int i = 0; i < parent.getNumChildren(); ++i)
        {
            const auto sibling = parent.getChild (i);
            if (sibling == cursor)
                break;
            if (sibling.hasType (type))
                ++index;
        }
        // Inserting at the front keeps the order root first, which findNodeByPath expects.
        path.emplace (path.begin(), type.toString(), index);
        cursor = parent;
    }
    path.emplace (path.begin(), cursor.getType().toString(), 0);
}

void findNodeByPath (const NodePath& path, juce::ValueTree& result, const juce::ValueTree& root)
{
    result = juce::ValueTree();
    // The first entry only has to name the root's type; its index is never read.
    if (path.empty() || ! root.isValid() || root.getType().toString() != path.front().first)
        return;

    auto node = root;
    for (size_t level = 1; level < path.size(); ++level)
    {
        const auto& [type, index] = path[level];
        juce::ValueTree next;
        int seen = 0;
        for (int i = 0; i < node.getNumChildren() && ! next.isValid(); ++i)
        {
            const auto child = node.getChild (i);
            // seen counts only children of the matching type, so index counts same-type siblings,
            // as buildNodePath wrote it.
            if (child.getType().toString() == type && seen++ == index)
                next = child;
        }
        if (! next.isValid())
            return;
        node = next;
    }
    result = node;
}

namespace
{
// Index of each child among its same-type siblings, in one pass. Identifiers are
// pooled, so the name's address stands for the type.
std::vector<int> sameTypeIndices (const juce::ValueTree& parent)
{
    std::unordered_map<const void*, int> seen;
    std::vector<int> indices ((size_t) parent.getNumChildren());
    for (int i = 0; i < parent.getNumChildren(); ++i)
        indices[(size_t) i] = seen[parent.getChild (i).getType().getCharPointer().getAddress()]++;
    return indices;
}

// Children of parent by (type, index among same-type siblings).
struct ChildIndex
{
    explicit ChildIndex (const juce::ValueTree& parent)
    {
        for (int i = 0; i < parent.getNumChildren(); ++i)
        {
            auto child = parent.getChild (i);
            byType[child.getType().getCharPointer().getAddress()].push_back (child);
        }
    }

    juce::ValueTree find (const juce::Identifier& type, int index) const
    {
        const auto it = byType.find (type.getCharPointer().getAddress());
        if (it == byType.end() || index >= (int) it->second.size())
            return {};
        return it->second[(size_t) index];
    }

    // Each vector keeps child order, so a child's position in it equals its same-type index.
    std::unordered_map<const void*, std::vector<juce::ValueTree>> byType;
};

void copyProperties (juce::ValueTree& target, const juce::ValueTree& source, juce::UndoManager* undoManager)
{
    for (int i = 0; i < source.getNumProperties(); ++i)
    {
        const auto name = source.getPropertyName (i);
        target.setProperty (name, source[name], undoManager);
    }
}

// Source properties overwrite target properties; nothing in target is removed. A new node gets its
// properties without the undo manager while it is still detached, and only its appending is
// recorded, so one undo step removes it whole.
void mergeChildren (juce::ValueTree& target, const juce::ValueTree& source, juce::UndoManager* undoManager, int depth)
{
    // Nodes deeper than the bound keep their old properties and children.
    if (depth > maxStateChunkDepth)
        return;

    const ChildIndex existing (target);
    const auto indices = sameTypeIndices (source);
    for (int i = 0; i < source.getNumChildren(); ++i)
    {
        const auto child = source.getChild (i);
        auto found = existing.find (child.getType(), indices[(size_t) i]);
        if (found.isValid())
        {
            copyProperties (found, child, undoManager);
        }
        else
        {
            // Appended in source order, so a new node takes the index it had in source.
            found = juce::ValueTree (child.getType());
            copyProperties (found, child, nullptr);
            target.appendChild (found, undoManager);
        }
        // Recursion into the matched or new node merges the grandchildren the same way.
        mergeChildren (found, child, undoManager, depth + 1);
    }
}

// target is taken by value because a ValueTree is a handle, so removals still reach the shared
// node. Only names that saved holds are candidates; properties that are only in target stay.
void removeStaleProperties (juce::ValueTree target, const juce::ValueTree& saved, const juce::ValueTree& expected,
                            juce::UndoManager* undoManager, int depth)
{
    // Iterating backwards means a removal never shifts a property not yet visited, which matters
    // when saved and target are the same node.
    for (int i = saved.getNumProperties(); --i >= 0;)
    {
        const auto name = saved.getPropertyName (i);
        if (! expected.hasProperty (name))
            target.removeProperty (name, undoManager);
    }
    // At the bound this node is still pruned, but its children are not visited.
    if (depth > maxStateChunkDepth)
        return;

    const ChildIndex targetChildren (target);
    const ChildIndex expectedChildren (expected);
    const auto indices = sameTypeIndices (saved);
    for (int i = 0; i < saved.getNumChildren(); ++i)
    {
        const auto child = saved.getChild (i);
        const auto inTarget = targetChildren.find (child.getType(), indices[(size_t) i]);
        const auto inExpected = expectedChildren.find (child.getType(), indices[(size_t) i]);
        // A child missing from target has nothing to prune.
        if (inTarget.isValid() && inExpected.isValid())
            removeStaleProperties (inTarget, child, inExpected, undoManager, depth + 1);
    }
}

// A new tree is built and state is left unchanged. Child order follows state, and properties come
// from state only. shape contributes just which nodes exist.
juce::ValueTree keepKnownChildren (const juce::ValueTree& state, const juce::ValueTree& shape, int depth)
{
    juce::ValueTree kept (state.getType());
    copyProperties (kept, state, nullptr);
    if (depth > maxStateChunkDepth)
        return kept;

    const ChildIndex known (shape);
    const auto indices = sameTypeIndices (state);
    for (int i = 0; i < state.getNumChildren(); ++i)
    {
        const auto child = state.getChild (i);
        // A state child with no counterpart is dropped together with its whole subtree.
        const auto counterpart = known.find (child.getType(), indices[(size_t) i]);
        if (counterpart.isValid())
            kept.appendChild (keepKnownChildren (child, counterpart, depth + 1), nullptr);
    }
    return kept;
}
} // namespace

// Trees of different root types are left unmerged; the root's own properties come first, then the
// children from depth 1.
void mergeStateInto (juce::ValueTree& target, const juce::ValueTree& source, juce::UndoManager* undoManager)
{
    if (! target.isValid() || ! source.isValid() || target.getType() != source.getType())
        return;

    copyProperties (target, source, undoManager);
    mergeChildren (target, source, undoManager, 1);
}

void removePropertiesNotIn (juce::ValueTree& target, const juce::ValueTree& saved, const juce::ValueTree& expected,
                            juce::UndoManager* undoManager)
{
    if (! target.isValid() || ! saved.isValid() || ! expected.isValid() || target.getType() != saved.getType()
        || target.getType() != expected.getType())
        return;
    removeStaleProperties (target, saved, expected, undoManager, 1);
}

// An invalid tree means nothing was kept, either because an input is invalid or because the root
// types differ.
juce::ValueTree keepKnownNodes (const juce::ValueTree& state, const juce::ValueTree& shape)
{
    if (! state.isValid() || ! shape.isValid() || state.getType() != shape.getType())
        return {};
    return keepKnownChildren (state, shape, 1);
}

void removeChildrenOfTypeRecursive (juce::ValueTree tree, juce::Identifier type, juce::UndoManager* undoManager)
{
    if (! tree.isValid())
        return;

    if (tree.hasType (type))
    {
        auto parent = tree.getParent();
        if (parent.isValid())
            parent.removeChild (tree, undoManager);
        return;
    }

    // Going backwards keeps the remaining indices valid while matching children are removed. A
    // removed subtree is not searched further.
    for (int i = tree.getNumChildren(); --i >= 0;)
        removeChildrenOfTypeRecursive (tree.getChild (i), type, undoManager);
}

void removePropertyRecursive (juce::ValueTree tree, juce::Identifier property, juce::UndoManager* undoManager)
{
    if (! tree.isValid())
        return;

    tree.removeProperty (property, undoManager);
    // Children are never removed here, so forward iteration is fine.
    for (int i = 0; i < tree.getNumChildren(); ++i)
        removePropertyRecursive (tree.getChild (i), property, undoManager);
}

// Tokens split on commas and dots, and missing parts count as 0; "1.1.2" gives 65536 + 256 + 2 =
// 65794. A fourth token is ignored.
int parseVersionNumber (const juce::String& text)
{
    juce::StringArray tokens;
    tokens.addTokens (text, ",.", "");
    tokens.trim();
    tokens.removeEmptyStrings();

    // Read as atol does: optional sign, then digits up to the first other character.
    const auto readNumber = [] (const juce::String& token) -> int64_t {
        auto p = token.getCharPointer();
        p.incrementToEndOfWhitespace();
        const bool negative = *p == '-';
        if (*p == '-' || *p == '+')
            ++p;
        int64_t v = 0;
        for (; *p >= '0' && *p <= '9'; ++p)
            v = std::min<int64_t> (v * 10 + (*p - '0'), std::numeric_limits<int32_t>::max());
        return negative ? -v : v;
    };

    int64_t parts[3] = {};
    for (int i = 0; i < 3 && i < tokens.size(); ++i)
        parts[i] = readNumber (tokens[i]);

    // An absurd version saturates instead of wrapping into an old-looking one.
    const int64_t number = parts[0] * 65536 + parts[1] * 256 + parts[2];
    return int (juce::jlimit<int64_t> (std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(), number));
}
} // namespace qrel
