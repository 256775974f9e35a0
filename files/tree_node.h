// One node of a StringTree: the String it holds, its two subtrees and the
// links the tree uses to keep itself balanced and to walk without recursion.
#pragma once

#include <cstdint>

#include "text/string.h"

struct TreeNode {
    String* item = nullptr;     // owned by the tree
    TreeNode* left = nullptr;   // Strings that order before item
    TreeNode* right = nullptr;  // Strings that order after item, or equal to it
    TreeNode* parent = nullptr;
    int8_t height = 1;          // of the subtree rooted here; a leaf is 1
};
