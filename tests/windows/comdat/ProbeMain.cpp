// Calls the probe library's one function, and catches what it throws through the rewritten
// sections: exit code 0 only if the value came back and the exception was caught.
#include <cstdio>
#include <stdexcept>

int probeCalled(int x);

int main() {
    if (probeCalled(2) != 3) return 1;
    try {
        probeCalled(7);
    } catch (const std::runtime_error& e) {
        std::printf("caught: %s\n", e.what());
        return 0;
    }
    return 2;
}
