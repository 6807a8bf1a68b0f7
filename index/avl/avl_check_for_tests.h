// For tests and fuzzers of the tree: checks the shape of a tree whose
// records are ints.  Keys ascend in order, the two subtrees of every node
// differ in height by at most one, every balance field says which one is
// taller, and the height stays within the AVL bound for the node count.
#pragma once

#include <cstdlib>
#include <string>

#include "index/avl/avl.h"

struct AvlShape {
    size_t nodes = 0;
    int height = 0;
    std::string fault;  // the first fault found; empty when the tree is sound
};

inline int avl_check_subtree(const AvlNode* n, const int* low, const int* high, AvlShape& shape)
{
    if (n == nullptr)
        return 0;
    shape.nodes++;
    auto fail = [&](const std::string& what) {
        if (shape.fault.empty())
            shape.fault = what;
    };
    if (n->data == nullptr) {
        fail("a node without a record");
        return 1;
    }
    int key = *static_cast<const int*>(n->data);
    std::string at = " at key " + std::to_string(key);
    if ((low != nullptr && *low >= key) || (high != nullptr && *high <= key))
        fail("key out of order" + at);
    int left = avl_check_subtree(n->link[0], low, &key, shape);
    int right = avl_check_subtree(n->link[1], &key, high, shape);
    int expected = left == right ? 0 : left > right ? 1 : 2;
    std::string heights = " (heights " + std::to_string(left) + ", " + std::to_string(right) + ")";
    if (std::abs(left - right) > 1)
        fail("subtrees out of balance" + at + heights);
    if (n->balance != expected)
        fail("balance field " + std::to_string(n->balance) + at + heights);
    return 1 + (left > right ? left : right);
}

inline AvlShape avl_check(const AvlTree* tree)
{
    AvlShape shape;
    shape.height = avl_check_subtree(tree->root, nullptr, nullptr, shape);
    // The fewest nodes an AVL tree of height h can hold: 0, 1, 2, 4, 7, ...
    size_t fewest = 0, before = 0;
    for (int h = 1; h <= shape.height; h++) {
        size_t next = h == 1 ? 1 : fewest + before + 1;
        before = fewest;
        fewest = next;
    }
    if (shape.nodes < fewest && shape.fault.empty())
        shape.fault = "height " + std::to_string(shape.height) + " for " +
            std::to_string(shape.nodes) + " nodes";
    return shape;
}
