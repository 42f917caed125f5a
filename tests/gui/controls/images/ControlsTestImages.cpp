// A library of resources only: the tests make it their resource module.
#include <windows.h>

extern "C" int WINAPI ControlsTestImagesVersion()
{
    return 1;
}
