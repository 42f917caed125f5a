#pragma once
// The engine interface the entry function and the tray window reach the kernel through; it is
// declared beside the kernel.

#include "engine/EngineInterface.h"
