#include <cstdio>

// Placeholder until the installer is built.
int main()
{
    std::puts("korsetup: the installer is not built yet");
    return 0;
}
