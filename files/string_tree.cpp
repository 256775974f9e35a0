// StringTree: an AVL tree with parent links, so that insert, walk, contains
// and clear all work without recursion and stay fast for sorted input.
#include "files/string_tree.h"

#include <cstdint>
#include <iostream>
#include <new>

#include "text/message_opening.h"

namespace {

int subtree_height(const TreeNode* node) { return node ? node->height : 0; }

void update_height(TreeNode* node)
{
    int l = subtree_height(node->left);
    int r = subtree_height(node->right);
    node->height = static_cast<int8_t>(1 + (l > r ? l : r));
}

TreeNode* leftmost(TreeNode* node)
{
    while (node->left) node = node->left;
    return node;
}

// The node that follows in the in-order sequence, or none after the last.
TreeNode* successor(TreeNode* node)
{
    if (node->right) return leftmost(node->right);
    while (node->parent && node->parent->right == node) node = node->parent;
    return node->parent;
}

}  // namespace

StringTree::~StringTree() { clear(); }

void StringTree::insert(String* s)
{
    auto* node = new (std::nothrow) TreeNode;
    if (node == nullptr) {
        std::cerr << message_opening()
                  << (root ? "Memory allocation failure in TreeNode::insert"
                           : "Memory allocation failure in StringTree::insert")
                  << std::endl;
        delete s;
        return;
    }
    node->item = s;
    if (root == nullptr) {
        root = first_ = last_ = node;
        went_in_at_ = End::none;
    } else {
        Place place = place_at_end(*s);
        if (place.parent == nullptr) place = place_from_root(*s);
        (place.left ? place.parent->left : place.parent->right) = node;
        node->parent = place.parent;
        went_in_at_ = End::none;
        if (place.left && place.parent == first_) {
            first_ = node;
            went_in_at_ = End::first;
        } else if (!place.left && place.parent == last_) {
            last_ = node;
            went_in_at_ = End::last;
        }
        rebalance_from(place.parent);
    }
    if (count_ != UINT16_MAX) ++count_;
}

// Behind the last node or before the first, where the String before went
// in there too and s goes there as well; else no place.
StringTree::Place StringTree::place_at_end(const String& s) const
{
    if (went_in_at_ == End::last && !orders_before(s, *last_->item)) return Place{last_, false};
    if (went_in_at_ == End::first && orders_before(s, *first_->item)) return Place{first_, true};
    return Place{nullptr, false};
}

// Equal Strings go right, so each new one follows those already there.
StringTree::Place StringTree::place_from_root(const String& s) const
{
    TreeNode* at = root;
    for (;;) {
        const bool left = orders_before(s, *at->item);
        TreeNode* side = left ? at->left : at->right;
        if (side == nullptr) return Place{at, left};
        at = side;
    }
}

bool StringTree::orders_before(const String& a, const String& b) const
{
    return a.compare(b) == 0;
}

void StringTree::walk(const WalkCallback& callback)
{
    if (root == nullptr) return;
    // Once the flag is down no callback would be called again, so the rest
    // of the tree need not be visited.
    bool active = true;
    for (TreeNode* node = leftmost(root); node && active; node = successor(node)) {
        if (callback(node->item) == 0) active = false;
    }
}

int16_t StringTree::contains(const String* s) const
{
    const TreeNode* node = root;
    while (node) {
        int order = s->compare(*node->item);
        if (order == 1) return 1;
        node = order == 0 ? node->left : node->right;
    }
    return 0;
}

// Removes leaves until nothing is left: every node goes after its subtrees.
void StringTree::clear()
{
    TreeNode* node = root;
    while (node) {
        if (node->left) {
            node = node->left;
        } else if (node->right) {
            node = node->right;
        } else {
            TreeNode* parent = node->parent;
            if (parent) (parent->left == node ? parent->left : parent->right) = nullptr;
            delete node->item;
            delete node;
            node = parent;
        }
    }
    root = first_ = last_ = nullptr;
    went_in_at_ = End::none;
    count_ = 0;
}

// Restores the height balance on the path from node up to the root.
void StringTree::rebalance_from(TreeNode* node)
{
    while (node) {
        update_height(node);
        int balance = subtree_height(node->left) - subtree_height(node->right);
        if (balance > 1) {
            if (subtree_height(node->left->left) < subtree_height(node->left->right)) rotate_left(node->left);
            rotate_right(node);
            node = node->parent;
        } else if (balance < -1) {
            if (subtree_height(node->right->right) < subtree_height(node->right->left)) rotate_right(node->right);
            rotate_left(node);
            node = node->parent;
        }
        node = node->parent;
    }
}

void StringTree::rotate_left(TreeNode* node)
{
    TreeNode* top = node->right;
    node->right = top->left;
    if (top->left) top->left->parent = node;
    replace_child(node->parent, node, top);
    top->left = node;
    node->parent = top;
    update_height(node);
    update_height(top);
}

void StringTree::rotate_right(TreeNode* node)
{
    TreeNode* top = node->left;
    node->left = top->right;
    if (top->right) top->right->parent = node;
    replace_child(node->parent, node, top);
    top->right = node;
    node->parent = top;
    update_height(node);
    update_height(top);
}

void StringTree::replace_child(TreeNode* parent, TreeNode* old_child, TreeNode* new_child)
{
    new_child->parent = parent;
    if (parent == nullptr) {
        root = new_child;
    } else if (parent->left == old_child) {
        parent->left = new_child;
    } else {
        parent->right = new_child;
    }
}
