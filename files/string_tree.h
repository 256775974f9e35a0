// A sorted collection of Strings: an in-order walk hands them out in
// ascending byte order, equal Strings in the order they were inserted.
#pragma once

#include <cstdint>
#include <functional>

#include "files/tree_node.h"
#include "text/string.h"

// Called by a walk with each String in turn (the tree keeps it); 0 stops
// the walk, anything else goes on. A callable, so that it can carry what
// the caller hands on to each String's work.
using WalkCallback = std::function<int16_t(String*)>;

class StringTree {
public:
    StringTree() = default;
    StringTree(const StringTree&) = delete;
    StringTree& operator=(const StringTree&) = delete;
    virtual ~StringTree();

    // Takes s over; the tree destroys it. A String that goes behind the
    // last (or before the first) one as the one before it did, as most
    // directory listings and a shell's expansion hand names in, takes one
    // comparison instead of one for every level.
    virtual void insert(String* s);
    // Hands out every String in order until a callback returns 0. Each walk
    // keeps its own flag, so a walk started from inside a callback (of this
    // tree or another) ends by its own callbacks alone. Must not change the
    // tree from inside the callback.
    void walk(const WalkCallback& callback);
    int16_t contains(const String* s) const;
    void clear();

    // Whether a goes before b in the tree's order; by default String
    // comparison, byte by byte.
    virtual bool orders_before(const String& a, const String& b) const;

    // Strings stored, saturating at 65535: a larger tree still reports 65535.
    uint16_t count() const { return count_; }
    // Levels from the root to the deepest leaf; 0 for an empty tree.
    int height() const { return root ? root->height : 0; }

private:
    // Where a String goes: the node it hangs under and the side.
    struct Place {
        TreeNode* parent;
        bool left;
    };
    Place place_at_end(const String& s) const;
    Place place_from_root(const String& s) const;
    void rebalance_from(TreeNode* node);
    void rotate_left(TreeNode* node);
    void rotate_right(TreeNode* node);
    void replace_child(TreeNode* parent, TreeNode* old_child, TreeNode* new_child);

    TreeNode* root = nullptr;
    uint16_t count_ = 0;
    // The first and last node in order, and at which of them the last
    // String went in (none when it went elsewhere).
    TreeNode* first_ = nullptr;
    TreeNode* last_ = nullptr;
    enum class End : uint8_t { none, first, last };
    End went_in_at_ = End::none;
};
