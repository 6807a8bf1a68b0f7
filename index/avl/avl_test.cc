/*
 * Drives the AVL tree through its public calls with int records and compares it with a std::set
 * that receives the same operations. The callbacks count their calls in the shared counts, and the
 * allocator can refuse one chosen request, so tests can assert ownership and failure behaviour as
 * well as results. The fixture resets those globals before it builds a tree for each test and
 * destroys that tree afterwards. After a change, check_tree confirms shape, size and key order
 * against the model.
 */
#include "index/avl/avl.h"

#include "index/avl/avl_check_for_tests.h"

#include <algorithm>
#include <cstdlib>
#include <random>
#include <set>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Callback counters, and an allocator that can be told to fail.
struct Counts {
    int dup = 0, free_key = 0, alloc = 0, release = 0;
    // Counts refused requests too, while alloc counts only those passed on to malloc.
    int alloc_calls = 0;
    int fail_at = -1;  // the alloc call (from 0) that returns null
};
Counts counts;
bool dup_gives_null = false;

void* test_dup(const void* key)
{
    counts.dup++;
    if (dup_gives_null)
        return nullptr;
    int* record = static_cast<int*>(malloc(sizeof(int)));
    *record = *static_cast<const int*>(key);
    return record;
}

void test_free(void* record)
{
    counts.free_key++;
    free(record);
}

int test_compare(const void* key, const void* record)
{
    int a = *static_cast<const int*>(key);
    // A node whose dup call gave null holds no int to read, so it orders as key 0.
    int b = record != nullptr ? *static_cast<const int*>(record) : 0;
    // Yields -1, 0 or 1; subtracting the keys instead could overflow.
    return (a > b) - (a < b);
}

void* test_alloc(size_t size)
{
    // The number advances even when the call is refused, so just one request fails. The default of
    // -1 matches none, since numbering starts at 0.
    if (counts.alloc_calls++ == counts.fail_at)
        return nullptr;
    counts.alloc++;
    return malloc(size);
}

void test_release(void* memory)
{
    counts.release++;
    free(memory);
}

// The keys of the tree, in the order a walk visits them.
std::vector<int> walked_keys(const AvlTree* tree)
{
    std::vector<int> keys;
    // A lambda without captures converts to the plain function pointer avl_walk takes, so the
    // vector travels through context.
    avl_walk(
        tree,
        [](void* record, void* context) {
            static_cast<std::vector<int>*>(context)->push_back(*static_cast<int*>(record));
        },
        &keys);
    return keys;
}

void check_tree(const AvlTree* tree, const std::set<int>& model)
{
    AvlShape shape = avl_check(tree);
    EXPECT_EQ(shape.fault, "");
    EXPECT_EQ(shape.nodes, model.size());
    // A std::set iterates in ascending order, so this equality checks both the contents and the
    // order of the walk.
    EXPECT_EQ(walked_keys(tree), std::vector<int>(model.begin(), model.end()));
}

class AvlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Must come before avl_create, so that the header is allocation call 0 and is included in
        // the counts.
        counts = Counts();
        dup_gives_null = false;
        tree = avl_create(test_dup, test_free, test_compare, test_alloc, test_release);
        ASSERT_NE(tree, nullptr);
    }
    void TearDown() override
    {
        // A test that destroys the tree itself sets the pointer to null, which prevents a second
        // release here.
        if (tree != nullptr)
            avl_destroy(tree);
    }
    void insert(int key, bool fresh)
    {
        int* record = static_cast<int*>(avl_insert(tree, &key));
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(*record, key);
        EXPECT_EQ(tree->inserted, fresh ? 1 : 0);
        EXPECT_EQ(tree->last->data, record);
    }
    AvlTree* tree = nullptr;
};

TEST_F(AvlTest, SeededRandomOperationsMatchASet)
{
    for (unsigned seed = 1; seed <= 20; seed++) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        avl_destroy(tree);
        tree = avl_create(test_dup, test_free, test_compare, test_alloc, test_release);
        std::mt19937 rng(seed);
        std::set<int> model;
        for (int step = 0; step < 1500; step++) {
            int key = static_cast<int>(rng() % 300);
            switch (rng() % 3) {
            case 0:
                // The second member of the set's result is true when the key was absent, which is
                // what inserted must report.
                insert(key, model.insert(key).second);
                break;
            case 1: {
                void* found = avl_find(tree, &key);
                ASSERT_EQ(found != nullptr, model.count(key) == 1);
                if (found != nullptr) {
                    EXPECT_EQ(*static_cast<int*>(found), key);
                }
                EXPECT_EQ(tree->last == nullptr, found == nullptr);
                break;
            }
            default:
                EXPECT_EQ(avl_delete(tree, &key), model.erase(key) ? 0 : -1);
            }
            check_tree(tree, model);
            // Stops at the first mismatch, because later steps would only repeat the failure on a
            // tree that has left the model.
            if (HasFailure())
                return;
        }
    }
}

TEST_F(AvlTest, OrderedInsertsAndDeletesStayBalanced)
{
    std::vector<int> ascending(200);
    for (int i = 0; i < 200; i++)
        ascending[i] = i;
    std::vector<int> descending(ascending.rbegin(), ascending.rend());
    std::vector<int> zigzag;
    // Gives 0, 199, 1, 198 and so on, closing in from both ends. The third insert already needs a
    // double rotation: 1 lands left of 199 under root 0 and becomes the root.
    for (int i = 0; i < 100; i++) {
        zigzag.push_back(i);
        zigzag.push_back(199 - i);
    }
    for (const auto& order : {ascending, descending, zigzag}) {
        std::set<int> model;
        for (int key : order) {
            // Each key counts as new because the deletes of the previous order emptied the shared
            // tree.
            insert(key, true);
            model.insert(key);
            check_tree(tree, model);
        }
        for (int key : order) {
            ASSERT_EQ(avl_delete(tree, &key), 0);
            model.erase(key);
            check_tree(tree, model);
        }
        EXPECT_EQ(tree->root, nullptr);
    }
}

