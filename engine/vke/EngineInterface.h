#pragma once
// The engine interface the entry function and the tray window reach the kernel through.

#include "foundation/ErrorID.h"

ErrorID KernelStart();
ErrorID KernelStop();
ErrorID KernelRun();
ErrorID KernelBackup();
ErrorID KernelAbort();
bool KernelIsBusy();
bool KernelIsError();
