#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <functional>
#include <map>
#include <memory>

namespace qrel
{
// Binds code to one node of a state tree: listens to it and dispatches changes
// to three general hooks and to one callback per property of the node itself.
// Writers use `undoManager` when they change the node.
class DataTree : public juce::ValueTree::Listener
{
public:
    using PropertyCallback = std::function<void (const juce::var&)>;

    DataTree();
    DataTree (juce::ValueTree tree, juce::UndoManager* undoManager);
    ~DataTree() override;

    // Re-targets the object: it listens to the new node from now on; hooks and
    // callbacks stay and none of them is called.
    void setTree (juce::ValueTree tree, juce::UndoManager* undoManager);
    // Takes the other's node and undo manager only; hooks and callbacks stay.
    DataTree& operator= (const DataTree& other);
    DataTree (const DataTree&) = delete;

    // Stores the callback for the property, replacing an earlier one.
    void setPropertyCallback (juce::Identifier id, PropertyCallback callback);
    // As setPropertyCallback, then calls it once with the current value (void
    // when the property is missing).
    void addPropertyCallback (juce::Identifier id, PropertyCallback callback);

    // Components may only be touched on the message thread, but hosts change
    // the state on threads of their own (state restore, prepare). With this
    // on, changes made on another thread reach hooks and callbacks later on
    // the message thread, with the value the property has by then, and never
    // after this object is gone. Off (the default): called on the writer's
    // thread, as the processor's own code needs.
    void setDeliverOnMessageThread (bool shouldDeliverOnMessageThread) { deliverOnMessageThread = shouldDeliverOnMessageThread; }

    void valueTreePropertyChanged (juce::ValueTree& changed, const juce::Identifier& property) override;
    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override;
    void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int formerIndex) override;

    std::function<void (juce::ValueTree&, juce::Identifier)> onPropertyChanged;
    std::function<void (juce::ValueTree&, juce::ValueTree&)> onChildAdded;
    std::function<void (juce::ValueTree&, juce::ValueTree&, int)> onChildRemoved;

    juce::ValueTree tree;
    juce::UndoManager* undoManager = nullptr;

private:
    struct ByText
    {
        bool operator() (const juce::Identifier& a, const juce::Identifier& b) const
        {
            return a.toString() < b.toString();
        }
    };

    // Runs the call here when allowed, else posts it to the message thread.
    template <typename Call>
    void deliver (Call&& call);

    void dispatchPropertyChanged (juce::ValueTree& changed, const juce::Identifier& property);

    std::map<juce::Identifier, PropertyCallback, ByText> propertyCallbacks;
    bool deliverOnMessageThread = false;
    // Posted calls hold a weak copy: they find it expired once this is gone.
    std::shared_ptr<DataTree*> alive = std::make_shared<DataTree*> (this);
};
} // namespace qrel