TEST_F(AvlTest, EqualKeyReturnsStoredRecordWithoutAllocating)
{
    insert(7, true);
    void* stored = tree->last->data;
    int allocs = counts.alloc, dups = counts.dup;
    insert(7, false);
    EXPECT_EQ(tree->last->data, stored);
    EXPECT_EQ(counts.alloc, allocs);
    EXPECT_EQ(counts.dup, dups);
}

TEST_F(AvlTest, FindLeavesInsertedAndClearsLastWhenAbsent)
{
    int absent = 3;
    EXPECT_EQ(avl_find(tree, &absent), nullptr);
    EXPECT_EQ(tree->last, nullptr);
    insert(1, true);
    EXPECT_EQ(avl_find(tree, &absent), nullptr);
    // Still 1 from the insert of key 1, as a find does not write this field.
    EXPECT_EQ(tree->inserted, 1);
    EXPECT_EQ(tree->last, nullptr);
}

TEST_F(AvlTest, DeleteTakesTheGreatestOfTheLeftSubtree)
{
    // No rotation occurs here: 50 stays the root, and 35 hangs left of 40, the greatest key in the
    // left subtree. Deleting 50 moves 40 to the root and 35 into the place 40 had under 30.
    for (int key : {50, 30, 70, 20, 40, 60, 80, 35})
        insert(key, true);
    int key = 50;
    ASSERT_EQ(avl_delete(tree, &key), 0);
    EXPECT_EQ(*static_cast<int*>(tree->root->data), 40);
    key = 99;
    int frees = counts.free_key;
    EXPECT_EQ(avl_delete(tree, &key), -1);
    EXPECT_EQ(counts.free_key, frees);
    check_tree(tree, {20, 30, 35, 40, 60, 70, 80});
}

TEST_F(AvlTest, DeletingTheOnlyRecordEmptiesTheTree)
{
    insert(1, true);
    int key = 1;
    EXPECT_EQ(avl_delete(tree, &key), 0);
    EXPECT_EQ(tree->root, nullptr);
    EXPECT_EQ(counts.free_key, 1);
    // Only the node has been released; the header lives until TearDown.
    EXPECT_EQ(counts.release, 1);
}

TEST_F(AvlTest, DestroyReleasesEveryRecordNodeAndTheHeader)
{
    for (int key = 0; key < 10; key++)
        insert(key, true);
    avl_destroy(tree);
    tree = nullptr;
    EXPECT_EQ(counts.free_key, 10);
    // Ten nodes plus the header.
    EXPECT_EQ(counts.release, 11);
}

TEST_F(AvlTest, EmptyTreeWalksNothingAndDestroysItsHeader)
{
    EXPECT_TRUE(walked_keys(tree).empty());
    avl_destroy(tree);
    tree = nullptr;
    EXPECT_EQ(counts.release, 1);
    EXPECT_EQ(counts.free_key, 0);
}

TEST_F(AvlTest, FailedNodeAllocationLeavesTheTreeUnchanged)
{
    // Fail the k-th allocation for every k while 30 keys go in.
    for (int k = 1; k <= 31; k++) {
        SCOPED_TRACE("failing allocation " + std::to_string(k));
        avl_destroy(tree);
        counts = Counts();
        // Call 0 is the header, so k from 1 to 30 refuses the node of the k-th insert, and 31 is
        // never reached, which gives a run without failure.
        counts.fail_at = k;
        tree = avl_create(test_dup, test_free, test_compare, test_alloc, test_release);
        std::set<int> model;
        for (int i = 0; i < 30; i++) {
            // 17 and 30 share no factor, so the keys 0, 17, 4, 21 and so on cover 0 to 29 once
            // each in scattered order.
            int key = (i * 17) % 30;
            void* record = avl_insert(tree, &key);
            if (record == nullptr) {
                EXPECT_EQ(tree->inserted, 0);
                EXPECT_EQ(tree->last, nullptr);
            } else {
                model.insert(key);
            }
            check_tree(tree, model);
        }
        // The refused key is not tried again, so one is missing unless k is 31.
        EXPECT_EQ(model.size(), k <= 30 ? 29u : 30u);
    }
}

TEST(AvlCreate, RefusesANullOrFailingAllocator)
{
    EXPECT_EQ(avl_create(test_dup, test_free, test_compare, nullptr, test_release), nullptr);
    counts = Counts();
    // Refuses the very first request, the one for the header.
    counts.fail_at = 0;
    EXPECT_EQ(avl_create(test_dup, test_free, test_compare, test_alloc, test_release), nullptr);
}

TEST_F(AvlTest, NullFromDupKeepsTheNode)
{
    dup_gives_null = true;
    int key = 5;
    EXPECT_EQ(avl_insert(tree, &key), nullptr);
    EXPECT_EQ(tree->inserted, 1);
    ASSERT_NE(tree->last, nullptr);
    EXPECT_EQ(tree->root, tree->last);
    // Cleared first, since test_dup would otherwise return null again below.
    dup_gives_null = false;
    tree->root->data = test_dup(&key);  // so that destroy frees a record
}

}  // namespace
