#include "index/avl/avl.h"

// The operation in progress: the tree, whose header holds the callbacks,
// and the key, handed down the recursion.
struct Operation {
    AvlTree* tree;
    const void* key;
};

static short heavy(int side)
{
    return static_cast<short>(1 << side);
}

AvlTree* avl_create(avl_dup_fn dup_key, avl_free_fn free_key, avl_compare_fn compare,
    avl_alloc_fn alloc, avl_release_fn release)
{
    if (alloc == nullptr)
        return nullptr;
    auto* tree = static_cast<AvlTree*>(alloc(sizeof(AvlTree)));
    if (tree == nullptr)
        return nullptr;
    *tree = {nullptr, nullptr, 0, dup_key, free_key, compare, alloc, release};
    return tree;
}

// The subtree held in *link grew on side; restores the balance of its top
// node n.  Returns 1 when the subtree as a whole became taller.
static int rebalance_grown(AvlNode** link, int side)
{
    AvlNode* n = *link;
    int other = 1 - side;
    if (n->balance == heavy(other)) {
        n->balance = 0;
        return 0;
    }
    if (n->balance == 0) {
        n->balance = heavy(side);
        return 1;
    }
    AvlNode* c = n->link[side];
    if (c->balance == heavy(side)) {
        n->link[side] = c->link[other];
        c->link[other] = n;
        n->balance = c->balance = 0;
        *link = c;
    } else {
        AvlNode* g = c->link[other];
        n->link[side] = g->link[other];
        c->link[other] = g->link[side];
        g->link[other] = n;
        g->link[side] = c;
        c->balance = g->balance == heavy(other) ? heavy(side) : 0;
        n->balance = g->balance == heavy(side) ? heavy(other) : 0;
        g->balance = 0;
        *link = g;
    }
    return 0;
}

// Inserts op's key into the subtree held in *link; 1 when it became
// taller.
static int insert_into(const Operation& op, AvlNode** link)
{
    AvlTree* tree = op.tree;
    AvlNode* n = *link;
    if (n == nullptr) {
        n = static_cast<AvlNode*>(tree->alloc(sizeof(AvlNode)));
        *link = n;
        tree->last = n;
        if (n == nullptr)
            return 0;
        n->link[0] = n->link[1] = nullptr;
        n->balance = 0;
        tree->inserted = 1;
        n->data = tree->dup_key(op.key);
        return 1;
    }
    int c = tree->compare(op.key, n->data);
    if (c == 0) {
        tree->last = n;
        return 0;
    }
    int side = c > 0;
    if (!insert_into(op, &n->link[side]))
        return 0;
    return rebalance_grown(link, side);
}

void* avl_insert(AvlTree* tree, const void* key)
{
    tree->inserted = 0;
    tree->last = nullptr;
    insert_into({tree, key}, &tree->root);
    return tree->last != nullptr ? tree->last->data : nullptr;
}

void* avl_find(AvlTree* tree, const void* key)
{
    AvlNode* n = tree->root;
    while (n != nullptr) {
        int c = tree->compare(key, n->data);
        if (c == 0)
            break;
        n = n->link[c > 0];
    }
    tree->last = n;
    return n != nullptr ? n->data : nullptr;
}

// The subtree held in *link became shorter on side; restores the balance
// of its top node.  Returns 1 when the subtree as a whole became shorter.
static int rebalance_shrunk(AvlNode** link, int side)
{
    AvlNode* n = *link;
    int other = 1 - side;
    if (n->balance == 0) {
        n->balance = heavy(other);
        return 0;
    }
    if (n->balance == heavy(side)) {
        n->balance = 0;
        return 1;
    }
    AvlNode* c = n->link[other];
    if (c->balance != heavy(side)) {
        n->link[other] = c->link[side];
        c->link[side] = n;
        *link = c;
        if (c->balance == 0) {
            n->balance = heavy(other);
            c->balance = heavy(side);
            return 0;
        }
        n->balance = c->balance = 0;
        return 1;
    }
    AvlNode* g = c->link[side];
    n->link[other] = g->link[side];
    c->link[side] = g->link[other];
    g->link[side] = n;
    g->link[other] = c;
    n->balance = g->balance == heavy(other) ? heavy(side) : 0;
    c->balance = g->balance == heavy(side) ? heavy(other) : 0;
    g->balance = 0;
    *link = g;
    return 1;
}

// Unlinks the greatest node of the non-empty subtree held in *link and
// hands it out in *greatest; returns 1 when the subtree became shorter.
static int detach_greatest(AvlNode** link, AvlNode** greatest)
{
    AvlNode* n = *link;
    if (n->link[1] != nullptr) {
        if (detach_greatest(&n->link[1], greatest))
            return rebalance_shrunk(link, 1);
        return 0;
    }
    *greatest = n;
    *link = n->link[0];
    return 1;
}

static void release_node(const AvlTree* tree, AvlNode* n)
{
    if (tree->free_key != nullptr)
        tree->free_key(n->data);
    tree->release(n);
}

// Deletes op's key from the subtree held in *link: -1 when it is not
// there, 0 when the subtree kept its height, 1 when it became shorter.
static int delete_from(const Operation& op, AvlNode** link)
{
    AvlNode* n = *link;
    if (n == nullptr)
        return -1;
    int c = op.tree->compare(op.key, n->data);
    if (c != 0) {
        int side = c > 0;
        int result = delete_from(op, &n->link[side]);
        if (result <= 0)
            return result;
        return rebalance_shrunk(link, side);
    }
    if (n->link[0] == nullptr) {
        *link = n->link[1];
        release_node(op.tree, n);
        return 1;
    }
    AvlNode* m = nullptr;
    int shorter = detach_greatest(&n->link[0], &m);
    m->link[0] = n->link[0];
    m->link[1] = n->link[1];
    m->balance = n->balance;
    release_node(op.tree, n);
    *link = m;
    return shorter ? rebalance_shrunk(link, 0) : 0;
}

int avl_delete(AvlTree* tree, const void* key)
{
    return delete_from({tree, key}, &tree->root) == -1 ? -1 : 0;
}

static void walk(const AvlNode* n, avl_visit_fn visit, void* context)
{
    if (n == nullptr)
        return;
    walk(n->link[0], visit, context);
    visit(n->data, context);
    walk(n->link[1], visit, context);
}

void avl_walk(const AvlTree* tree, avl_visit_fn visit, void* context)
{
    walk(tree->root, visit, context);
}

static void destroy(const AvlTree* tree, AvlNode* n)
{
    if (n == nullptr)
        return;
    destroy(tree, n->link[0]);
    destroy(tree, n->link[1]);
    release_node(tree, n);
}

void avl_destroy(AvlTree* tree)
{
    destroy(tree, tree->root);
    tree->release(tree);
}
