/*
 * Keeps a separate map for each thread, keyed by wrapper type and handle, so one handle can have a
 * wrapper of each type. Purge runs the stored deleters, and pointers obtained earlier are then
 * dangling.
 */
#include "ui/TempObjects.h"

#include <vector>

namespace TempObjects
{
namespace
{
struct Entry
{
    void* pObject;
    std::function<void()> release;
};

std::map<std::pair<std::type_index, void*>, Entry>& Map()
{
    thread_local std::map<std::pair<std::type_index, void*>, Entry> map;
    return map;
}
}

void Keep(std::type_index type, void* hHandle, void* pObject, std::function<void()> release)
{
    Map()[std::make_pair(type, hHandle)] = Entry{ pObject, std::move(release) };
}

void* Find(std::type_index type, void* hHandle)
{
    auto it = Map().find(std::make_pair(type, hHandle));
    return it == Map().end() ? nullptr : it->second.pObject;
}

size_t Count()
{
    return Map().size();
}

void Purge()
{
    // Releasing may not add temporaries, but take the map out first all the same.
    auto map = std::move(Map());
    // A moved-from map has unspecified contents, so it is emptied explicitly.
    Map().clear();
    for (auto& item : map)
        item.second.release();
}
}
