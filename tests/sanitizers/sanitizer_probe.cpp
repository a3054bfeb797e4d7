// A program that does one undefined thing on request, so a test can see that
// the Debug flavour's sanitizers still stop it and say where.
//   sanitizer_probe overflow|downcast|nothing

#include <climits>
#include <cstdio>
#include <cstring>

namespace sanitizer_probe {

struct Shape {
    virtual ~Shape() = default;
    virtual int corners() const { return 0; }
};

struct Square : Shape {
    int corners() const override { return 4; }
    int side { 2 };
};

struct Circle : Shape {
    double radius { 1 };
};

int next(int value)
{
    return value + 1; // probe: overflow
}

int sideOf(Shape* shape)
{
    return static_cast<Square*>(shape)->side; // probe: downcast
}

} // namespace sanitizer_probe

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: sanitizer_probe overflow|downcast|nothing\n");
        return 2;
    }
    // The values come from the command line, so nothing is folded away.
    if (std::strcmp(argv[1], "overflow") == 0) {
        std::printf("%d\n", sanitizer_probe::next(INT_MAX - 2 + argc));
        return 0;
    }
    if (std::strcmp(argv[1], "downcast") == 0) {
        sanitizer_probe::Circle circle;
        std::printf("%d\n", sanitizer_probe::sideOf(argc > 1 ? static_cast<sanitizer_probe::Shape*>(&circle) : nullptr));
        return 0;
    }
    if (std::strcmp(argv[1], "nothing") == 0)
        return sanitizer_probe::next(argc) == 3 ? 0 : 1;
    return 2;
}
