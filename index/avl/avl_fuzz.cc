// libFuzzer target: runs the input as a sequence of tree operations, two
// bytes each (the operation, then the key), against std::set, and checks
// after every step the results, last and inserted, the callback calls, and
// the tree's shape (order, balance fields, heights).  One operation is an
// insert whose node allocation fails; destroy at the end must release
// every record and node once.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <vector>

#include "index/avl/avl.h"

#include "index/avl/avl_check_for_tests.h"

namespace {

struct Calls {
    long dup = 0, free_key = 0, alloc = 0, release = 0;
    long live = 0;  // allocations not yet released
    bool fail_next_alloc = false;
};
Calls calls;

void* fuzz_dup(const void* key)
{
    calls.dup++;
    int* record = static_cast<int*>(malloc(sizeof(int)));
    *record = *static_cast<const int*>(key);
    return record;
}

void fuzz_free(void* record)
{
    calls.free_key++;
    free(record);
}

int fuzz_compare(const void* key, const void* record)
{
    int a = *static_cast<const int*>(key);
    int b = *static_cast<const int*>(record);
    return (a > b) - (a < b);
}

void* fuzz_alloc(size_t size)
{
    calls.alloc++;
    if (calls.fail_next_alloc) {
        calls.fail_next_alloc = false;
        return nullptr;
    }
    calls.live++;
    return malloc(size);
}

void fuzz_release(void* memory)
{
    calls.release++;
    calls.live--;
    free(memory);
}

// The keys of the tree, in the order a walk visits them.
std::vector<int> walked_keys(const AvlTree* tree)
{
    std::vector<int> keys;
    avl_walk(
        tree,
        [](void* record, void* context) {
            static_cast<std::vector<int>*>(context)->push_back(*static_cast<int*>(record));
        },
        &keys);
    return keys;
}

void check(bool ok)
{
    if (!ok)
        abort();
}

void insert(AvlTree* tree, std::set<int>& model, int key, bool failing)
{
    bool fresh = model.count(key) == 0;
    Calls before = calls;
    calls.fail_next_alloc = failing;
    int* record = static_cast<int*>(avl_insert(tree, &key));
    calls.fail_next_alloc = false;
    if (fresh && failing) {
        check(record == nullptr && tree->inserted == 0 && tree->last == nullptr);
        check(calls.alloc == before.alloc + 1 && calls.dup == before.dup);
        return;
    }
    check(
        record != nullptr && *record == key && tree->last != nullptr && tree->last->data == record);
    check(tree->inserted == (fresh ? 1 : 0));
    check(calls.alloc == before.alloc + fresh && calls.dup == before.dup + fresh);
    model.insert(key);
}

void find(AvlTree* tree, const std::set<int>& model, int key)
{
    short inserted = tree->inserted;
    int* record = static_cast<int*>(avl_find(tree, &key));
    check((record != nullptr) == (model.count(key) == 1));
    check(record == nullptr || *record == key);
    check(record == nullptr ? tree->last == nullptr : tree->last->data == record);
    check(tree->inserted == inserted);
}

void remove(AvlTree* tree, std::set<int>& model, int key)
{
    Calls before = calls;
    int removed = model.erase(key);
    check(avl_delete(tree, &key) == (removed ? 0 : -1));
    check(calls.free_key == before.free_key + removed && calls.release == before.release + removed);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    calls = Calls();
    AvlTree* tree = avl_create(fuzz_dup, fuzz_free, fuzz_compare, fuzz_alloc, fuzz_release);
    check(tree != nullptr);
    std::set<int> model;
    for (size_t i = 0; i + 1 < size; i += 2) {
        int key = data[i + 1];
        switch (data[i] % 4) {
        case 0:
            insert(tree, model, key, false);
            break;
        case 1:
            insert(tree, model, key, true);
            break;
        case 2:
            find(tree, model, key);
            break;
        default:
            remove(tree, model, key);
        }
        AvlShape shape = avl_check(tree);
        if (!shape.fault.empty())
            fprintf(stderr, "%s\n", shape.fault.c_str());
        check(shape.fault.empty() && shape.nodes == model.size());
        check(walked_keys(tree) == std::vector<int>(model.begin(), model.end()));
    }
    long frees = calls.free_key;
    avl_destroy(tree);
    check(calls.free_key == frees + static_cast<long>(model.size()) && calls.live == 0);
    return 0;
}
