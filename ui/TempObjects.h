#pragma once
// Temporary wrappers of handles the program does not own (FromHandle of windows, DCs, GDI
// objects and menus). They belong to the calling thread and are deleted, without touching the
// handles, when the thread's message queue runs empty (CWinApp::OnIdle) or it ends a modal loop.

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <typeindex>
#include <utility>

namespace TempObjects
{
// Registers a deleter for one temporary; Purge runs them all.
void Keep(std::type_index type, void* hHandle, void* pObject, std::function<void()> release);
void* Find(std::type_index type, void* hHandle);
void Purge();
// How many temporaries the calling thread holds.
size_t Count();

// The temporary T wrapping hHandle, made on first request. T must have a default constructor,
// Attach(handle) and Detach().
template <class T, class H>
T* Get(H hHandle)
{
    if (!hHandle)
        return nullptr;
    if (void* pFound = Find(typeid(T), (void*)hHandle))
        return static_cast<T*>(pFound);
    T* pObject = new T;
    pObject->Attach(hHandle);
    Keep(typeid(T), (void*)hHandle, pObject, [pObject]() { pObject->Detach(); delete pObject; });
    return pObject;
}
}
