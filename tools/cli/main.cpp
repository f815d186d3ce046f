#include <cstdio>

int main() {
    std::puts("tomewick-cli");
    return 0;
}
