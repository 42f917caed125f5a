# Much of a product source's compile time goes to the headers it includes (the product's
# precompiled set leaves the standard library out), which each source reads anew: a
# target's sources are compiled in batches, each batch one translation unit that includes them
# one after the other (CMake's unity build). On two cores a full build took 8.5 minutes instead
# of 13.
#
# A source that cannot share a translation unit with its neighbours (a name of its own that
# another source of the target defines too, a macro that clashes with a later declaration) is
# kept out with the source property SKIP_UNITY_BUILD_INCLUSION, beside the reason. A source with
# definitions or options of its own is kept out by CMake itself.
option(VK_UNITY_BUILD "Compile each target's sources in batches (faster full builds; OFF for quicker rebuilds of one file)" ON)
set(CMAKE_UNITY_BUILD ${VK_UNITY_BUILD})
set(CMAKE_UNITY_BUILD_BATCH_SIZE 8)
