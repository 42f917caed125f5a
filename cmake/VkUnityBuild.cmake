# Much of a product source's compile time goes to the headers it includes (the product's
# precompiled set leaves the standard library out), which each source reads anew: a
# target's sources are compiled in batches, each batch one translation unit that includes them
# one after the other (CMake's unity build). On two cores a full build took 5:48 instead of 6:47
# (8:34 instead of 12:49 on a loaded machine). The price: a static library's objects are larger,
# so a test program that uses a little of a library links more of it (build/bin grew from 1.2 to
# 2.2 GB), and a change of one source compiles its whole batch again.
#
# A source that cannot share a translation unit with its neighbours (a name of its own that
# another source of the target defines too, a macro that clashes with a later declaration) is
# kept out with the source property SKIP_UNITY_BUILD_INCLUSION, beside the reason. A source with
# definitions or options of its own is kept out by CMake itself.
option(VK_UNITY_BUILD "Compile each target's sources in batches (faster full builds; OFF for quicker rebuilds of one file)" ON)
set(CMAKE_UNITY_BUILD ${VK_UNITY_BUILD})
set(CMAKE_UNITY_BUILD_BATCH_SIZE 8)
