/*
 * Listens to one ValueTree node and forwards its property and child changes to the hooks and
 * per-property callbacks. They run at once on the writer's thread, or, when message-thread
 * delivery is on and the change comes from another thread, they are posted through
 * MessageManager::callAsync. A weak pointer to the live object guards each posted call.
 */
#include "framework/DataTree.h"

#include <juce_events/juce_events.h>

namespace qrel
{
DataTree::DataTree()
{
    tree.addListener (this);
}

DataTree::DataTree (juce::ValueTree t, juce::UndoManager* um)
    : tree (std::move (t)), undoManager (um)
{
    tree.addListener (this);
}

DataTree::~DataTree()
{
    // Expiring the shared pointer first makes any call still queued on the message thread find it
    // gone and do nothing.
    alive.reset();
    tree.removeListener (this);
}

template <typename Call>
void DataTree::deliver (Call&& call)
{
    // Runs synchronously when delivery is off or the caller is already on the message thread.
    if (! deliverOnMessageThread || juce::MessageManager::existsAndIsCurrentThread())
    {
        call (*this);
        return;
    }

    // The posted lambda holds its own ValueTree copies, so the nodes stay valid after the listener
    // call returns.
    std::weak_ptr<DataTree*> weak = alive;
    juce::MessageManager::callAsync ([weak, call = std::forward<Call> (call)]() mutable
    {
        if (auto self = weak.lock())
            call (**self);
    });
}

void DataTree::setTree (juce::ValueTree t, juce::UndoManager* um)
{
    // ValueTree assignment carries the listener registration over to the new
    // node; adding again is a no-op for a listener already registered.
    tree = std::move (t);
    tree.addListener (this);
    undoManager = um;
}

DataTree& DataTree::operator= (const DataTree& other)
{
    if (this != &other)
        setTree (other.tree, other.undoManager);
    return *this;
}

void DataTree::setPropertyCallback (juce::Identifier id, PropertyCallback callback)
{
    propertyCallbacks[id] = std::move (callback);
}

void DataTree::addPropertyCallback (juce::Identifier id, PropertyCallback callback)
{
    // The callback is copied into the map rather than moved, so it can still be called here.
    setPropertyCallback (id, callback);
    if (callback)
        callback (tree.getProperty (id));
}

void DataTree::valueTreePropertyChanged (juce::ValueTree& changed, const juce::Identifier& property)
{
    // The handle is copied because the reference is only valid during the listener call.
    deliver ([changed = juce::ValueTree (changed), property] (DataTree& self) mutable
             { self.dispatchPropertyChanged (changed, property); });
}

void DataTree::dispatchPropertyChanged (juce::ValueTree& changed, const juce::Identifier& property)
{
    if (onPropertyChanged)
        onPropertyChanged (changed, property);

    // Only properties of the bound node itself reach per-property callbacks; changes in
    // descendants go to onPropertyChanged alone.
    if (changed != tree)
        return;

    auto found = propertyCallbacks.find (property);
    if (found != propertyCallbacks.end() && found->second)
    {
        // Reads the value at dispatch time, so a posted call sees the latest value rather than the
        // one at change time.
        const juce::var value = tree.getProperty (property);
        found->second (value);
    }
}

void DataTree::valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child)
{
    deliver ([parent = juce::ValueTree (parent), child = juce::ValueTree (child)] (DataTree& self) mutable
             {
                 if (self.onChildAdded)
                     self.onChildAdded (parent, child);
             });
}

void DataTree::valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int formerIndex)
{
    deliver ([parent = juce::ValueTree (parent), child = juce::ValueTree (child), formerIndex] (DataTree& self) mutable
             {
                 if (self.onChildRemoved)
                     self.onChildRemoved (parent, child, formerIndex);
             });
}
} // namespace qrel
