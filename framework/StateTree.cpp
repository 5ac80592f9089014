#include "framework/StateChunk.h"

#include <cstdint>
#include <limits>

// The tree utilities of the state chunk: paths, merging, removal and the
// version and magic tags. The chunk's reading and writing is in StateChunk.cpp.
namespace qrel
{
namespace
{
const juce::Identifier idMagic ("magic");
} // namespace

bool checkStateMagic (const juce::ValueTree& state)
{
    return state.isValid() && state.hasProperty (idMagic) && state[idMagic].toString() == stateMagic;
}

void buildNodePath (NodePath& path, juce::ValueTree& cursor, const juce::ValueTree& node, const juce::ValueTree& root)
{
    path.clear();
    cursor = node;
    if (! node.isValid())
    {
        path.emplace_back (juce::String(), 0);
        return;
    }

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
        path.emplace (path.begin(), type.toString(), index);
        cursor = parent;
    }
    path.emplace (path.begin(), cursor.getType().toString(), 0);
}

void findNodeByPath (const NodePath& path, juce::ValueTree& result, const juce::ValueTree& root)
{
    result = juce::ValueTree();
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
            if (child.getType().toString() == type && seen++ == index)
                next = child;
        }
        if (! next.isValid())
            return;
        node = next;
    }
    result = node;
}

void mergeStateInto (juce::ValueTree& target, const juce::ValueTree& source, juce::UndoManager* undoManager)
{
    if (! target.isValid() || ! source.isValid())
        return;

    std::vector<juce::ValueTree> pending { source };
    NodePath path;
    juce::ValueTree cursor, found;

    while (! pending.empty())
    {
        const auto node = pending.back();
        pending.pop_back();
        for (int i = node.getNumChildren(); --i >= 0;)
            pending.push_back (node.getChild (i));

        buildNodePath (path, cursor, node, source);
        findNodeByPath (path, found, target);

        if (found.isValid())
        {
            for (int i = 0; i < node.getNumProperties(); ++i)
            {
                const auto name = node.getPropertyName (i);
                found.setProperty (name, node[name], undoManager);
            }
            continue;
        }

        path.pop_back();
        findNodeByPath (path, found, target);
        if (found.isValid())
        {
            juce::ValueTree created (node.getType());
            for (int i = 0; i < node.getNumProperties(); ++i)
            {
                const auto name = node.getPropertyName (i);
                created.setProperty (name, node[name], nullptr);
            }
            found.appendChild (created, undoManager);
        }
    }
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

    for (int i = tree.getNumChildren(); --i >= 0;)
        removeChildrenOfTypeRecursive (tree.getChild (i), type, undoManager);
}

void removePropertyRecursive (juce::ValueTree tree, juce::Identifier property, juce::UndoManager* undoManager)
{
    if (! tree.isValid())
        return;

    tree.removeProperty (property, undoManager);
    for (int i = 0; i < tree.getNumChildren(); ++i)
        removePropertyRecursive (tree.getChild (i), property, undoManager);
}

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
