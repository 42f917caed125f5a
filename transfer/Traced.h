#pragma once
// Entry and exit check points of a traced operation.
#define VK_TRACED(signature) ((void)0)
