// A height-balanced (AVL) binary search tree of opaque records.
//
// The tree knows nothing of its records: five callbacks, given once to
// avl_create, build records from keys, release them, order keys against
// records and provide and free memory.  Keys are unique.  The module holds
// no state of its own: an operation hands its tree and key down its
// recursion, so trees are independent of each other.  No callback may
// change the tree it was called for (avl_insert, avl_delete, avl_destroy);
// a walk's visit callback may call avl_find.
#pragma once

#include <cstddef>

// Builds the record stored for a new key.
using avl_dup_fn = void* (*)(const void* key);
// Releases a stored record; may be null, and then records are left alone.
using avl_free_fn = void (*)(void* record);
// Negative when key orders before record, positive after, 0 when equal.
using avl_compare_fn = int (*)(const void* key, const void* record);
// Gives size bytes (the header, or one node), or null.
using avl_alloc_fn = void* (*)(size_t size);
// Frees what avl_alloc_fn gave.
using avl_release_fn = void (*)(void* memory);
// Called by avl_walk with each record and the context the walk was given.
using avl_visit_fn = void (*)(void* record, void* context);

struct AvlNode {
    AvlNode* link[2];  // link[0]: smaller keys, link[1]: greater keys
    void* data;  // what dup_key returned
    short balance;  // 0 even, 1 << side when link[side] is one taller
};

struct AvlTree {
    AvlNode* root;
    AvlNode* last;  // node of the latest insert or find; null for none
    short inserted;  // 1 when the latest insert created a node
    avl_dup_fn dup_key;
    avl_free_fn free_key;
    avl_compare_fn compare;
    avl_alloc_fn alloc;
    avl_release_fn release;
};

// Returns a new empty tree, or null when alloc is null or gives null.
// dup_key, compare and release must not be null; free_key may be.
AvlTree* avl_create(avl_dup_fn dup_key, avl_free_fn free_key, avl_compare_fn compare,
    avl_alloc_fn alloc, avl_release_fn release);

// Stores a record for key unless an equal key is stored.  Returns the
// record equal to key, old or new, and sets inserted to 1 when it is new.
// Returns null with inserted 0 when no node could be allocated (the tree
// is unchanged), and null with inserted 1 when dup_key gave null (the node
// stays, holding null).  The caller keeps ownership of key.
void* avl_insert(AvlTree* tree, const void* key);

// Returns the record equal to key, or null; sets last to its node or null.
void* avl_find(AvlTree* tree, const void* key);

// Removes and releases the record equal to key: 0 when one was removed,
// -1 when none is stored.  last may then name released memory.
int avl_delete(AvlTree* tree, const void* key);

// Calls visit(record, context) with every record once, in ascending key
// order.
void avl_walk(const AvlTree* tree, avl_visit_fn visit, void* context);

// Releases every record and node (in post-order) and then the header.
void avl_destroy(AvlTree* tree);
