#include <cstdio>

int main() {
    std::puts("demo site: not built yet");
    return 0;
}
