// A program for the command tests: "exit N" ends with code N; "hold NAME" runs until the named
// event NAME is set, as a command that never ends by itself, and sets NAME.started once it holds
// that event, so that the test never lets the event go before the program has it.
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv)
{
    if (argc >= 3 && std::strcmp(argv[1], "exit") == 0)
        return std::atoi(argv[2]);
    if (argc >= 3 && std::strcmp(argv[1], "hold") == 0)
    {
        HANDLE hRelease = ::CreateEventA(nullptr, TRUE, FALSE, argv[2]);
        HANDLE hStarted = ::CreateEventA(nullptr, TRUE, FALSE, (std::string(argv[2]) + ".started").c_str());
        ::SetEvent(hStarted);
        ::CloseHandle(hStarted);
        ::WaitForSingleObject(hRelease, INFINITE);
        ::CloseHandle(hRelease);
        return 0;
    }
    return 100;
}
