// A library as the Windows build archives ours: one function the program calls, one it never
// calls, and a file-local helper that throws, which both use.
#include <stdexcept>

namespace {

int checked(int x) {
    if (x > 3) throw std::runtime_error("too big");
    return x;
}

}  // namespace

int probeCalled(int x) {
    return checked(x) + 1;
}

// Large enough to be seen in the link map; nothing calls it.
int probeNeverCalled(int x) {
    int sum = 0;
    for (int i = 0; i < x; ++i) sum += checked(i % 3) * i ^ x;
    return sum + 12345;
}
