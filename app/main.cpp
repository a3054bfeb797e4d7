// The application's entry point.
#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::puts("steward 0.1");
            return 0;
        }
    }
    std::puts("Steward: the platform layer is built; the application shell is not yet.");
    return 0;
}
